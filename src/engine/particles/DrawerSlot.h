#pragma once

namespace engine {

class Drawer;
class RenderSystem;

/// Keeps one Drawer registered with the render system that was current when it was attached, so
/// a component can draw while enabled without caring whether rendering exists at all.
/// @warning Detach only reaches that render system while it is still the current one: a drawer that
/// outlives a render system replaced by a newer one stays listed in the old one.
class DrawerSlot {
public:
    explicit DrawerSlot(Drawer& drawer) : drawer_(drawer) {}
    DrawerSlot(const DrawerSlot&) = delete;
    DrawerSlot& operator=(const DrawerSlot&) = delete;
    ~DrawerSlot() { Detach(); }

    /// Registers with the current render system unless already attached; nothing without one.
    void Attach();
    void Detach();
    bool attached() const { return system_ != nullptr; }

private:
    Drawer& drawer_;
    RenderSystem* system_ = nullptr;
};

}  // namespace engine
