#pragma once

namespace engine {

class Drawer;
class RenderSystem;

/// Keeps a component's Drawer registered with the current RenderSystem while the component is
/// enabled, also when the render system is made after the component was enabled, and takes it
/// out when the component goes, however it goes.
class DrawerLink {
public:
    explicit DrawerLink(Drawer& drawer) : drawer_(drawer) {}
    DrawerLink(const DrawerLink&) = delete;
    DrawerLink& operator=(const DrawerLink&) = delete;
    ~DrawerLink() { Disconnect(); }

    /// From OnEnable and every OnLateFrame: registers with a render system that is new.
    void Connect();
    /// From OnDisable.
    /// @warning Only the current render system is told; one that is still alive but no longer
    /// current (a newer one was made) keeps the drawer.
    void Disconnect();

private:
    Drawer& drawer_;
    RenderSystem* system_ = nullptr;
};

}  // namespace engine
