/*
 * Ties each component type of the course devices to the string that names it in the content
 * registry. It is one flat run of Register calls that keeps no state of its own and only passes
 * types and names to the registry it is given.
 */
#include "race/devices/DeviceRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "race/devices/CollisionEventForwarder.h"
#include "race/devices/CourseDevices.h"
#include "race/devices/CourseSigns.h"
#include "race/devices/DiamondGenerator.h"
#include "race/devices/Doors.h"
#include "race/devices/HitAction.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"
#include "race/devices/Mover.h"
#include "race/devices/PenguinSpawner.h"
#include "race/devices/Pickups.h"
#include "race/devices/TimedTrigger.h"
#include "race/effects/EffectPresets.h"
#include "race/effects/MultiPool.h"
#include "race/effects/Spike.h"

namespace korvex {

// A new device needs its header above and a line here before content can name it. The strings
// match the class names, but they are separate literals: renaming a class leaves its string alone,
// and changing a string cuts off content that uses the old one.
void RegisterDeviceComponents(engine::ComponentRegistry& registry) {
    // Shared with the weapons; whichever registers first owns the name.
    registry.Register<HitAction>("HitAction");
    registry.Register<EffectPresets>("EffectPresets");
    registry.Register<MultiPool>("MultiPool");
    registry.Register<Spike>("Spike");
    registry.Register<Boost>("Boost");
    registry.Register<Arrow>("Arrow");
    registry.Register<Mover>("Mover");
    registry.Register<TimedTrigger>("TimedTrigger");
    registry.Register<JumpTrigger>("JumpTrigger");
    registry.Register<NoJumpArea>("NoJumpArea");
    registry.Register<Igloo>("Igloo");
    registry.Register<ChangeCamera>("ChangeCamera");
    registry.Register<PistonTip>("PistonTip");
    registry.Register<BolaPreguica>("BolaPreguica");
    registry.Register<PenguinSpawner>("PenguinSpawner");
    // This type lives outside korvex, and its string leaves the namespace out like the others.
    registry.Register<VelmorLib::Utils::CollisionEventForwarder>("CollisionEventForwarder");
    registry.Register<MapBorders>("MapBorders");
    registry.Register<Key>("Key");
    registry.Register<KeyDispenser>("KeyDispenser");
    // KeyDispenser looks for this component on the object it makes from robotKeyTemplate.
    registry.Register<RobotKey>("RobotKey");
    registry.Register<Door>("Door");
    registry.Register<KeyDoor>("KeyDoor");
    registry.Register<RobotDoor>("RobotDoor");
    registry.Register<Diamond>("Diamond");
    registry.Register<CollectableStar>("CollectableStar");
    registry.Register<DiamondGenerator>("DiamondGenerator");
}

}  // namespace korvex
