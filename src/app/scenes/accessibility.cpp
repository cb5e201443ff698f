// "accessibility": the person's own settings for less motion and larger reading text. Each
// change is stored at once and holds from the next screen on.
#include "app/helpers/accessibility.hpp"

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;
namespace ax = app::accessibility;

// The screen's sizes on one device profile: the column, the headings and notes, the switch,
// the row of text sizes and the sample set at the chosen size.
struct AccessLayout {
    float margin, headingSize, noteSize, gap;
    float switchWidth, switchHeight, switchTextSize;
    float sizeHeight, sizeGap, sizeTextSize;
    float sampleSize;  ///< at 100 %
};
const AccessLayout phoneAccess{.margin = 20,
                               .headingSize = 18,
                               .noteSize = 13,
                               .gap = 22,
                               .switchWidth = 64,
                               .switchHeight = 36,
                               .switchTextSize = 15,
                               .sizeHeight = 44,
                               .sizeGap = 8,
                               .sizeTextSize = 15,
                               .sampleSize = 14};
const AccessLayout tabletAccess{.margin = 24,
                                .headingSize = 13,
                                .noteSize = 10,
                                .gap = 16,
                                .switchWidth = 44,
                                .switchHeight = 26,
                                .switchTextSize = 11,
                                .sizeHeight = 30,
                                .sizeGap = 6,
                                .sizeTextSize = 11,
                                .sampleSize = 10};

class Accessibility : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "Accessibility",
                                                         .colors = shellColors(),
                                                         .whiteBackground = true,
                                                         .backTarget = homeKey,
                                                         .backIndex = 0});
        build();
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Everything below the header, built again whenever a setting changes.
    void build() {
        if (page_) page_->removeSelf();
        page_ = display::newGroup(&frame_->content());
        const AccessLayout& L = forDevice(phoneAccess, tabletAccess);
        const ax::Settings& s = ax::current();
        const ColorPair colors = frame_->def().colors;
        const Color ink = colors.text();
        const float left = L.margin, right = contentWidth - L.margin;
        const float column = right - left;
        float y = frame_->contentTop() + L.gap;

        auto text = [&](const std::string& value, const std::string& font, float size,
                        float width) {
            auto t = display::newText(page_.get(), value, left, y, font, size, width);
            t->anchorX = t->anchorY = 0;
            t->fill = ink;
            return t;
        };

        // Reduce motion: the heading on the left, its switch on the right.
        const float headingWidth = column - L.switchWidth - L.sizeGap;
        auto motion = text("Reduce motion", bold, L.headingSize, headingWidth);
        semantics::describe(*motion, {.role = semantics::Role::heading, .headingLevel = 2});
        const float middle = y + std::max(motion->height(), L.switchHeight) / 2;
        motion->y = middle - motion->height() / 2;
        auto toggle =
            choice(s.reduceMotion ? "On" : "Off", right - L.switchWidth / 2, middle, L.switchWidth,
                   L.switchHeight, L.switchTextSize, s.reduceMotion, "reduceMotion",
                   [this, on = !s.reduceMotion] { ax::setReduceMotion(engine(), on); });
        // A screen reader hears a switch with its heading's name and its state.
        if (auto* info = semantics::infoOf(*toggle)) {
            info->role = semantics::Role::toggle;
            info->name = "Reduce motion";
            info->checked = s.reduceMotion;
        }
        y = middle + std::max(motion->height(), L.switchHeight) / 2 + L.sizeGap;
        std::string note = "Screens fade in place of sliding, and pages turn without moving.";
        if (engine().tweens.motion.reducedBySystem)
            note += " This device already asks for less motion, so motion stays reduced.";
        y += text(note, thin, L.noteSize, column)->height() + L.gap * 1.5f;

        // Text size: a row of four choices, then a sample at the chosen size.
        auto sizes = text("Text size", bold, L.headingSize, column);
        semantics::describe(*sizes, {.role = semantics::Role::heading, .headingLevel = 2});
        y += sizes->height() + L.sizeGap;
        const int n = static_cast<int>(ax::textSizes.size());
        const float w = (column - L.sizeGap * static_cast<float>(n - 1)) / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            const int percent = ax::textSizes[static_cast<size_t>(i)];
            const float x = left + w / 2 + static_cast<float>(i) * (w + L.sizeGap);
            auto size =
                choice(std::to_string(percent) + " %", x, y + L.sizeHeight / 2, w, L.sizeHeight,
                       L.sizeTextSize, s.textSize == percent, "textSize" + std::to_string(percent),
                       [percent] { ax::setTextSize(percent); });
            if (auto* info = semantics::infoOf(*size)) {
                info->role = semantics::Role::tab;
                info->name = "Text size " + std::to_string(percent) + " %";
                info->selected = s.textSize == percent;
            }
        }
        y += L.sizeHeight + L.gap;
        y += text(
                 "Help topics, self-help pages, the body map, the five steps, the crisis card, "
                 "the helplines and the trust's pages are set at this size.",
                 thin, ax::reading(L.sampleSize), column)
                 ->height();
        display::markDirty();
    }

    // A framed choice: filled in the screen's colour while it is the one chosen.
    std::shared_ptr<display::Group> choice(const std::string& label, float x, float y, float w,
                                           float h, float size, bool chosen, const std::string& id,
                                           std::function<void()> pick) {
        const ColorPair colors = frame_->def().colors;
        auto g = display::newGroup(page_.get());
        auto box = display::newRect(g.get(), x, y, w, h);
        const Color dark = colors.text();
        box->fill = chosen ? dark : Color{1, 1, 1, 1};
        box->stroke = dark;
        box->strokeWidth = 1.5f;
        auto word = display::newText(g.get(), label, x, y, roman, size, 0, display::Align::center);
        word->fill = chosen ? Color{1, 1, 1, 1} : dark;
        frame_->addButton(
            g,
            [this, pick = std::move(pick)] {
                pick();
                // Built again after this press has finished with the old objects.
                timer(0, [this] { build(); });
            },
            id);
        return g;
    }

    std::unique_ptr<Frame> frame_;
    std::shared_ptr<display::Group> page_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeAccessibility() {
    return std::make_unique<Accessibility>();
}

}  // namespace app::scenes
