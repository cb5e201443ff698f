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

// The menu's sizes on one device profile.
struct GameMenuLayout {
    // The gap runs from one button's middle to the next, so it has to exceed buttonHeight or
    // neighbouring buttons overlap.
    float firstShare, gap;  ///< the first button's place, as a share of the screen's height
    float buttonWidth, buttonHeight, buttonText;
    /// The how-to panel: its heading's place below the top inset as a share of the height.
    float headingShare, headingSize, textBelow, textSize;
    float okWidth, okHeight, okText;
};

// The fourth button stands three gaps, 192 units, below the first. With buttons 46 high, a gap of
// 64 leaves 18 units clear between them.
const GameMenuLayout phoneMenu{.firstShare = 0.24f,
                               .gap = 64,
                               .buttonWidth = 154,
                               .buttonHeight = 46,
                               .buttonText = 16,
                               .headingShare = 0.2f,
                               .headingSize = 20,
                               .textBelow = 30,
                               .textSize = 16,
                               .okWidth = 84,
                               .okHeight = 34,
                               .okText = 14};
// The tablet's shorter buttons keep the same 18 clear units: 48 less 30.
const GameMenuLayout tabletMenu{.firstShare = 0.32f,
                                .gap = 48,
                                .buttonWidth = 100,
                                .buttonHeight = 30,
                                .buttonText = 12,
                                .headingShare = 0.32f,
                                .headingSize = 12,
                                .textBelow = 22,
                                .textSize = 10,
                                .okWidth = 55,
                                .okHeight = 22,
                                .okText = 10};

class GameMenu : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(
            *this,
            FrameDef{
                .title = "Snake", .colors = shellColors(), .backTarget = homeKey, .backIndex = 0});
        const float w = contentWidth, h = contentHeight;
        const GameMenuLayout& L = forDevice(phoneMenu, tabletMenu);
        float y = h * L.firstShare;
        const float gap = L.gap;
        // Captures the locals y, L, w and gap by reference, so it may only be called while create
        // runs. The actions outlive create and therefore capture just `this`.
        auto button = [&](const char* label, const char* id, std::function<void()> action) {
            game::addButton(*frame_, &frame_->content(),
                            {.label = label,
                             .x = w / 2,
                             .y = y,
                             .width = L.buttonWidth,
                             .height = L.buttonHeight,
                             .fontSize = L.buttonText,
                             .image = "images/snake/btnLarge.png",
                             .id = id},
                            std::move(action));
            // Moves the place on for the next call, so the order of the calls is the order down
            // the screen. On a phone screen 480 high the buttons land at 115.2, 179.2, 243.2 and
            // 307.2.
            y += gap;
        };
        button("New Game", "new",
               [this] { openScreen(engine(), gameKey, scene::Effect::slideLeft); });
        button("High Score", "high",
               [this] { openScreen(engine(), gameScoreKey, scene::Effect::slideLeft); });
        button("How to Play", "how", [this] { showHowTo(); });
        button("Quit", "quit",
               [this] { openScreen(engine(), homeKey, scene::Effect::slideRight, 0); });
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Covers everything under the header, Back included, and takes every touch on it; the
    // header and its menu button stay usable.
    void showHowTo() {
        // A second panel would overwrite the one handle closeHowTo has, and the first would stay
        // on the screen.
        if (panel_) return;
        const float w = contentWidth, h = contentHeight;
        const GameMenuLayout& L = forDevice(phoneMenu, tabletMenu);
        // Hung on the view, not on the frame's content, because the frame draws its bars above its
        // content and Back would show through.
        panel_ = display::newGroup(&view());
        float top = headerHeightSafe;
        // Goes in first so that the heading, text and OK lie above it. With top at 60 and a height
        // of 480, the middle is 270 and the size 420, which spans exactly 60 to 480.
        newShield(engine(), panel_.get(), w / 2, (top + h) / 2, w, h - top,
                  shellColors().background);

        auto heading = display::newText(panel_.get(), "How to play", 20,
                                        yTopSafe + h * L.headingShare, roman, L.headingSize);
        heading->anchorX = 0;
        heading->fill = shellColors().text();
        auto text = display::newText(
            panel_.get(),
            "Guide the snake around the screen, eating the food that pops up, in order to grow. "
            "Hitting the side or running into yourself ends the game. Health and wellbeing "
            "tips will come up along the way.",
            20, heading->y + L.textBelow, thin, L.textSize, w - 40);
        // Anchored by its top left corner, the text starts at the heading's margin of 20 and grows
        // downwards however many lines it wraps to. The wrap width of w - 40 leaves the same
        // margin on the right.
        text->anchorX = 0;
        text->anchorY = 0;
        text->fill = shellColors().text();

        float bw = L.okWidth, bh = L.okHeight;
        // Placed from the measured bottom of the wrapped text, so the text must already have its
        // anchors and size. The 50 runs to the button's middle: on a phone, 34 high, that leaves
        // 33 units clear.
        game::addButton(*frame_, panel_.get(),
                        {.label = "OK",
                         .x = w / 2,
                         .y = text->contentBounds().yMax + 50,
                         .width = bw,
                         .height = bh,
                         .fontSize = L.okText,
                         .id = "close"},
                        [this] { closeHowTo(); });
    }

    // Removing the group takes the shield, text and OK with it. The reset is what lets showHowTo
    // open the panel again.
    void closeHowTo() {
        if (panel_) panel_->removeSelf();
        panel_.reset();
    }

    std::unique_ptr<Frame> frame_;
    // Set only while the how-to panel is open; showHowTo tests it.
    std::shared_ptr<display::Group> panel_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeGameMenu() {
    return std::make_unique<GameMenu>();
}

}  // namespace app::scenes
