// The snake game, its menu and the high scores, through the headless host on the virtual clock;
// and the game's rules on their own where a table of cases says more than a game would.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/snake.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/widget/ScrollView.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;
namespace snake = app::snake;
using snake::Direction;
using snake::Point;

namespace {

// The app opened on one of the game's screens, with a few touches and looks the tests share.
struct GameRun : AppRun {
    /// `pixelHeight` other than 0 makes the device's screen that many pixels high.
    explicit GameRun(const fs::path& docs, const std::string& device = "phone", int pixelHeight = 0)
        : AppRun(docs, device, true, pixelHeight == 0) {
        // Height 0 keeps the host that AppRun has already built. Any other height replaces it
        // below with one made from a changed copy of the device's profile.
        if (pixelHeight == 0) return;
        auto profile = *engine::system::presetProfile(device);
        profile.documentsDir = docs.string();
        profile.preview = true;
        profile.pixelHeight = pixelHeight;
        // The old host is destroyed before the new one is constructed. Assigning the new one
        // directly would have both alive for a moment.
        host.reset();
        host = std::make_unique<engine::host::headless::HeadlessHost>(profile, 0, 7);
        app::start(engine(), {});
    }

    void open(const std::string& key) {
        app::openNamedScreen(engine(), key, engine::scene::Effect::none, 0, {}, 0);
        // This already runs the screen's first frame, so tests that count frames start from one:
        // two more steps after open() bring them to frame 3.
        host->step();
    }
    engine::display::Object* object(const std::string& id) {
        // Takes the last match and gives null when nothing has the id, so tests also use it to ask
        // whether something is on the screen.
        auto f = host->findId(id);
        return f.empty() ? nullptr : f.back().object;
    }
    Point head() {
        // Without a head the result is {-1, -1}, so that comparing positions needs no null check.
        auto* h = object("head");
        return h ? Point{h->x, h->y} : Point{-1, -1};
    }
    // Head and body segments carry different ids, so both are counted: a new snake gives 8, and
    // each bite adds one.
    size_t length() { return host->findId("head").size() + host->findId("snake").size(); }
    std::string scoreText() {
        // The cast gives null both for a missing object and for one that is not a Text, so either
        // case ends in "?".
        auto* t = dynamic_cast<engine::display::Text*>(object("scoreText"));
        return t ? t->text() : "?";
    }
    /// Frames until the head next moves (at most 20).
    int framesToNextStep() {
        // Counts from the present frame, so a call between two moves returns only what is left of
        // the period. It stops on the frame in which the head has moved, which means a second call
        // straight after measures a whole period.
        Point before = head();
        for (int n = 1; n <= 20; ++n) {
            host->step();
            if (!(head() == before)) return n;
        }
        return -1;
    }
    /// Puts the food on the cell below the head, where the next physics step finds it.
    void feedNextToHead() {
        auto* food = object("food");
        // A fatal assertion in a helper returns from the helper only, and the calling test carries
        // on after it.
        ASSERT_NE(food, nullptr);
        food->x = head().x;
        // Works only for a snake heading down, since the food goes one cell further along that
        // direction.
        food->y = head().y + snake::cellSize;
    }
    /// Feeds one bite and waits until it is eaten and a new food is down; a tip is answered
    /// with "OK" and its second waited out.
    void bite() {
        int before = static_cast<int>(length());
        feedNextToHead();
        host->step();
        ASSERT_EQ(static_cast<int>(length()), before + 1);
        // The game stands still while a tip is up and for a delay after its answer. Unless both
        // are dealt with here, the next bite would start on a stopped game.
        if (!engine().alerts.standing().empty()) {
            engine().alerts.press("OK");
            host->advance(snake::tipResumeDelay + 20);
        }
        // Eaten food disappears before its replacement is placed, so up to 10 frames are allowed
        // for the new one. If none comes, the assertion in the next feedNextToHead() reports it.
        for (int n = 0; n < 10 && !object("food"); ++n) host->step();
    }
    /// Presses the screen at a point (press and release) away from any button.
    void pressAt(float x, float y) { host->tap(x, y); }
};

std::vector<std::string> storedScores() {
    std::vector<std::string> out;
    // A failed read falls back to an empty list, so an empty result here does not tell an
    // unreadable file from one without scores.
    for (auto& r : app::stores::readScores().valueOr({})) out.push_back(r.score);
    return out;
}

}  // namespace

