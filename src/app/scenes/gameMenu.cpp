// "gameMenu": the way into the snake game. It starts a game, opens the high scores, explains
// the game in a panel over the screen, or goes home.
#include <memory>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/gameLook.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

class GameMenu : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(
            *this,
            FrameDef{
                .title = "Snake", .colors = shellColors(), .backTarget = homeKey, .backIndex = 0});
        const float w = contentWidth, h = contentHeight;
        float y = h * (isTablet ? 0.32f : 0.24f);
        const float gap = isTablet ? 48.0f : 64.0f;
        auto button = [&](const char* label, const char* id, std::function<void()> action) {
            game::addButton(*frame_, &frame_->content(),
                            {.label = label,
                             .x = w / 2,
                             .y = y,
                             .width = isTablet ? 100.0f : 154.0f,
                             .height = isTablet ? 30.0f : 46.0f,
                             .fontSize = isTablet ? 12.0f : 16.0f,
                             .image = "images/snake/btnLarge.png",
                             .id = id},
                            std::move(action));
            y += gap;
        };
        button("New Game", "new", [] { openScreen(gameKey, scene::Effect::slideLeft); });
        button("High Score", "high", [] { openScreen(gameScoreKey, scene::Effect::slideLeft); });
        button("How to Play", "how", [this] { showHowTo(); });
        button("Quit", "quit", [] { openScreen(homeKey, scene::Effect::slideRight, 0); });
    }

    void enter(const scene::Params&) override { Engine::current().scenes.removeHidden(); }

  private:
    // Covers everything under the header, Back included, and takes every touch on it; the
    // header and its menu button stay usable.
    void showHowTo() {
        if (panel_) return;
        const float w = contentWidth, h = contentHeight;
        panel_ = display::newGroup(&view());
        float top = headerHeightSafe;
        newShield(panel_.get(), w / 2, (top + h) / 2, w, h - top, shellColors().background);

        auto heading = display::newText(panel_.get(), "How to play", 20,
                                        yTopSafe + h * (isTablet ? 0.32f : 0.2f), roman,
                                        isTablet ? 12.0f : 20.0f);
        heading->anchorX = 0;
        heading->fill = shellColors().text();
        auto text = display::newText(
            panel_.get(),
            "Guide the snake around the screen, eating the food that pops up, in order to grow. "
            "Hitting the side or running into yourself ends the game. Health and wellbeing "
            "tips will come up along the way.",
            20, heading->y + (isTablet ? 22.0f : 30.0f), thin, isTablet ? 10.0f : 16.0f, w - 40);
        text->anchorX = 0;
        text->anchorY = 0;
        text->fill = shellColors().text();

        float bw = isTablet ? 55.0f : 84.0f, bh = isTablet ? 22.0f : 34.0f;
        game::addButton(*frame_, panel_.get(),
                        {.label = "OK",
                         .x = w / 2,
                         .y = text->contentBounds().yMax + 50,
                         .width = bw,
                         .height = bh,
                         .fontSize = isTablet ? 10.0f : 14.0f,
                         .id = "close"},
                        [this] { closeHowTo(); });
    }

    void closeHowTo() {
        if (panel_) panel_->removeSelf();
        panel_.reset();
    }

    std::unique_ptr<Frame> frame_;
    std::shared_ptr<display::Group> panel_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeGameMenu() {
    return std::make_unique<GameMenu>();
}

}  // namespace app::scenes
