// "game": the snake game. The snake steps on a grid of 10-unit cells every few frames, turns
// towards where the player presses, eats the food that is caught by the head's sensor body,
// and stops for a health tip after every third bite. Hitting a wall or its own body ends the
// game and stores its score; Retry plays again and Quit goes back to the game menu.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/gameLook.hpp"
#include "app/helpers/snake.hpp"
#include "app/helpers/stores.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/core/Log.hpp"
#include "engine/physics/World.hpp"

namespace app::scenes {
namespace {

using namespace engine;
using snake::Direction;
using snake::Point;

enum class Overlay { pause, tip, gameOver };

// The game's sizes on one device profile: the bottom bar (the board ends above it), its pause
// button and score, and the "Well done!" overlay.
struct GameLayout {
    float navBar, barAbove;  ///< the bar's height, and its middle above the bottom inset
    float buttonWidth, buttonHeight, buttonText, scoreSize;
    float titleSize, resultBelow, resultSize, buttonsBelow, buttonGap;
};

GameLayout gameLayout() {
    if (isTablet)
        return {.navBar = 28,
                .barAbove = 14,
                .buttonWidth = 55,
                .buttonHeight = 22,
                .buttonText = 10,
                .scoreSize = 12,
                .titleSize = 18,
                .resultBelow = 26,
                .resultSize = 12,
                .buttonsBelow = 40,
                .buttonGap = 36};
    return {.navBar = navBarHeightSafe,
            .barAbove = navBarHeight / 2,
            .buttonWidth = 84,
            .buttonHeight = 34,
            .buttonText = 14,
            .scoreSize = 18,
            .titleSize = 28,
            .resultBelow = 40,
            .resultSize = 18,
            .buttonsBelow = 60,
            .buttonGap = 52};
}

class Game : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Snake",
                                                         .colors = shellColors(),
                                                         .menuButton = false,
                                                         .backButton = false});
        const float w = contentWidth, h = contentHeight;
        const GameLayout L = gameLayout();
        board_ = {.width = w,
                  .height = h,
                  .navBar = L.navBar,
                  .topInset = yTopSafe,
                  .bottomInset = yBotSafe};
        // Layers, bottom to top: the snake passes under the header and the bar (which the
        // frame draws above its content), the food and the bar's controls lie above them,
        // and the overlays above everything.
        snakeLayer_ = &frame_->content();
        frameLayer_ = display::newGroup(&view());
        overlayLayer_ = display::newGroup(&view());

        // The world runs from the start, without gravity; only the head and the food get bodies.
        world_ = std::make_unique<physics::World>();

        // The middle of the bar above the bottom inset, where the frame puts Back.
        const float barMiddle = h - yBotSafe - L.barAbove;
        float pw = L.buttonWidth, ph = L.buttonHeight;
        pauseButton_ = game::addButton(*frame_, frameLayer_.get(),
                                       {.label = "Pause",
                                        .x = w - 8 - pw / 2,
                                        .y = barMiddle,
                                        .width = pw,
                                        .height = ph,
                                        .fontSize = L.buttonText,
                                        .id = "pause"},
                                       [this] { showOverlay(Overlay::pause); });
        scoreText_ = display::newText(frameLayer_.get(), snake::scoreLabel(0), 10, barMiddle, roman,
                                      L.scoreSize);
        scoreText_->anchorX = 0;
        scoreText_->fill = shellColors().text();
        scoreText_->id = "scoreText";
    }

    void enter(const scene::Params&) override {
        engine().scenes.removeHidden();
        buildSnake();
        if (!placeFood()) endGame();
        world_->setCollisionListener([this](const physics::Collision& c) { collided(c); });
        touch_ = screenTouch([this](const input::TouchEvent& e) {
            if (e.phase != input::Phase::began) return false;
            steerSnake({e.x, e.y});
            return true;
        });
        frameListener_ = onFrame([this](double) { frame(); });
    }

    void exit() override {
        // Nothing of the game acts once the screen starts to leave: no step, no steering, no
        // bite, no resume and no tip still waiting for its "OK".
        frameListener_.remove();
        touch_.remove();
        world_->setCollisionListener({});
        resume_.cancel();
        engine().alerts.cancel(tipAlert_);
        running_ = false;
    }

    void destroy() override { engine().alerts.cancel(tipAlert_); }

  private:
    void frame() {
        if (!running_ || !stepper_.tick()) return;
        snake::moveSnake(cells_, direction_);
        for (size_t i = 0; i < cells_.size(); ++i) {
            segments_[i]->x = cells_[i].x;
            segments_[i]->y = cells_[i].y;
        }
        // A step ends the game at most once, and a step that ends it places no food.
        if (snake::hitsWall(cells_.front(), board_) || snake::hitsBody(cells_)) {
            endGame();
            return;
        }
        if (!foodPresent_ && !placeFood()) endGame();
    }

    void buildSnake() {
        for (auto& s : segments_) s->removeSelf();
        segments_.clear();
        cells_ = snake::startSnake(board_);
        for (size_t i = 0; i < cells_.size(); ++i) addSegment(cells_[i], i == 0 ? "head" : "snake");
        running_ = true;
        world_->addBody(segments_.front(),
                        {.type = physics::BodyType::staticBody, .isSensor = true});
    }

    void addSegment(Point at, const char* name) {
        auto s = display::newRect(snakeLayer_, at.x, at.y, snake::cellSize, snake::cellSize);
        s->fill = shellColors().foreground;
        s->id = name;
        segments_.push_back(s);
    }

    void growSnake() {
        cells_.push_back({-50, -50});
        addSegment(cells_.back(), "snake");
        if (score_ == snake::speedUpScore) stepper_.framesPerStep -= 1;
    }

    // Puts a food on a free cell the head can catch; false when no cell is free.
    bool placeFood() {
        auto range = snake::foodRange(board_, snake::startSnake(board_).front());
        auto placed =
            snake::placeFood(cells_, range, [&system = engine().system](int low, int high) {
                return low - 1 + utilities::randomUpTo(system, high - low + 1);
            });
        for (int i = 0; i < placed.redraws; ++i) core::log(snake::foodInsideLog);
        if (!placed.cell) return false;
        foodPresent_ = true;
        food_ = display::newImageRect(frameLayer_.get(), "images/snake/apple.png", snake::foodSize,
                                      snake::foodSize);
        food_->id = "food";
        food_->x = food_->y = -20;
        world_->addBody(
            food_,
            {.type = physics::BodyType::dynamicBody, .isBullet = true, .isSleepingAllowed = false});
        food_->x = placed.cell->x;
        food_->y = placed.cell->y;
        return true;
    }

    void collided(const physics::Collision& c) {
        if (c.phase != physics::CollisionPhase::began) return;
        playSound("bite");
        if (c.object1->id != "food" && c.object2->id != "food") return;
        removeFood();
        growSnake();
        score_ += snake::pointsPerFood;
        scoreText_->setText(snake::scoreLabel(score_));
        foodPresent_ = false;
        if (++foodsSinceTip_ == snake::foodsBetweenTips) {
            foodsSinceTip_ = 0;
            showOverlay(Overlay::tip);
        }
    }

    void removeFood() {
        if (food_) food_->removeSelf();
        food_.reset();
    }

    void steerSnake(Point press) {
        playSound("select");
        Direction turned = snake::steer(direction_, cells_.front(), press);
        // While playing, a turn counts at once, so a second press before the next step
        // decides again from it; otherwise it waits for play to resume.
        if (running_) direction_ = turned;
        pending_ = turned;
    }

    void showOverlay(Overlay kind) {
        if (overlay_) {
            // The Pause button lifts the pause; it leaves a tip alone.
            if (kind == *overlay_) closeOverlay(kind);
            return;
        }
        const auto& tips = utilities::healthTip();
        if (kind == Overlay::tip && tips.empty()) return;
        overlay_ = kind;
        // A resume still waiting (the second after a tip) must not restart play under this one.
        resume_.cancel();
        running_ = false;
        const float w = contentWidth, h = contentHeight;
        switch (kind) {
            case Overlay::pause:
                game::addButton(*frame_, overlayLayer_.get(),
                                {.label = "Quit", .x = w / 2, .y = h / 2, .id = "quit"},
                                [this] { quit(); });
                break;
            case Overlay::tip: {
                size_t i = static_cast<size_t>(tipIndex_ - 1) % tips.size();
                tipIndex_ = static_cast<int>(i + 1 == tips.size() ? 1 : i + 2);
                tipAlert_ = engine().alerts.show("Top Tip: Help Yourself!", tips[i], {"OK"},
                                                 [this, alive = alive_](int) {
                                                     if (alive.expired()) return;
                                                     closeOverlay(Overlay::tip);
                                                 });
                break;
            }
            case Overlay::gameOver:
                showGameOver();
                break;
        }
    }

    void showGameOver() {
        const float w = contentWidth, h = contentHeight;
        pauseButton_->isVisible = false;
        removeFood();
        for (auto& s : segments_) s->alpha = 0.6f;
        auto* layer = overlayLayer_.get();
        const GameLayout L = gameLayout();
        auto title = display::newText(layer, "Well done!", w / 2, h * 0.3f, roman, L.titleSize, 0,
                                      display::Align::center);
        title->fill = shellColors().text();
        auto result = display::newText(layer, "You got a score of " + std::to_string(score_) + "!",
                                       w / 2, title->y + L.resultBelow, thin, L.resultSize, w - 40,
                                       display::Align::center);
        result->fill = shellColors().text();
        float by = result->y + L.buttonsBelow;
        float bw = L.buttonWidth, bh = L.buttonHeight;
        float size = L.buttonText, gap = L.buttonGap;
        game::addButton(*frame_, layer,
                        {.label = "Retry",
                         .x = w / 2 - gap,
                         .y = by,
                         .width = bw,
                         .height = bh,
                         .fontSize = size,
                         .id = "retry"},
                        [this] { retry(); });
        game::addButton(*frame_, layer,
                        {.label = "Quit",
                         .x = w / 2 + gap,
                         .y = by,
                         .width = bw,
                         .height = bh,
                         .fontSize = size,
                         .id = "quit"},
                        [this] { quit(); });
    }

    void closeOverlay(Overlay kind) {
        overlay_.reset();
        overlayLayer_->clear();
        if (kind == Overlay::pause) {
            resume_ = timer(snake::pauseResumeDelay, [this] { resumePlay(); });
        } else if (kind == Overlay::tip) {
            resume_ = timer(snake::tipResumeDelay, [this] { resumePlay(); });
        }
    }

    void resumePlay() {
        running_ = true;
        pauseButton_->isVisible = true;
        for (auto& s : segments_) s->alpha = 1;
        direction_ = pending_;
    }

    void endGame() {
        running_ = false;
        // The game-over overlay comes whatever the database does.
        stores::insertScore(score_);
        showOverlay(Overlay::gameOver);
    }

    void retry() {
        closeOverlay(Overlay::gameOver);
        score_ = 0;
        scoreText_->setText(snake::scoreLabel(0));
        stepper_ = {};
        foodsSinceTip_ = 0;
        foodPresent_ = false;
        direction_ = pending_ = Direction::down;
        pauseButton_->isVisible = true;
        buildSnake();
    }

    void quit() { openScreen(engine(), gameMenuKey, scene::Effect::slideRight, 0); }

    std::unique_ptr<Frame> frame_;
    snake::Board board_;
    display::Group* snakeLayer_ = nullptr;
    std::shared_ptr<display::Group> frameLayer_, overlayLayer_, pauseButton_;
    std::shared_ptr<display::Text> scoreText_;
    std::unique_ptr<physics::World> world_;

    std::vector<Point> cells_;
    std::vector<std::shared_ptr<display::Rect>> segments_;
    std::shared_ptr<display::Image> food_;
    Direction direction_ = Direction::down, pending_ = Direction::down;
    bool running_ = false, foodPresent_ = true;
    snake::Stepper stepper_;
    int score_ = 0, foodsSinceTip_ = 0, tipIndex_ = 1;
    std::optional<Overlay> overlay_;

    anim::FrameHandle frameListener_;
    input::ListenerHandle touch_;
    anim::TimerHandle resume_;
    native::AlertHandle tipAlert_;
    // Lets the tip's alert tell that the screen has gone.
    std::shared_ptr<int> aliveToken_ = std::make_shared<int>(0);
    std::weak_ptr<int> alive_ = aliveToken_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeGame() {
    return std::make_unique<Game>();
}

}  // namespace app::scenes