// Only the axis across the direction of travel counts. Going down, a press at x 100 against a head
// at x 160 turns left whatever its y; going right, a press at y 200 level with the head changes
// nothing, even though it lies behind it.
TEST(SnakeRules, SteeringFollowsThePressSideAndIgnoresALevelPress) {
    const Point head{160, 200};
    struct Case {
        Direction current;
        Point press;
        Direction expected;
    } cases[] = {
        {Direction::down, {100, 400}, Direction::left},
        {Direction::up, {300, 10}, Direction::right},
        {Direction::down, {160, 20}, Direction::down},
        {Direction::left, {0, 100}, Direction::up},
        {Direction::right, {300, 300}, Direction::down},
        {Direction::right, {20, 200}, Direction::right},
    };
    for (auto& c : cases) EXPECT_EQ(snake::steer(c.current, head, c.press), c.expected);
}

TEST(SnakeRules, WallsAndBodyUseTheirBoundsAndTolerance) {
    // The insets are not named here, so they keep the defaults of Board. The cases sit on both
    // sides of each limit: at width 320, x 5 and 315 hit while 6 and 314 are still free.
    const snake::Board board{.width = 320, .height = 570, .navBar = 44};
    struct Case {
        Point head;
        bool hit;
    } walls[] = {{{5, 300}, true},  {{6, 300}, false},  {{315, 300}, true}, {{314, 300}, false},
                 {{160, 48}, true}, {{160, 49}, false}, {{160, 522}, true}, {{160, 520}, false}};
    for (auto& c : walls)
        EXPECT_EQ(snake::hitsWall(c.head, board), c.hit) << c.head.x << "," << c.head.y;

    // The first point is the head. The last segment lies 2 away on each axis, which counts as a
    // hit; moved to 3 away on x it no longer does. The neck, a full cell away, does not count in
    // either case.
    std::vector<Point> body{{100, 100}, {100, 90}, {98, 102}};
    EXPECT_TRUE(snake::hitsBody(body));
    body[2] = {97, 100};
    EXPECT_FALSE(snake::hitsBody(body));
}

TEST(SnakeRules, FoodLandsOnlyOnFreeCellsAndNoneWhenTheRangeIsFull) {
    // Two cells in all: columns and rows are multiplied by 10, giving {30, 50} and {40, 50}.
    const snake::FoodRange range{.firstColumn = 3, .lastColumn = 4, .firstRow = 5, .lastRow = 5};
    // The first draws land on the snake and are drawn again.
    std::vector<int> draws{3, 5, 3, 5, 4, 5};
    size_t next = 0;
    // Hands out the prepared numbers in order and ignores the bounds it is asked for. Each try
    // uses two, column first and then row.
    auto scripted = [&](int, int) { return draws[next++]; };
    // The tries are (3, 5), (3, 5) and (4, 5). The first two fall on the segment at {30, 50}, so
    // the third is taken after two redraws.
    auto placed = snake::placeFood({{30, 50}, {31, 49}}, range, scripted);
    ASSERT_TRUE(placed.cell);
    EXPECT_EQ(*placed.cell, (Point{40, 50}));
    EXPECT_EQ(placed.redraws, 2);

    // The six prepared draws are used up by now, so a full range has to be recognised without
    // drawing; one more draw would read past the end of the list.
    auto full = snake::placeFood({{30, 50}, {40, 50}}, range, scripted);
    EXPECT_FALSE(full.cell);
}

TEST(SnakeRules, FoodReachesTheFirstAndLastCellOfItsRange) {
    const snake::FoodRange range{.firstColumn = 3, .lastColumn = 9, .firstRow = 5, .lastRow = 8};
    // Draws that always take the low or the high end of what they are asked for.
    auto low = [](int from, int) { return from; };
    auto high = [](int, int to) { return to; };
    // Both ends of the range are inclusive: the low draws 3 and 5 give {30, 50}, the high draws 9
    // and 8 give {90, 80}.
    EXPECT_EQ(snake::placeFood({}, range, low).cell, (Point{30, 50}));
    EXPECT_EQ(snake::placeFood({}, range, high).cell, (Point{90, 80}));
}

