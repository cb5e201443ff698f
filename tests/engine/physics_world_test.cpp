// Bodies that follow display objects, their touches reported after the step, and removal of
// bodies and objects at any point, listeners included; driven frame by frame in the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/physics/World.hpp"

using namespace engine;
using engine::host::headless::HeadlessHost;
using physics::BodyType;
using physics::CollisionPhase;

namespace {

constexpr float farAway = -200;

class Physics : public ::testing::Test {
  protected:
    HeadlessHost host{*system::presetProfile("phone"), 1700000000, 1};
    display::Stage& stage = host.engine().stage;
    std::unique_ptr<physics::World> world = std::make_unique<physics::World>();
    std::vector<std::string> events;
    /// Runs inside each event after it is recorded.
    std::function<void(const physics::Collision&)> react;

    void SetUp() override {
        world->setCollisionListener([this](const physics::Collision& c) {
            // The pair's order is the solver's; record it sorted so tests can name it.
            auto a = c.object1->id, b = c.object2->id;
            if (b < a) std::swap(a, b);
            events.push_back((c.phase == CollisionPhase::began ? "began " : "ended ") + a + " " +
                             b);
            if (react) react(c);
        });
    }

    std::shared_ptr<display::Rect> box(const std::string& id, float x, float y, float side,
                                       display::Group* parent = nullptr) {
        auto r = display::newRect(parent ? parent : &stage, x, y, side, side);
        r->id = id;
        return r;
    }

    // The snake's pair: a static 10x10 sensor and a 14x14 fast, wakeful food.
    physics::BodyHandle addHead(const display::ObjectPtr& o) {
        return world->addBody(o, {.type = BodyType::staticBody, .isSensor = true});
    }
    physics::BodyHandle addFood(const display::ObjectPtr& o) {
        return world->addBody(
            o, {.type = BodyType::dynamicBody, .isBullet = true, .isSleepingAllowed = false});
    }

