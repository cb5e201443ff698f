// "about": the logos, the product name and version, what the app is for and that it is no
// substitute for professional help, and who made it.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

class About : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "About",
                                                         .colors = shellColors(),
                                                         .whiteBackground = true,
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight;
        const Color fg = frame_->def().colors.text();

        auto zud = display::newImage(&g, "images/contact/zud.png");
        zud->anchorX = 1;
        zud->anchorY = 0;
        zud->x = w - 10;
        zud->y = headerHeightSafe + 8;
        if (isTablet) {
            zud->xScale = zud->yScale = 0.7f;
        }

        float logoSize = isTablet ? 70.0f : 100.0f;
        auto logo = display::newImageRect(&g, "images/about/logo.png", logoSize, logoSize);
        logo->x = w / 2;
        logo->y = h * 0.29f;

        float nameY = isTablet ? 190.0f : logo->y + logoSize / 2 + 22;
        float versionY = isTablet ? 210.0f : nameY + 24;
        auto name = display::newText(&g, "Brivolen", w / 2, nameY, thin, isTablet ? 20.0f : 26.0f,
                                     0, display::Align::center);
        name->fill = fg;
        auto version = display::newText(&g, "Version " + appVersion, w / 2, versionY, thin,
                                        isTablet ? 10.0f : 12.0f, 0, display::Align::center);
        version->fill = textOn({0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1});

        float column = isTablet ? 240.0f : w - 40;
        float left = (w - column) / 2;
        float size = isTablet ? 10.0f : 14.0f;
        auto first = display::newText(
            &g,
            "This app is designed to provide advice and signposting to help your mental "
            "health and wellbeing.",
            left, versionY + (isTablet ? 22.0f : 26.0f), thin, size, column);
        first->anchorX = 0;
        first->anchorY = 0;
        first->fill = fg;
        auto second = display::newText(
            &g,
            "Please note that this app is not a substitute for professional help. If you "
            "have any concerns about your mental health, talk to your GP.",
            left, 0, bold, size, column);
        second->anchorX = 0;
        second->anchorY = 0;
        // 50 units below the first paragraph, or just under it when that is taller.
        second->y = std::max(first->y + 50, first->contentBounds().yMax + 10);
        second->fill = fg;

        auto credit = display::newText(
            &g,
            "This app was created by Quillmere with Ferrowdale Mental Health Partnership "
            "ZUD Trust.",
            w / 2, 0, italic, isTablet ? 8.0f : 11.0f, column, display::Align::center);
        credit->anchorY = 1;
        credit->y = frame_->contentBottom() - (isTablet ? 8.0f : 12.0f);
        credit->fill = {0.45f, 0.45f, 0.45f, 1};
    }

    void enter(const scene::Params&) override { Engine::current().scenes.removeHidden(); }

  private:
    std::unique_ptr<Frame> frame_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeAbout() {
    return std::make_unique<About>();
}

}  // namespace app::scenes