TEST(SnakeRules, FoodIsOnlyEverPlacedWhereTheHeadCanCatchIt) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        GameRun run(docs.path, device);
        // Built after GameRun has started the app on this device, because the measures are read
        // from the app's own layout values.
        const snake::Board board{.width = app::contentWidth,
                                 .height = app::contentHeight,
                                 .navBar = app::isTablet ? 28.0f : app::navBarHeightSafe,
                                 .topInset = app::yTopSafe,
                                 .bottomInset = app::yBotSafe};
        // Every place the head can be: walk it from the start to each wall.
        auto start = snake::startSnake(board).front();
        // The x and y places are gathered separately, each walk holding the other coordinate at
        // its start value. Both directions begin at the start, so it is listed twice, which does
        // not matter to the search below.
        std::vector<float> xs, ys;
        for (float x = start.x; !snake::hitsWall({x, start.y}, board); x -= 10) xs.push_back(x);
        for (float x = start.x; !snake::hitsWall({x, start.y}, board); x += 10) xs.push_back(x);
        for (float y = start.y; !snake::hitsWall({start.x, y}, board); y -= 10) ys.push_back(y);
        for (float y = start.y; !snake::hitsWall({start.x, y}, board); y += 10) ys.push_back(y);
        auto catchable = [](const std::vector<float>& places, float at) {
            // Checks one axis at a time. The head moves by 10, so a food passes when some place
            // the head can take is less than 12 away from it.
            for (float p : places)
                if (std::abs(p - at) < 12) return true;
            return false;
        };
        auto range = snake::foodRange(board, start);
        // Narrowed no further than needed: the range's own last row can still be caught.
        EXPECT_TRUE(catchable(ys, range.lastRow * 10.0f));
        EXPECT_TRUE(catchable(xs, range.lastColumn * 10.0f));
        // The fixed seed repeats the same sequence of draws on every run, so a failure can be
        // reproduced.
        std::mt19937 gen(11);
        auto random = [&](int low, int high) {
            // The distribution includes both of its bounds, as placeFood expects of its draws. The
            // generator is captured by reference and so moves on from game to game.
            return std::uniform_int_distribution<int>(low, high)(gen);
        };
        for (int game = 0; game < 2000; ++game) {
            auto placed = snake::placeFood(snake::startSnake(board), range, random);
            ASSERT_TRUE(placed.cell);
            ASSERT_TRUE(catchable(xs, placed.cell->x) && catchable(ys, placed.cell->y))
                << placed.cell->x << "," << placed.cell->y;
        }
        // The screen measures its board the same way: the food of each game lies within reach.
        run.open("game");
        for (int game = 0; game < 10; ++game) {
            for (int n = 0; n < 10 && !run.object("food"); ++n) run.host->step();
            auto* food = run.object("food");
            ASSERT_NE(food, nullptr);
            EXPECT_TRUE(catchable(xs, food->x) && catchable(ys, food->y))
                << food->x << "," << food->y;
            // Nobody steers, so this is long enough for the snake to run into the bottom wall and
            // for the retry button to appear, which starts the next round.
            run.host->advance(6000);
            ASSERT_TRUE(run.tapId("retry"));
        }
    }
}