    std::vector<std::string> take() { return std::exchange(events, {}); }
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Physics, SensorTouchesFoodExactlyWhenCentresAreCloserThan12OnBothAxes) {
    auto food = box("food", 160, 240, 14);
    auto head = box("head", farAway, farAway, 10);
    addFood(food);
    addHead(head);
    struct Case {
        float dx, dy, rotation;
        bool touches;
    };
    const Case cases[] = {
        {0, 0, 0, true},
        {11.9f, 0, 0, true},
        {12.1f, 0, 0, false},
        {-11.9f, 0, 0, true},
        {-12.1f, 0, 0, false},
        {0, 11.9f, 0, true},
        {0, -12.1f, 0, false},
        {12, 0, 0, false},
        {11.9f, 11.9f, 0, true},
        {-11.99f, 11.99f, 0, true},
        {12.1f, 11.9f, 0, false},
        {11.9f, -12.1f, 0, false},
        {10, 10, 0, true},
        {20, 10, 0, false},
        // Turned by 45 degrees the head reaches 5 * sqrt(2) = 7.07 from its centre.
        {14, 0, 45, true},
        {14.2f, 0, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "dx=" << c.dx << " dy=" << c.dy << " rot=" << c.rotation);
        head->x = 160 + c.dx;
        head->y = 240 + c.dy;
        head->rotation = c.rotation;
        host.step();
        EXPECT_EQ(take(), c.touches ? Strings{"began food head"} : Strings{});
        host.step();  // staying put is no news
        EXPECT_EQ(take(), Strings{});
        head->x = head->y = farAway;
        host.step();
        EXPECT_EQ(take(), c.touches ? Strings{"ended food head"} : Strings{});
    }
    // A sensor pushes nothing: the food is where it was put.
    EXPECT_EQ(food->x, 160);
    EXPECT_EQ(food->y, 240);
}

TEST_F(Physics, BodiesTakeTheSizeAndPlaceOfTheirObjectOnScreen) {
    auto food = box("food", 160, 240, 14);
    auto group = display::newGroup(&stage);
    group->x = 40;
    group->y = 20;
    group->xScale = group->yScale = 2;
    auto head = box("head", 0, 0, 5, group.get());  // 10x10 on screen
    addFood(food);
    addHead(head);
    for (float dx : {11.9f, 12.1f}) {
        head->x = (160 + dx - 40) / 2;
        head->y = (240 - 20) / 2;
        host.step();
        EXPECT_EQ(take(), dx < 12 ? Strings{"began food head"} : Strings{}) << dx;
        head->x = farAway;
        host.step();
        take();
    }
}

TEST_F(Physics, ASleepingBodyStillSeesASensorMovedOntoIt) {
    auto sleepy = box("sleepy", 100, 100, 14);
    auto wakeful = box("wakeful", 200, 100, 14);
    auto head = box("head", farAway, farAway, 10);
    auto sleepyBody = world->addBody(sleepy, {.isSleepingAllowed = true});
    auto wakefulBody = addFood(wakeful);
    addHead(head);
    host.advance(1000);
    EXPECT_FALSE(sleepyBody.isAwake());
    EXPECT_TRUE(wakefulBody.isAwake());
    head->x = 105;
    head->y = 95;
    host.step();
    EXPECT_EQ(take(), Strings{"began head sleepy"});
    head->x = farAway;
    host.step();
    EXPECT_EQ(take(), Strings{"ended head sleepy"});
}

// Two heads reach the food in the same step, so two events are due; the first one's listener
// removes something, and the second event and every later one must respect that.
TEST_F(Physics, RemovalInsideACollisionEventStopsFurtherEventsAndIsSafe) {
    enum class Action { removeFoodObject, removeFoodBody, removeFirstHeadBody, endTheWorld };
    for (Action action : {Action::removeFoodObject, Action::removeFoodBody,
                          Action::removeFirstHeadBody, Action::endTheWorld}) {
        SCOPED_TRACE(static_cast<int>(action));
        stage.clear();
        world = std::make_unique<physics::World>();
        SetUp();
        take();
        auto food = box("food", 160, 240, 14);
        auto head1 = box("head1", farAway, farAway, 10);
        auto head2 = box("head2", farAway, farAway, 10);
        auto foodBody = addFood(food);
        std::vector<physics::BodyHandle> heads = {addHead(head1), addHead(head2)};
        std::vector<display::Object*> headObjects = {head1.get(), head2.get()};
        std::string firstHead;
        react = [&](const physics::Collision& c) {
            if (!firstHead.empty()) return;
            auto* h = c.object1->id == "food" ? c.object2.get() : c.object1.get();
            firstHead = h->id;
            switch (action) {
                case Action::removeFoodObject:
                    food->removeSelf();
                    food.reset();  // the event holds the last reference now
                    break;
                case Action::removeFoodBody:
                    world->removeBody(foodBody);
                    break;
                case Action::removeFirstHeadBody:
                    world->removeBody(heads[h == headObjects[0] ? 0 : 1]);
                    break;
                case Action::endTheWorld:
                    world.reset();
                    break;
            }
        };
        head1->x = 160 + 11;
        head2->x = 160 - 11;
        head1->y = head2->y = 240;
        host.step();
        ASSERT_FALSE(firstHead.empty());
        std::string other = firstHead == "head1" ? "head2" : "head1";
        switch (action) {
            case Action::removeFoodObject:
            case Action::removeFoodBody:
            case Action::endTheWorld:
                EXPECT_EQ(take(), Strings{"began food " + firstHead});
                break;
            case Action::removeFirstHeadBody:
                EXPECT_EQ(take(), (Strings{"began food " + firstHead, "began food " + other}));
                break;
        }
        if (world) {
            EXPECT_EQ(world->bodyCount(), 2u);
        }
        // Parting tells only about the pair that is still whole.
        head1->x = head2->x = farAway;
        host.advance(100);
        EXPECT_EQ(take(), action == Action::removeFirstHeadBody ? Strings{"ended food " + other}
                                                                : Strings{});
        react = nullptr;
    }
}

TEST_F(Physics, ObjectsTakenOffTheTreeLoseTheirBodiesWithoutAnEndedEvent) {
    auto food = box("food", 160, 240, 14);
    auto head = box("head", 165, 240, 10);
    auto foodBody = addFood(food);
    auto headBody = addHead(head);
    host.step();
    EXPECT_EQ(take(), Strings{"began food head"});
    food->removeSelf();
    EXPECT_FALSE(foodBody.isValid());
    host.step();
    EXPECT_EQ(world->bodyCount(), 1u);
    // A second food placed on the head begins afresh; the first one never ends.
    auto food2 = box("food2", 160, 240, 14);
    addFood(food2);
    host.step();
    EXPECT_EQ(take(), Strings{"began food2 head"});
    // Dropping the app's last reference to an object that is off the tree also frees its body.
    food2->removeSelf();
    food2.reset();
    world->removeBody(headBody);
    host.advance(100);
    EXPECT_EQ(take(), Strings{});
    EXPECT_EQ(world->bodyCount(), 0u);
}

TEST_F(Physics, GravityMovesDynamicObjectsTheSameOnEveryRunAndCodeMovesThemBack) {
    auto run = [](std::vector<float>* ys, std::vector<std::string>* seen) {
        HeadlessHost h{*system::presetProfile("phone"), 1700000000, 1};
        auto& s = h.engine().stage;
        auto world = std::make_unique<physics::World>(physics::WorldDef{.gravityY = 98});
        world->setCollisionListener(
            [&](const physics::Collision& c) { seen->push_back(c.object1->id + c.object2->id); });
        // The falling box sits in a shifted group: its body works in content units all the same.
        auto group = display::newGroup(&s);
        group->x = 30;
        auto crate = display::newRect(group.get(), 70, 100, 10, 10);
        crate->id = "crate";
        auto floor = display::newRect(&s, 100, 250, 200, 100);  // top edge at y = 200
        floor->id = "floor";
        auto crateBody = world->addBody(crate);
        world->addBody(floor, {.type = BodyType::staticBody});
        for (int i = 0; i < 60; ++i) {
            h.step();
            ys->push_back(crate->y);
        }
        EXPECT_EQ(crate->x, 70);
        EXPECT_EQ(floor->y, 250);
        h.advance(2000);
        ys->push_back(crate->y);
        // Lifted by the app, it falls again from where it was put.
        crate->y = 0;
        h.step();
        ys->push_back(crate->y);
        world.reset();
        EXPECT_FALSE(crateBody.isValid());
        float y = crate->y;
        h.advance(500);  // no world, no step: nothing moves and nothing faults
        EXPECT_EQ(crate->y, y);
    };
    std::vector<float> ys1, ys2;
    std::vector<std::string> seen1, seen2;
    run(&ys1, &seen1);
    run(&ys2, &seen2);
    EXPECT_EQ(ys1, ys2);
    EXPECT_EQ(seen1, seen2);
    ASSERT_EQ(ys1.size(), 62u);
    // One second of 98 units/s^2 in 60 steps: 98 * (1/60)^2 * (60 * 61 / 2) = 49.8 units.
    EXPECT_NEAR(ys1[59], 149.8f, 0.1f);
    // At rest on the floor: centre half a box above its top edge, within the solver's slop.
    EXPECT_NEAR(ys1[60], 195, 0.1f);
    EXPECT_GT(ys1[61], 0);
    EXPECT_LT(ys1[61], 1);
    ASSERT_FALSE(seen1.empty());
    EXPECT_TRUE(seen1[0] == "cratefloor" || seen1[0] == "floorcrate") << seen1[0];
}
