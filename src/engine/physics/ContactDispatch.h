#pragma once

namespace engine {

class Component;
class Collider;
struct Collision;

/// The physics layer's door to the components' contact hooks (Component befriends it).
class ContactDispatch {
public:
    static void TriggerEnter(Component& receiver, Collider& other);
    static void TriggerExit(Component& receiver, Collider& other);
    static void CollisionEnter(Component& receiver, const Collision& collision);
    static void CollisionExit(Component& receiver, const Collision& collision);
};

}  // namespace engine
