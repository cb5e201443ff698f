// "help.body": how the topic's condition shows in the body. A line of explanation, the body
// silhouette with its areas marked and labelled, and two tap regions per area (its label and
// the area itself) that open that area's page.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/helpContent.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The explaining line's place and size on one device profile, below the header.
struct LineLayout {
    float left, below, size;
};
const LineLayout phoneLine{.left = 12, .below = 10, .size = 15};
const LineLayout tabletLine{.left = 16, .below = 8, .size = 11};

class Body : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        topic_ = params.getInt("sceneInfoIndex");
        const content::Topic& t = helpContent::topicOrEmpty(topic_);
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Body Map",
                                                         .colors = topicColors(topic_),
                                                         .backTarget = helpMenuKey,
                                                         .backIndex = topic_});
        auto& g = frame_->content();
        const float w = contentWidth, h = contentHeight;
        const Color fg = frame_->def().colors.foreground;

        const LineLayout& L = forDevice(phoneLine, tabletLine);
        const float left = L.left;
        // Larger type takes the whole width, so the line stays short above the pictures.
        const float lineWidth = readingPage::enlarged() ? w - 2 * left : w * 0.75f - left;
        auto line =
            display::newText(&g, helpContent::bodyLine(topic_), left, headerHeightSafe + L.below,
                             thin, accessibility::reading(L.size), lineWidth);
        line->anchorX = line->anchorY = 0;
        line->fill = frame_->def().colors.text();
        line->id = "bodyLine";

        // The map's pictures and tap regions, in a layer of their own that larger type moves
        // down under the line.
        map_ = display::newGroup(&g);
        const auto pictures = helpContent::bodyPictures(w, h);
        for (const auto& p : pictures) {
            auto image = display::newImageRect(map_.get(), p.image, p.width, p.height);
            image->x = p.x;
            image->y = p.y;
            if (p.tinted) image->fill = fg;
        }

        // The areas are numbered from the top of the body down, as the regions are.
        const auto& labels = pictures.back();
        const int areas = std::min(static_cast<int>(t.body.size()), helpContent::bodyMapAreas);
        for (int n = 1; n <= areas; ++n) {
            const auto r = helpContent::areaRegions(n, labels.x, labels.y);
            region(r.label, n, "area" + std::to_string(n) + "Label");
            region(r.body, n, "area" + std::to_string(n) + "Body");
        }
        if (readingPage::enlarged()) {
            const float below = line->y + line->height() + 8 - map_->contentBounds().yMin;
            if (below > 0) map_->y = below;
            readingPage::scrollWhenTaller(*frame_);
        }
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    void region(const helpContent::Region& r, int area, const std::string& id) {
        auto touch = display::newTouchArea(map_.get(), r.x, r.y, r.width, r.height);
        frame_->addButton(
            touch,
            [this, area] {
                scene::Params extra;
                extra.set("bodyArea", area);
                openScreen(engine(), helpBodyAreaKey, scene::Effect::slideLeft, topic_, extra);
            },
            id);
    }

    int topic_ = 0;
    std::unique_ptr<Frame> frame_;
    std::shared_ptr<display::Group> map_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeBody() {
    return std::make_unique<Body>();
}

}  // namespace app::scenes