TEST(Game, FirstStepOnTheFourthFrameAndALoneGameEndsAtTheBottomWithScoreZero) {
    TempDir docs;
    GameRun run(docs.path);
    run.open("game");
    EXPECT_EQ(run.scoreText(), "Score: 0");
    EXPECT_EQ(run.length(), 8u);
    EXPECT_EQ(run.head(), (Point{160, 180}));
    // The first frame passed in open(), so these are frames 2 and 3, and the head moves on the one
    // after them.
    run.host->step();
    run.host->step();
    EXPECT_EQ(run.head().y, 180);
    run.host->step();
    EXPECT_EQ(run.head().y, 190);
    EXPECT_EQ(run.framesToNextStep(), 4);

    run.host->advance(5000);
    EXPECT_TRUE(run.object("retry"));
    EXPECT_FALSE(run.object("pause"));
    EXPECT_FALSE(run.object("food"));
    // From 180 the head goes down in tens. At 520 it is still free, and the step to 530 is the one
    // that hits the wall, where it stays.
    EXPECT_EQ(run.head().y, 520 + 10);
    EXPECT_FALSE(run.host->findText("Well done!").empty());
    EXPECT_FALSE(run.host->findText("You got a score of 0!").empty());
    EXPECT_FLOAT_EQ(run.object("head")->worldAlpha(), 0.6f);
    // A game without a single bite is stored as well.
    EXPECT_EQ(storedScores(), std::vector<std::string>{"0"});

    // Quit goes to the menu, and the high scores list the game as "0".
    ASSERT_TRUE(run.tapText("Quit"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "gameMenu");
    ASSERT_TRUE(run.tapText("High Score"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "gameScore");
    EXPECT_FALSE(run.host->findText("0").empty());
    // Having passed through the game, the menu and the scores, no earlier screen may be kept
    // hidden and no timer may still run.
    EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
    EXPECT_EQ(run.engine().timers.active(), 0u);
}

TEST(Game, TwoPressesInOneStepTurnTwiceAndATurnOntoTheNeckEndsTheGame) {
    TempDir docs;
    GameRun run(docs.path);
    run.open("game");
    // Brings the game to the frame in which the head has just moved, so that both presses fall
    // before the following step.
    run.framesToNextStep();
    Point head = run.head();
    // Going down, a press left of the head turns left; going left, a press above it (and to
    // its right) turns up, back onto the neck. Had the second press been read from "down" it
    // would have turned right and the game gone on.
    run.host->press(40, 300);
    run.host->release(40, 300);
    run.host->press(200, 100);
    run.host->release(200, 100);
    // After a move down the neck is one cell above the head. The head has gone up onto it and x is
    // unchanged, so the turn left never became a step of its own.
    EXPECT_EQ(run.head(), (Point{head.x, head.y - 10}));
    EXPECT_TRUE(run.object("retry"));
    EXPECT_EQ(storedScores().size(), 1u);
}

TEST(Game, PressesLevelWithTheHeadOrOnAButtonDoNotSteer) {
    TempDir docs;
    GameRun run(docs.path);
    run.open("game");
    run.pressAt(160, 400);  // level with the head going down
    run.host->advance(200);
    EXPECT_EQ(run.head().x, 160);
    // The Pause button lies right of the head; pausing and resuming keeps the snake going down.
    ASSERT_GT(run.host->findId("pause").back().centerX(), 160);
    // The first tap pauses and the second resumes. Since the button lies right of the head, a tap
    // that also steered would turn the snake right and change x.
    ASSERT_TRUE(run.tapId("pause"));
    ASSERT_TRUE(run.tapId("pause"));
    run.host->advance(200);
    EXPECT_EQ(run.head().x, 160);
}

TEST(Game, APressWhilePausedOnlySetsWhereThePlayResumes) {
    TempDir docs;
    GameRun run(docs.path);
    run.open("game");
    ASSERT_TRUE(run.tapId("pause"));
    EXPECT_FALSE(run.host->findText("Quit").empty());
    EXPECT_FALSE(run.host->findText("Pause").empty());
    Point paused = run.head();
    // The snake was going down, so a press at x 300, right of the head, chooses right. Nothing may
    // move until the game resumes.
    run.pressAt(300, 400);
    run.host->advance(500);
    EXPECT_EQ(run.head(), paused);
    ASSERT_TRUE(run.tapId("pause"));
    EXPECT_TRUE(run.host->findText("Quit").empty());
    run.framesToNextStep();
    // The first move after resuming goes sideways with y unchanged, so the press made during the
    // pause was kept and not dropped.
    EXPECT_EQ(run.head(), (Point{paused.x + 10, paused.y}));
}

TEST(Game, FoodNextToTheHeadIsEatenAtTheNextPhysicsStepAndTheThirdBiteShowsATip) {
    TempDir docs;
    GameRun run(docs.path);
    run.open("game");
    const auto& tips = app::utilities::healthTip();
    ASSERT_GE(tips.size(), 2u);
    run.feedNextToHead();
    // One frame is enough for the bite: food is looked for between the head's moves, which come
    // only on every fourth frame.
    run.host->step();
    EXPECT_EQ(run.scoreText(), "Score: 10");
    EXPECT_EQ(run.length(), 9u);
    EXPECT_FALSE(run.object("food"));

    for (int n = 0; n < 10 && !run.object("food"); ++n) run.host->step();
    run.bite();
    // The third bite is fed by hand because bite() would answer the tip before it could be looked
    // at.
    run.feedNextToHead();
    run.host->step();
    EXPECT_EQ(run.scoreText(), "Score: 30");
    ASSERT_EQ(run.engine().alerts.standing().size(), 1u);
    auto tip = run.engine().alerts.standing().back();
    EXPECT_EQ(tip->title, "Top Tip: Help Yourself!");
    EXPECT_EQ(tip->message, tips[0]);
    EXPECT_EQ(tip->buttons, std::vector<std::string>{"OK"});

    Point stopped = run.head();
    run.host->advance(1000);
    EXPECT_EQ(run.head(), stopped);
    run.engine().alerts.press("OK");
    // The two waits enclose the delay after "OK": at 990 the snake still stands, and by 1090 it
    // has to have moved.
    run.host->advance(990);
    EXPECT_EQ(run.head(), stopped);
    run.host->advance(100);
    EXPECT_NE(run.head(), stopped);
    EXPECT_TRUE(run.object("food"));
}

TEST(Game, RetryStartsAfreshAtOnceAndTipsGoOnWhereTheyStopped) {
    TempDir docs;
    GameRun run(docs.path);
    run.open("game");
    const auto& tips = app::utilities::healthTip();
    ASSERT_GE(tips.size(), 2u);
    // The third of these bites brings up the first tip, which bite() answers itself.
    for (int i = 0; i < 3; ++i) run.bite();
    run.host->advance(5000);
    ASSERT_TRUE(run.object("retry"));
    EXPECT_EQ(storedScores(), std::vector<std::string>{"30"});

    ASSERT_TRUE(run.tapId("retry"));
    EXPECT_EQ(run.scoreText(), "Score: 0");
    EXPECT_EQ(run.length(), 8u);
    EXPECT_FLOAT_EQ(run.object("head")->worldAlpha(), 1.0f);
    EXPECT_TRUE(run.object("pause"));
    // Pausing at once and resuming keeps the snake going down.
    ASSERT_TRUE(run.tapId("pause"));
    ASSERT_TRUE(run.tapId("pause"));
    Point before = run.head();
    run.framesToNextStep();
    EXPECT_EQ(run.head(), (Point{before.x, before.y + 10}));

    for (int n = 0; n < 10 && !run.object("food"); ++n) run.host->step();
    run.bite();
    EXPECT_EQ(run.scoreText(), "Score: 10");
    run.bite();
    // The third bite of this game, again by hand to leave its tip standing. The score and the
    // length began anew with the retry, but the tip is the second of the list and not the first
    // again.
    run.feedNextToHead();
    run.host->step();
    ASSERT_EQ(run.engine().alerts.standing().size(), 1u);
    EXPECT_EQ(run.engine().alerts.standing().back()->message, tips[1]);
}

TEST(Game, TheHundredAndFirstFoodSpeedsTheSnakeUpAndLaterOnesDoNot) {
    TempDir docs;
    // A screen tall enough for the snake to go straight down through over a hundred bites.
    GameRun run(docs.path, "phone", 6000);
    run.open("game");
    for (int i = 0; i < 100; ++i) run.bite();
    ASSERT_EQ(run.scoreText(), "Score: 1000");
    // Uses up what is left of the current period after the last bite, so that the next call
    // measures a whole one.
    run.framesToNextStep();
    EXPECT_EQ(run.framesToNextStep(), 4);
    run.bite();
    run.framesToNextStep();
    EXPECT_EQ(run.framesToNextStep(), 3);
    // Bites 102 to 106. The period has to stay at 3 frames, and at 10 points a bite the score
    // reaches 1060.
    for (int i = 0; i < 5; ++i) run.bite();
    run.framesToNextStep();
    EXPECT_EQ(run.framesToNextStep(), 3);
    EXPECT_EQ(run.scoreText(), "Score: 1060");
}

TEST(Game, LeavingWithATipOrAResumeWaitingLeavesNothingBehind) {
    // The game is left in two states: with the tip still standing, or with it answered and the
    // delayed resume still pending.
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        TempDir docs;
        GameRun run(docs.path);
        run.open("game");
        for (int i = 0; i < 2; ++i) run.bite();
        run.feedNextToHead();
        run.host->step();
        ASSERT_EQ(run.engine().alerts.standing().size(), 1u);
        if (answered) run.engine().alerts.press("OK");
        app::openNamedScreen(run.engine(), "gameMenu", engine::scene::Effect::slideRight, 0);
        // Longer than the delay after a tip, so a resume left behind would come due within this
        // time, with the menu already showing.
        run.host->advance(2000);
        EXPECT_EQ(run.current(), "gameMenu");
        EXPECT_TRUE(run.engine().alerts.standing().empty());
        EXPECT_EQ(run.engine().timers.active(), 0u);
        EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
    }
}

TEST(GameMenu, ButtonsOpenTheirScreensAndBackGoesHome) {
    struct Case {
        const char* label;
        const char* screen;
    } cases[] = {
        {"New Game", "game"}, {"High Score", "gameScore"}, {"Quit", "home"}, {"Back", "home"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir docs;
        GameRun run(docs.path);
        run.open("gameMenu");
        ASSERT_TRUE(run.tapText(c.label));
        run.host->advance(400);
        EXPECT_EQ(run.current(), c.screen);
    }
}

TEST(GameMenu, HowToPanelHidesBackButKeepsTheSideMenu) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        GameRun run(docs.path, device);
        run.open("gameMenu");
        // The places are noted before the panel opens, because the later taps go to bare
        // coordinates whether or not the buttons are still shown.
        auto back = run.host->findText("Back").back();
        auto newGame = run.host->findText("New Game").back();
        ASSERT_TRUE(run.tapId("how"));
        EXPECT_FALSE(run.host->findText("How to play").empty());
        // Neither Back nor the menu's own buttons answer through the panel.
        run.host->tap(back.centerX(), back.centerY());
        run.host->tap(newGame.centerX(), newGame.centerY());
        run.host->advance(400);
        EXPECT_EQ(run.current(), "gameMenu");
        ASSERT_TRUE(run.tapId("close"));
        EXPECT_TRUE(run.host->findText("How to play").empty());
        ASSERT_TRUE(run.tapId("how"));
        // The side menu's button has to answer while the panel is open, unlike the buttons tapped
        // above.
        ASSERT_TRUE(run.tapImage("images/menu.png"));
        run.host->advance(400);
        EXPECT_NE(app::utilities::menuGroup(), nullptr);
    }
}

