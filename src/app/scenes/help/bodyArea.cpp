// "help.bodyArea": one area of the body map. The area's picture, its name as the heading, and
// its parts, each a bold line with its text under it; tablets set them smaller.
#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/helpContent.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The type sizes on one device profile.
struct AreaType {
    float text, heading;
};
const AreaType phoneType{.text = 13, .heading = 22}, tabletType{.text = 10, .heading = 15};

class BodyArea : public scene::Scene {
  public:
    // The frame is built before the area is looked up, since show() draws into its content and
    // takes its colours from it.
    void create(const scene::Params& params) override {
        const int topic = params.getInt("sceneInfoIndex");
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Body Map",
                                                         .colors = topicColors(topic),
                                                         .backTarget = helpBodyKey,
                                                         .backIndex = topic});
        const auto& body = helpContent::topicOrEmpty(topic).body;
        const int n = params.getInt("bodyArea");
        // bodyArea counts from 1, so 3 picks body[2]. A number below 1 or past the topic's last
        // area leaves the page with its frame and nothing else.
        if (n < 1 || n > static_cast<int>(body.size())) return;
        show(body[static_cast<size_t>(n - 1)]);
        // Comes after show(), when the texts have their final places and heights.
        readingPage::scrollWhenTaller(*frame_);
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Places the picture and heading where placeBodyArea puts them, then stacks the parts
    // downwards, with `next` holding the bottom of the last text placed.
    void show(const content::BodyArea& area) {
        auto& g = frame_->content();
        const Color fg = frame_->def().colors.foreground;
        const Color ink = frame_->def().colors.text();
        // The picture's "bottom bar" edge is where this screen's bar really begins.
        const content::Metrics metrics{contentWidth, contentHeight, headerHeightSafe,
                                       contentHeight - frame_->contentBottom()};
        const content::BodyAreaPlace place = content::placeBodyArea(area, metrics);

        auto picture = display::newImageRect(&g, area.image, area.wh.width * place.scale,
                                             area.wh.height * place.scale);
        // Anchored at its top left corner, so imageLeft and imageTop are edges, not the picture's
        // middle.
        picture->anchorX = picture->anchorY = 0;
        picture->x = place.imageLeft;
        picture->y = place.imageTop;
        picture->fill = fg;

        // The text column runs from tagX to 14 units short of the right edge: a tagX of 120 on a
        // content width of 320 would leave 186.
        const float width = contentWidth - place.tagX - 14;
        AreaType type = forDevice(phoneType, tabletType);
        type.text = accessibility::reading(type.text);
        type.heading = accessibility::reading(type.heading);
        const float size = type.text;
        // Texts hang from their top left corner, so y plus height() is the bottom edge that the
        // stacking below relies on.
        auto text = [&](const std::string& value, const std::string& font, float fontSize,
                        float top) {
            auto o = display::newText(&g, value, place.tagX, top, font, fontSize, width);
            o->anchorX = o->anchorY = 0;
            o->fill = ink;
            return o;
        };
        auto heading = text(area.tag, bold, type.heading, place.tagY);
        heading->id = "areaHeading";

        float next = heading->y + heading->height();
        bool first = true;
        for (const content::BodyPart& part : area.text) {
            // Each part after the first stands 11 units clear of the one above.
            const float boldTop = first ? next : next + 11;
            auto line = text(part.bold, bold, size, boldTop);
            next = line->y + line->height();
            const std::string& words =
                isTablet && !part.textiPad.empty() ? part.textiPad : part.text;
            if (!words.empty()) {
                // Normally one unit under the bold line. The tablet's place counts from that
                // line's top instead: a boldTop of 140 gives 166, whatever the line's height.
                float top = next + 1;
                // The tablet's fixed places hold only at the usual size.
                if (isTablet && !readingPage::enlarged())
                    top = part.bold.empty() ? heading->y + 20 : boldTop + 26;
                auto body = text(words, thin, size, top);
                // A part without words skips this, so the next part follows its bold line.
                next = body->y + body->height();
            }
            first = false;
        }
    }

    std::unique_ptr<Frame> frame_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeBodyArea() {
    return std::make_unique<BodyArea>();
}

}  // namespace app::scenes
