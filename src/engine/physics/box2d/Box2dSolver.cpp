// The solver on Box2D, built as the module brivolen-physics.so (see Solver.hpp).
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>

#include "engine/physics/Solver.hpp"

namespace engine::physics {
namespace {

// Wraps one Box2D world and hands out each box as an untyped pointer to its b2Body, which the
// later calls cast straight back. A handle is therefore good only for the solver that made it, and
// only until removeBody. The caller's owner pointer travels in the body's user data, so contacts
// name the caller's objects, not bodies. Lengths and angles pass through unconverted, angles in
// radians.
class Box2dSolver final : public Solver {
  public:
    Box2dSolver(float gx, float gy) : world_(b2Vec2(gx, gy)) {}

    void* addBox(const SolverBox& box) override {
        b2BodyDef bd;
        bd.type = box.isDynamic ? b2_dynamicBody : b2_staticBody;
        bd.position = b2Vec2(box.x, box.y);
        bd.angle = box.angle;
        bd.bullet = box.isBullet;
        bd.allowSleep = box.isSleepingAllowed;
        bd.userData.pointer = reinterpret_cast<uintptr_t>(box.owner);
        b2Body* body = world_.CreateBody(&bd);
        // Box2D rounds every polygon with a skin of b2_polygonRadius; shrinking the box by it
        // puts the outer edge of the skin on the object's edge.
        auto core = [](float half) { return std::max(half - b2_polygonRadius, b2_linearSlop); };
        b2PolygonShape shape;
        // With Box2D's default slop of 0.005 and radius of 0.01, a half width of 0.5 becomes 0.49,
        // while 0.012 would leave 0.002 and is held at 0.005, so even a zero-size box keeps a
        // positive extent.
        shape.SetAsBox(core(box.halfWidth), core(box.halfHeight));
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.isSensor = box.isSensor;
        fd.density = box.density;
        fd.friction = box.friction;
        fd.restitution = box.bounce;
        // Box2D clones the shape here, so the local one may go out of scope.
        body->CreateFixture(&fd);
        return body;
    }
    void removeBody(void* body) override { world_.DestroyBody(static_cast<b2Body*>(body)); }
    void setTransform(void* body, float x, float y, float angle) override {
        static_cast<b2Body*>(body)->SetTransform(b2Vec2(x, y), angle);
    }
    void setAwake(void* body, bool awake) override { static_cast<b2Body*>(body)->SetAwake(awake); }
    bool isAwake(const void* body) const override {
        return static_cast<const b2Body*>(body)->IsAwake();
    }
    void pose(const void* body, float& x, float& y, float& angle) const override {
        auto* b = static_cast<const b2Body*>(body);
        x = b->GetPosition().x;
        y = b->GetPosition().y;
        angle = b->GetAngle();
    }
    void setGravity(float x, float y) override {
        world_.SetGravity(b2Vec2(x, y));
        // Box2D does not wake sleepers when gravity changes; they would otherwise hang where they
        // rest.
        for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
    }
    void step(float seconds, int velocityIterations, int positionIterations) override {
        world_.Step(seconds, velocityIterations, positionIterations);
    }
    void contacts(std::vector<SolverContact>& out) override {
        out.clear();
        // The list also holds pairs whose bounding boxes merely overlap, hence the touching flag.
        for (b2Contact* c = world_.GetContactList(); c; c = c->GetNext())
            out.push_back({ownerOf(c->GetFixtureA()), ownerOf(c->GetFixtureB()), c->IsTouching()});
    }

  private:
    static void* ownerOf(b2Fixture* f) {
        return reinterpret_cast<void*>(f->GetBody()->GetUserData().pointer);
    }
    b2World world_;
};

}  // namespace
}  // namespace engine::physics

extern "C" __attribute__((visibility("default"))) engine::physics::Solver* brivolenNewSolver(
    float gravityX, float gravityY) {
    // Ownership passes to the caller.
    return new engine::physics::Box2dSolver(gravityX, gravityY);
}
