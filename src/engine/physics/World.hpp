#pragma once
// A 2D physics world whose bodies belong to display objects. Each body is a box the size of its
// object; it follows the object whenever the app moves it, and a dynamic body that the world
// moves (gravity, pushes) moves its object in turn. The world steps once a frame, 1/60 s with
// fixed iterations, and tells who started and stopped touching whom after the step.
#include <cstddef>
#include <functional>
#include <memory>

#include "engine/display/Display.hpp"

namespace engine::physics {

/// Content units per metre of the simulation: the app's 10 to 20 unit objects become boxes of
/// 1 to 2 m, where the solver is at its most accurate.
inline constexpr float unitsPerMetre = 10;

enum class BodyType { staticBody, dynamicBody };

struct BodyDef {
    BodyType type = BodyType::dynamicBody;
    /// Reports touches but pushes nothing and is pushed by nothing.
    bool isSensor = false;
    /// Checked for contacts along its whole path within a step, for fast bodies.
    bool isBullet = false;
    /// A body at rest may stop being simulated until something wakes it.
    bool isSleepingAllowed = true;
    float density = 1;  ///< kg per square metre
    float friction = 0.3f;
    float bounce = 0;  ///< restitution, 0..1
};

enum class CollisionPhase { began, ended };

/// Two bodies started or stopped touching; the objects are those the bodies belong to (the one
/// whose body was added first is `object1`), held for the call so that a listener may remove
/// them.
struct Collision {
    CollisionPhase phase = CollisionPhase::began;
    display::ObjectPtr object1, object2;
};

struct BodyRecord;

/// A body; invalid once it was removed, its object left the display tree, or its world ended.
class BodyHandle {
  public:
    BodyHandle() = default;
    explicit BodyHandle(std::weak_ptr<BodyRecord> r) : record_(std::move(r)) {}
    bool isValid() const;
    /// False while the body sleeps.
    bool isAwake() const;

  private:
    friend class World;
    std::weak_ptr<BodyRecord> record_;
};

struct WorldDef {
    /// Content units per second squared; y grows downwards, as on screen.
    float gravityX = 0, gravityY = 0;
    int velocityIterations = 8, positionIterations = 3;
};

/// Owned by a screen; registers its step with `Engine::current()` and removes the step and every
/// body when destroyed. Event thread only.
class World {
  public:
    explicit World(WorldDef def = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Content units per second squared, y downwards.
    void setGravity(float x, float y);

    /// Gives `object` a box body of its current size on screen (width and height times its
    /// scale), centred on its box and turned with it; replaces a body it had in this world.
    /// An object already removed gets no body (the handle is invalid).
    BodyHandle addBody(const display::ObjectPtr& object, BodyDef def = {});
    /// Safe at any time, collision listeners included: the body gets no further event.
    void removeBody(const BodyHandle& body);
    /// Bodies that are still alive.
    std::size_t bodyCount() const;

    /// Called after each step, once per pair that began or ended touching, in a fixed order;
    /// an empty function removes the listener.
    void setCollisionListener(std::function<void(const Collision&)> listener);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
