// "home": one tile per topic, the About button in the header, and the game and Relax buttons
// at the bottom. Adding a topic to the content adds a tile.
#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The screen's sizes on one device profile: the About button in the header and the tiles'
// captions.
struct HomeLayout {
    float aboutWidth, aboutHeight, aboutInset, aboutText, captionSize;
};
const HomeLayout phoneHome{
    .aboutWidth = 64, .aboutHeight = 32, .aboutInset = 8, .aboutText = 14, .captionSize = 15};
const HomeLayout tabletHome{
    .aboutWidth = 44, .aboutHeight = 22, .aboutInset = 6, .aboutText = 10, .captionSize = 12};

class Home : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(
            *this, FrameDef{.title = "Home", .colors = shellColors(), .bottomBar = false});
        const float w = contentWidth, h = contentHeight;

        // The About button: a light face with the word on it, at the right of the header.
        auto about = display::newGroup(frame_->header());
        const HomeLayout& L = forDevice(phoneHome, tabletHome);
        float aw = L.aboutWidth, ah = L.aboutHeight;
        auto face = display::newImageRect(about.get(), "images/about.png", aw, ah);
        face->x = w - L.aboutInset - aw / 2;
        face->y = yTopSafe + headerHeight / 2;
        auto word = display::newText(about.get(), "About", face->x, face->y, roman, L.aboutText, 0,
                                     display::Align::center);
        word->fill = frame_->def().colors.text();
        frame_->addLink(about, aboutKey, 0, "about");

        const auto& topics = utilities::menuInfo();
        for (int i = 1; i <= static_cast<int>(topics.size()); ++i) {
            const content::Topic& t = topics[static_cast<size_t>(i - 1)];
            float x, y, size, captionGap;
            if (isTablet) {
                int column = i % 3 == 1 ? 1 : i % 3 == 2 ? 2 : 3;
                x = w * column / 4;
                y = yTopSafe + h * 0.3f + 150.0f * ((i - 1) / 3);
                size = 55;
                captionGap = 35;
            } else {
                x = i % 2 == 1 ? w / 4 : w * 3 / 4;
                y = yTopSafe + h * 0.2f + 120.0f * ((i - 1) / 2);
                size = 70;
                captionGap = 45;
            }
            // Icon and caption are one button: either opens the topic, and both dim while held.
            auto tile = display::newGroup(&frame_->content());
            auto icon = display::newImageRect(tile.get(), "images/home/" + t.image, size, size);
            icon->x = x;
            icon->y = y;
            auto caption = display::newText(tile.get(), t.text, x, y + captionGap, roman,
                                            L.captionSize, 0, display::Align::center);
            caption->fill = textOn(topicColors(i).foreground, frame_->def().colors.background);
            frame_->addNamedLink(tile, t.sceneName, i);
        }

        float by = h - yBotSafe - 40;
        button("Play the Game", "images/home/playgame.png", w / 2 - 68, by, gameMenuKey);
        button("Relax", "images/home/playTracks.png", w / 2 + 68, by, wellbeingMusicKey);
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // A 124 x 40 face with its icon in a circle at the left and the label, in white, in the
    // middle of the space between the circle and the face's right end (88 units). A label too
    // long for that space less a margin of 8 on each side is set smaller until it fits.
    void button(const std::string& label, const std::string& image, float x, float y,
                ScreenKey target) {
        auto g = display::newGroup(&frame_->content());
        auto face = display::newImageRect(g.get(), image, 124, 40);
        face->x = x;
        face->y = y;
        const float spaceLeft = x - 27, spaceRight = x + 61, margin = 8;
        auto text = display::newText(g.get(), label, (spaceLeft + spaceRight) / 2, y, roman, 11, 0,
                                     display::Align::center);
        while (text->size() > 8 && text->width() > spaceRight - spaceLeft - 2 * margin)
            text->setFontSize(text->size() - 0.5f);
        text->fill = {1, 1, 1, 1};
        frame_->addLink(g, target);
    }

    std::unique_ptr<Frame> frame_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeHome() {
    return std::make_unique<Home>();
}

}  // namespace app::scenes
