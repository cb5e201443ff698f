#include "engine/physics/World.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"
#include "engine/physics/Solver.hpp"

namespace engine::physics {

namespace {

constexpr float stepSeconds = 1.0f / 60;

/// Where a body sits in content units: the centre of its object's box and its turn in radians.
struct Pose {
    float x = 0, y = 0, angle = 0;
    bool operator==(const Pose&) const = default;
};

Pose poseOf(const display::Object& o) {
    display::Affine t = o.worldTransform();
    display::Bounds box = o.localBox();
    auto c = t.apply((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    return {c[0], c[1], std::atan2(t.b, t.a)};
}

// The solver module, loaded by the first world of the process and kept; null (logged once) when
// it cannot be loaded, and every world is then empty.
NewSolverFn solverMaker() {
    static NewSolverFn maker = []() -> NewSolverFn {
#if defined(__EMSCRIPTEN__)
        // The browser build links the solver in.
        return &brivolenNewSolver;
#endif
        std::string why;
        if (void* entry = core::moduleEntry(solverModule, newSolverEntry, why))
            return reinterpret_cast<NewSolverFn>(entry);
        core::log("physics: no solver, so no body moves or touches: " + why);
        return nullptr;
    }();
    return maker;
}

struct Vec {
    float x = 0, y = 0;
    bool operator==(const Vec&) const = default;
};

}  // namespace

struct BodyRecord {
    std::weak_ptr<display::Object> object;
    void* body = nullptr;
    /// The solver that holds `body`; it lives as long as the world, which clears `body` first.
    Solver* solver = nullptr;
    bool isSensor = false;
    bool isDynamic = false;
    bool dead = false;
    /// Order of creation in its world; a pair names the older body first.
    std::uint64_t serial = 0;
    /// The exact half size in content units; the simulated box is smaller by the skin.
    float halfWidth = 0, halfHeight = 0;
    /// The object's pose when it and the body last agreed, and the body's own numbers then.
    Pose synced;
    Vec bodyPosition;
    float bodyAngle = 0;

    bool objectGone() const {
        auto o = object.lock();
        return !o || o->isRemoved();
    }
};

bool BodyHandle::isValid() const {
    auto r = record_.lock();
    return r && !r->dead && !r->objectGone();
}

bool BodyHandle::isAwake() const {
    auto r = record_.lock();
    return r && !r->dead && r->body && r->solver->isAwake(r->body);
}

namespace {

using RecordPtr = std::shared_ptr<BodyRecord>;

// Raw pointers: a record is destroyed only after the pairs naming it are erased, and never while
// events are being delivered.
struct Pair {
    BodyRecord* a;
    BodyRecord* b;
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
};

struct Pending {
    CollisionPhase phase;
    Pair pair;
};

// Separating-axis test of the two exact boxes, strict, so boxes that only share an edge do not
// touch. Sensors use it in place of the solver's test, which adds a skin and rounds the corners.
bool boxesOverlap(const BodyRecord& a, const BodyRecord& b) {
    float dx = b.synced.x - a.synced.x, dy = b.synced.y - a.synced.y;
    float ca = std::cos(a.synced.angle), sa = std::sin(a.synced.angle);
    float cb = std::cos(b.synced.angle), sb = std::sin(b.synced.angle);
    // Each box's two axes: (c, s) along its width, (-s, c) along its height.
    const float axes[4][2] = {{ca, sa}, {-sa, ca}, {cb, sb}, {-sb, cb}};
    for (auto& n : axes) {
        float ra = a.halfWidth * std::abs(ca * n[0] + sa * n[1]) +
                   a.halfHeight * std::abs(-sa * n[0] + ca * n[1]);
        float rb = b.halfWidth * std::abs(cb * n[0] + sb * n[1]) +
                   b.halfHeight * std::abs(-sb * n[0] + cb * n[1]);
        if (std::abs(dx * n[0] + dy * n[1]) >= ra + rb) return false;
    }
    return true;
}

}  // namespace

struct World::Impl {
    explicit Impl(const WorldDef& def)
        : velocityIterations(def.velocityIterations), positionIterations(def.positionIterations) {
        if (NewSolverFn make = solverMaker())
            world.reset(make(def.gravityX / unitsPerMetre, def.gravityY / unitsPerMetre));
    }

    std::unique_ptr<Solver> world;
    int velocityIterations, positionIterations;
    std::vector<RecordPtr> records;
    /// Kept between steps so a step allocates nothing.
    std::vector<SolverContact> contactList;
    /// Pairs touching after the last step, in the order they began.
    std::vector<Pair> touching;
    std::function<void(const Collision&)> listener;
    anim::FrameHandle stepHandle;
    /// Cleared when the world ends, so a step that a listener ended stops at once.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool delivering = false;
    std::uint64_t nextSerial = 0;

    void destroyDead() {
        std::erase_if(touching, [](const Pair& p) { return p.a->dead || p.b->dead; });
        std::erase_if(records, [this](const RecordPtr& r) {
            if (!r->dead) return false;
            world->removeBody(r->body);
            r->body = nullptr;
            return true;
        });
    }

    void followObjects() {
        for (auto& r : records)
            if (!r->dead && r->objectGone()) r->dead = true;
        destroyDead();
        for (auto& r : records) {
            Pose p = poseOf(*r->object.lock());
            if (p == r->synced) continue;
            r->synced = p;
            r->bodyPosition = {p.x / unitsPerMetre, p.y / unitsPerMetre};
            r->bodyAngle = p.angle;
            world->setTransform(r->body, r->bodyPosition.x, r->bodyPosition.y, r->bodyAngle);
            // A sleeping body that is carried somewhere must look at its new surroundings.
            if (r->isDynamic) world->setAwake(r->body, true);
        }
    }

    // Dynamic bodies that the world moved carry their objects along: the turn first, then the
    // position, corrected through the parents so the box centre lands on the body.
    void moveObjects() {
        for (auto& r : records) {
            if (!r->isDynamic) continue;
            Vec pos;
            float angle = 0;
            world->pose(r->body, pos.x, pos.y, angle);
            if (pos == r->bodyPosition && angle == r->bodyAngle) continue;
            auto obj = r->object.lock();
            obj->rotation += (angle - r->bodyAngle) * 180 / std::numbers::pi_v<float>;
            Pose now = poseOf(*obj);
            float ex = pos.x * unitsPerMetre - now.x, ey = pos.y * unitsPerMetre - now.y;
            display::Affine inv =
                obj->parent() ? obj->parent()->worldTransform().inverse() : display::Affine{};
            obj->x += inv.a * ex + inv.c * ey;
            obj->y += inv.b * ex + inv.d * ey;
            display::markDirty();
            r->synced = poseOf(*obj);
            r->bodyPosition = pos;
            r->bodyAngle = angle;
        }
    }

    // Which pairs touch now, compared with the last step. Read from the contact list after the
    // step rather than from the solver's callbacks, so nothing of the app runs inside it.
    std::vector<Pending> changes() {
        std::vector<Pair> now;
        world->contacts(contactList);
        for (const SolverContact& c : contactList) {
            BodyRecord& a = *static_cast<BodyRecord*>(c.ownerA);
            BodyRecord& b = *static_cast<BodyRecord*>(c.ownerB);
            bool sensor = a.isSensor || b.isSensor;
            if (!(sensor ? boxesOverlap(a, b) : c.isTouching)) continue;
            // The solver may list a pair either way round; one fixed order keeps it one pair.
            now.push_back(a.serial < b.serial ? Pair{&a, &b} : Pair{&b, &a});
        }
        std::vector<Pending> out;
        for (auto& p : touching)
            if (std::find(now.begin(), now.end(), p) == now.end())
                out.push_back({CollisionPhase::ended, p});
        for (auto& p : now)
            if (std::find(touching.begin(), touching.end(), p) == touching.end())
                out.push_back({CollisionPhase::began, p});
        // Keep the older pairs first so that the order of events stays the order of touches.
        std::vector<Pair> kept;
        for (auto& p : touching)
            if (std::find(now.begin(), now.end(), p) != now.end()) kept.push_back(p);
        for (auto& p : now)
            if (std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
        touching = std::move(kept);
        return out;
    }

    void step() {
        if (!world) return;
        followObjects();
        world->step(stepSeconds, velocityIterations, positionIterations);
        moveObjects();
        auto events = changes();
        if (events.empty()) return;

        // A listener may remove bodies, objects or the whole world; bodies are destroyed only
        // after the last event, and each event is checked against what the earlier ones did.
        auto stillAlive = alive;
        delivering = true;
        for (auto& e : events) {
            BodyRecord& a = *e.pair.a;
            BodyRecord& b = *e.pair.b;
            auto oa = a.object.lock(), ob = b.object.lock();
            if (!oa || oa->isRemoved()) a.dead = true;
            if (!ob || ob->isRemoved()) b.dead = true;
            if (a.dead || b.dead || !listener) continue;
            auto fn = listener;
            fn(Collision{e.phase, oa, ob});
            if (!*stillAlive) return;
        }
        delivering = false;
        destroyDead();
    }
};

World::World(WorldDef def) : impl_(std::make_unique<Impl>(def)) {
    impl_->stepHandle = Engine::current().addStep(Engine::Phase::physics,
                                                  [impl = impl_.get()](double) { impl->step(); });
}

World::~World() {
    *impl_->alive = false;
    impl_->stepHandle.remove();
    for (auto& r : impl_->records) {
        r->dead = true;
        r->body = nullptr;
    }
}

void World::setGravity(float x, float y) {
    if (impl_->world) impl_->world->setGravity(x / unitsPerMetre, y / unitsPerMetre);
}

BodyHandle World::addBody(const display::ObjectPtr& object, BodyDef def) {
    if (!object || object->isRemoved() || !impl_->world) return {};
    for (auto& r : impl_->records)
        if (!r->dead && r->object.lock() == object) removeBody(BodyHandle(r));

    // Not make_shared: a record's memory goes with its last owner, not with its last handle, so
    // the sanitizer sees any use of a destroyed body.
    auto r = std::shared_ptr<BodyRecord>(new BodyRecord);
    r->object = object;
    r->serial = impl_->nextSerial++;
    r->isSensor = def.isSensor;
    r->isDynamic = def.type == BodyType::dynamicBody;
    display::Affine t = object->worldTransform();
    r->halfWidth = object->width() * std::hypot(t.a, t.b) / 2;
    r->halfHeight = object->height() * std::hypot(t.c, t.d) / 2;
    r->synced = poseOf(*object);
    r->bodyPosition = {r->synced.x / unitsPerMetre, r->synced.y / unitsPerMetre};
    r->bodyAngle = r->synced.angle;
    r->solver = impl_->world.get();

    r->body = impl_->world->addBox({.isDynamic = r->isDynamic,
                                    .isSensor = def.isSensor,
                                    .isBullet = def.isBullet,
                                    .isSleepingAllowed = def.isSleepingAllowed,
                                    .x = r->bodyPosition.x,
                                    .y = r->bodyPosition.y,
                                    .angle = r->bodyAngle,
                                    .halfWidth = r->halfWidth / unitsPerMetre,
                                    .halfHeight = r->halfHeight / unitsPerMetre,
                                    .density = def.density,
                                    .friction = def.friction,
                                    .bounce = def.bounce,
                                    .owner = r.get()});

    impl_->records.push_back(r);
    return BodyHandle(r);
}

void World::removeBody(const BodyHandle& body) {
    auto r = body.record_.lock();
    if (!r || r->dead) return;
    auto& recs = impl_->records;
    if (std::find(recs.begin(), recs.end(), r) == recs.end()) return;  // another world's body
    r->dead = true;
    if (!impl_->delivering) impl_->destroyDead();
}

std::size_t World::bodyCount() const {
    return std::count_if(impl_->records.begin(), impl_->records.end(),
                         [](const RecordPtr& r) { return !r->dead && !r->objectGone(); });
}

void World::setCollisionListener(std::function<void(const Collision&)> listener) {
    impl_->listener = std::move(listener);
}

}  // namespace engine::physics
