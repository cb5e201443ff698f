// "about": the logos, the product name and version, what the app is for and that it is no
// substitute for professional help, and who made it.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The screen's sizes on one device profile. The phone sets the name under the logo; the
// tablet's smaller type stands at fixed places.
struct AboutLayout {
    float zudScale, logoSize, nameY, versionY, nameSize, versionSize;
    float column, textSize, firstBelow;  ///< the paragraphs, below the version
    float creditSize, creditAbove;       ///< the credit line, above the bottom bar
    float privacyBelow;                  ///< the Privacy link, below the paragraphs
};

AboutLayout aboutLayout() {
    if (isTablet)
        return {.zudScale = 0.7f,
                .logoSize = 70,
                .nameY = 190,
                .versionY = 210,
                .nameSize = 20,
                .versionSize = 10,
                .column = 240,
                .textSize = 10,
                .firstBelow = 22,
                .creditSize = 8,
                .creditAbove = 8,
                .privacyBelow = 14};
    const float logoSize = 100, nameY = contentHeight * 0.29f + logoSize / 2 + 22;
    return {.zudScale = 1,
            .logoSize = logoSize,
            .nameY = nameY,
            .versionY = nameY + 24,
            .nameSize = 26,
            .versionSize = 12,
            .column = contentWidth - 40,
            .textSize = 14,
            .firstBelow = 26,
            .creditSize = 11,
            .creditAbove = 12,
            .privacyBelow = 24};
}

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
        const AboutLayout L = aboutLayout();
        using accessibility::reading;

        auto zud = display::newImage(&g, "images/contact/zud.png");
        zud->anchorX = 1;
        zud->anchorY = 0;
        zud->x = w - 10;
        zud->y = headerHeightSafe + 8;
        if (L.zudScale != 1) zud->xScale = zud->yScale = L.zudScale;

        float logoSize = L.logoSize;
        auto logo = display::newImageRect(&g, "images/about/logo.png", logoSize, logoSize);
        logo->x = w / 2;
        logo->y = h * 0.29f;

        float nameY = L.nameY;
        float versionY = L.versionY;
        auto name = display::newText(&g, "Brivolen", w / 2, nameY, thin, reading(L.nameSize), 0,
                                     display::Align::center);
        name->fill = fg;
        // Larger type pushes the version and the paragraphs down under the name.
        if (readingPage::enlarged())
            versionY = name->contentBounds().yMax + 4 + reading(L.versionSize) / 2;
        auto version = display::newText(&g, "Version " + appVersion, w / 2, versionY, thin,
                                        reading(L.versionSize), 0, display::Align::center);
        version->fill = textOn({0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1});

        float column = L.column;
        float left = (w - column) / 2;
        float size = reading(L.textSize);
        const float firstTop = readingPage::enlarged()
                                   ? version->contentBounds().yMax + L.firstBelow / 2
                                   : versionY + L.firstBelow;
        auto first = display::newText(
            &g,
            "This app is designed to provide advice and signposting to help your mental "
            "health and wellbeing.",
            left, firstTop, thin, size, column);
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

        // The way to the passcode lock, under what the app is for.
        auto privacy = display::newText(&g, "Privacy and passcode lock", w / 2, 0, roman,
                                        reading(L.textSize), column, display::Align::center);
        privacy->anchorY = 0;
        privacy->y = second->contentBounds().yMax + L.privacyBelow;
        privacy->fill = fg;
        frame_->addLink(privacy, privacyKey, 0, "privacy");

        auto credit = display::newText(
            &g,
            "This app was created by Quillmere with Ferrowdale Mental Health Partnership "
            "ZUD Trust.",
            w / 2, 0, italic, reading(L.creditSize), column, display::Align::center);
        credit->anchorY = 1;
        // Above the bottom bar, or under the paragraphs when larger type has brought them down.
        credit->y = std::max(frame_->contentBottom() - L.creditAbove,
                             privacy->contentBounds().yMax + 16 + credit->height());
        credit->fill = {0.45f, 0.45f, 0.45f, 1};
        readingPage::scrollWhenTaller(*frame_);
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    std::unique_ptr<Frame> frame_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeAbout() {
    return std::make_unique<About>();
}

}  // namespace app::scenes
