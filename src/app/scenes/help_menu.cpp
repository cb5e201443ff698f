// "help_menu": the hub of one help topic. Four tiles in the topic's colours open its advice,
// its body map, its five steps and the mood diary, each told which topic it is for.
#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/helpContent.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// A tile's sizes on one device profile: its cog, its icon and its label.
struct TileLayout {
    float disc, icon, labelSize;
};
const TileLayout phoneTile{.disc = 90, .icon = 44, .labelSize = 16};
const TileLayout tabletTile{.disc = 56, .icon = 27, .labelSize = 10};

class HelpMenu : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        topic_ = params.getInt("sceneInfoIndex");
        const content::Topic& t = helpContent::topicOrEmpty(topic_);
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Help with " + t.pageTitle,
                                                         .colors = topicColors(topic_),
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        const float w = contentWidth, h = contentHeight;
        tile(w * 0.27f, h * 0.3f, "images/help/i.png", "Advice on\n" + t.pageTitle, helpSelfHelpKey,
             "advice");
        tile(w * 0.73f, h * 0.3f, "images/help/man.png", "Body Map", helpBodyKey, "bodyMap");
        tile(w * 0.27f, h * 0.6f, "images/help/life.png", "5 Steps\nto Help", helpStepsKey,
             "steps");
        tile(w * 0.73f, h * 0.6f, "images/help/face.png", "My Wellbeing", wellbeingKey,
             "wellbeing");
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // A tinted cog with its white icon, which is the button, and the label centred under it.
    void tile(float x, float y, const std::string& icon, const std::string& label, ScreenKey target,
              const std::string& id) {
        const Color fg = frame_->def().colors.foreground;
        const TileLayout& L = forDevice(phoneTile, tabletTile);
        const float disc = L.disc, iconSize = L.icon;
        auto button = display::newGroup(&frame_->content());
        auto cog = display::newImageRect(button.get(), "images/help/cog.png", disc, disc);
        cog->x = x;
        cog->y = y;
        cog->fill = fg;
        auto mark = display::newImageRect(button.get(), icon, iconSize, iconSize);
        mark->x = x;
        mark->y = y;
        frame_->addLink(button, target, topic_, id);

        auto text = display::newText(&frame_->content(), label, x, y + disc / 2 + 6, roman,
                                     L.labelSize, 0, display::Align::center);
        text->anchorY = 0;
        semantics::label(*button, label);
        text->fill = frame_->def().colors.text();
    }

    int topic_ = 0;
    std::unique_ptr<Frame> frame_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeHelpMenu() {
    return std::make_unique<HelpMenu>();
}

}  // namespace app::scenes