TEST(GameScore, ListsTheTwentyFiveBestByNumberWithTheirRunNumbers) {
    struct Case {
        // In the order played, so a score's position counted from 1 is its run number. In the
        // first case 100 was played second and is listed as run 2. Compared as text, "90" would
        // come before "100".
        std::vector<int> scores;
        std::vector<std::pair<std::string, std::string>> expected;  // run, score from the top
        // The number of rows on the whole screen; `expected` may name only the first few of them.
        size_t rows;
    } cases[] = {
        {{90, 100, 0}, {{"2", "100"}, {"1", "90"}, {"3", "0"}}, 3},
        // 26 games: the lowest, game 1 with 0, is left out; game 26 is the best.
        {[] {
             std::vector<int> s;
             for (int i = 0; i < 26; ++i) s.push_back(i * 10);
             return s;
         }(),
         {{"26", "250"}, {"25", "240"}},
         25},
    };
    for (const char* device : {"phone", "tablet"}) {
        for (auto& c : cases) {
            SCOPED_TRACE(device);
            TempDir docs;
            GameRun run(docs.path, device);
            for (int s : c.scores) app::stores::insertScore(s);
            run.open("gameScore");
            auto* list = dynamic_cast<engine::widget::ScrollView*>(run.object("scores"));
            ASSERT_NE(list, nullptr);
            std::vector<std::string> texts;
            // The list holds its texts flat, run and then score for each row. The cast is to a
            // reference, so a child that is not a Text throws instead of being skipped.
            for (auto& child : list->content().children())
                texts.push_back(dynamic_cast<engine::display::Text&>(*child).text());
            // Has to hold before the pairs are read, since row k is taken from places 2k and 2k +
            // 1.
            ASSERT_EQ(texts.size(), c.rows * 2);
            for (size_t k = 0; k < c.expected.size(); ++k) {
                EXPECT_EQ(texts[2 * k], c.expected[k].first);
                EXPECT_EQ(texts[2 * k + 1], c.expected[k].second);
            }
            if (c.rows == 25) {
                // The scores run from 0 to 250 in tens. With the 0 left out, the last row is game
                // 2 with 10.
                EXPECT_EQ(texts.back(), "10");
            }
        }
    }
}

TEST(GameScore, AScoreFileThatCannotBeReadSaysSoInsteadOfNoScores) {
    TempDir docs;
    GameRun run(docs.path);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the screen reads the file.
    std::ofstream(docs.path / app::stores::highScoreFile, std::ios::trunc)
        << std::string(4096, 'x');
    run.open("gameScore");
    EXPECT_FALSE(run.host->findText("Scores could not be read").empty());
    // An unreadable file and an empty table have to stay apart on the screen, so the message for
    // the empty one must not appear as well.
    EXPECT_TRUE(run.host->findText("No scores set").empty());
}

TEST(GameScore, AnEmptyTableShowsTheHeadingsAndNoScoresSet) {
    TempDir docs;
    GameRun run(docs.path);
    // The documents folder is new and no game has been played, so this is the screen's plain empty
    // state.
    run.open("gameScore");
    for (const char* text : {"Run", "Score", "No scores set"})
        EXPECT_FALSE(run.host->findText(text).empty()) << text;
    ASSERT_TRUE(run.tapText("Back"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "gameMenu");
}
