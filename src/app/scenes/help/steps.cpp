// "help.steps": a topic's five steps to help, one a page, swiped from one to the next with a
// row of dots, on phones and tablets alike. A step page shows the step's number on a cog, its
// title with a large bold initial, a rule and its explanation; an entry after the fifth is a
// closing page whose "Relax" button leads to the relaxation tracks.
#include <algorithm>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/helpContent.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/helpers/swipePages.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/display/Contrast.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// Entries up to this one are numbered steps; any later one is a closing page.
constexpr int numberedSteps = 5;

// The pages' sizes on one device profile.
struct StepStyle {
    float margin, top, disc, number, initial, title, text, rule, dot;
    float columnGap;  ///< between the disc and the texts' column
    float buttonWidth, buttonHeight, buttonText;
    float dotsAbove;  ///< the page dots' middle above the bottom bar
};

constexpr StepStyle phoneSteps{16, 24, 64, 28, 32, 22, 15, 2, 14, 14, 110, 36, 15, 16};
constexpr StepStyle tabletSteps{20, 20, 44, 20, 24, 17, 11, 1, 8, 12, 80, 26, 11, 10};

// The texts' sizes follow the chosen text size; the cog and its number stay as they are.
StepStyle stepStyle() {
    StepStyle s = forDevice(phoneSteps, tabletSteps);
    for (float* size : {&s.initial, &s.title, &s.text, &s.buttonText})
        *size = accessibility::reading(*size);
    return s;
}

class Steps : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        topic_ = params.getInt("sceneInfoIndex");
        const content::Topic& t = helpContent::topicOrEmpty(topic_);
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "5 STEPS to Help",
                                                         .colors = topicColors(topic_),
                                                         .backTarget = helpMenuKey,
                                                         .backIndex = topic_});
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();
        // What carries white words (the step numbers, the Relax label) is dark enough for them.
        underWhite_ = display::darkenedFor(fg_, {1, 1, 1, 1}, 4.5f);
        count_ = static_cast<int>(t.steps.size());
        if (readingPage::enlarged()) {
            buildList(t);
            return;
        }

        const float w = contentWidth, top = frame_->contentTop();
        auto area = display::newContainer(&frame_->content(), w, frame_->contentBottom() - top);
        area->anchorX = area->anchorY = 0;
        area->y = top;
        auto strip = display::newGroup(area.get());
        strip->id = "pages";
        pager_ = std::make_unique<swipePages::SwipePager>(
            swipePages::SwipePager::Def{.screen = this,
                                        .surface = frame_->background()->shared_from_this(),
                                        .strip = strip,
                                        .pages = count_ < 1 ? 1 : count_,
                                        .pageWidth = w,
                                        .onTurned = [this](int page) { drawDots(page); }});
        for (int i = 1; i <= count_; ++i) {
            auto page = display::newGroup(strip.get());
            page->x = w * static_cast<float>(i - 1);
            const content::Step& step = t.steps[static_cast<size_t>(i - 1)];
            if (i <= numberedSteps) {
                stepPage(*page, i, step);
            } else {
                closingPage(*page, step);
            }
        }
        dots_ = display::newGroup(&frame_->content());
        drawDots(1);
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Larger type: the pages stand one under another in a scrolling list, each as tall as its
    // texts, with no swiping and no dots.
    void buildList(const content::Topic& t) {
        auto list = readingPage::newScroll(*frame_);
        list->id = "stepList";
        float y = 0;
        for (int i = 1; i <= count_; ++i) {
            auto page = display::newGroup(nullptr);
            list->insert(page);
            page->y = y;
            const content::Step& step = t.steps[static_cast<size_t>(i - 1)];
            const float bottom =
                i <= numberedSteps ? stepPage(*page, i, step) : closingPage(*page, step);
            y += bottom + 8;
        }
    }

    // The cog at the page's top left; returns its centre's y.
    float disc(display::Group& page) {
        const StepStyle s = stepStyle();
        auto cog = display::newImageRect(&page, "images/help/cog.png", s.disc, s.disc);
        cog->x = s.margin + s.disc / 2;
        cog->y = s.top + s.disc / 2;
        cog->fill = underWhite_;
        return cog->y;
    }

    std::shared_ptr<display::Text> columnText(display::Group& page, const std::string& value,
                                              const std::string& font, float size, float x,
                                              float top, float wrap) {
        auto o = display::newText(&page, value, x, top, font, size, wrap);
        o->anchorX = o->anchorY = 0;
        o->fill = ink_;
        return o;
    }

    float columnLeft() const {
        const StepStyle s = stepStyle();
        return s.margin + s.disc + s.columnGap;
    }

    // Both pages return the bottom of what they placed, in the page's own units.
    float stepPage(display::Group& page, int number, const content::Step& step) {
        const StepStyle s = stepStyle();
        const float middle = disc(page);
        auto digit = display::newText(&page, std::to_string(number), s.margin + s.disc / 2, middle,
                                      bold, s.number, 0, display::Align::center);
        digit->fill = {1, 1, 1, 1};

        const float left = columnLeft(), width = contentWidth - left - s.margin;
        // The initial and the rest share one baseline, the rest starting where the initial ends.
        auto [first, rest] = helpContent::splitInitial(step.title);
        auto initial = columnText(page, first, bold, s.initial, left, s.top + 4, 0);
        float bottom = initial->y + initial->height();
        if (!rest.empty()) {
            // Larger type wraps the rest of the title under itself, beside the initial.
            const float tailLeft = left + initial->width();
            auto tail =
                columnText(page, rest, roman, s.title, tailLeft, initial->y + initial->ascent(),
                           readingPage::enlarged() ? left + width - tailLeft : 0);
            tail->y -= tail->ascent();
            bottom = std::max(bottom, tail->y + tail->height());
        }
        auto rule = display::newLine(&page, left, bottom + 4, left + width, bottom + 4);
        rule->stroke = fg_;
        rule->strokeWidth = s.rule;
        float textTop = bottom + 4 + s.rule + 10;
        float textLeft = left;
        if (readingPage::enlarged()) {
            // Larger type takes the whole width under the cog rather than the column beside it.
            textLeft = s.margin;
            textTop = std::max(textTop, s.top + s.disc + 10);
        }
        auto text = columnText(page, step.text, thin, s.text, textLeft, textTop,
                               contentWidth - textLeft - s.margin);
        return text->y + text->height();
    }

    float closingPage(display::Group& page, const content::Step& step) {
        const StepStyle s = stepStyle();
        const float middle = disc(page);
        const float noteSize = s.disc * 0.5f;
        auto note =
            display::newImageRect(&page, "images/wellbeing/noteLarge.png", noteSize, noteSize);
        note->x = s.margin + s.disc / 2;
        note->y = middle;

        const float left = columnLeft(), width = contentWidth - left - s.margin;
        auto text = columnText(page, step.text, roman, s.text, left, s.top + 4, width);

        const float bw = s.buttonWidth, bh = s.buttonHeight;
        auto button = display::newGroup(&page);
        auto face = display::newImageRect(button.get(), "images/help/musicBtn.png", bw, bh);
        face->x = left + bw / 2;
        face->y = text->y + text->height() + 16 + bh / 2;
        face->fill = underWhite_;
        const float iconSize = bh * 0.55f;
        auto icon =
            display::newImageRect(button.get(), "images/help/musicIcon.png", iconSize, iconSize);
        icon->x = left + bh / 2;
        icon->y = face->y;
        auto label = display::newText(button.get(), "Relax", left + bh + (bw - bh) / 2 - 4, face->y,
                                      roman, s.buttonText, 0, display::Align::center);
        label->fill = {1, 1, 1, 1};
        if (label->width() > bw - bh - 8) {
            // A larger word widens the button to the right.
            const float grown = bh + label->width() + 16;
            face->setSize(grown, bh);
            face->x = left + grown / 2;
            label->x = left + bh + (grown - bh) / 2 - 4;
        }
        if (pager_) pager_->passSidewaysDrags(*button);
        frame_->addLink(button, wellbeingMusicKey, topic_, "relax");
        return face->y + bh / 2;
    }

    void drawDots(int page) {
        dots_->clear();
        const StepStyle s = stepStyle();
        const float y = frame_->contentBottom() - s.dotsAbove;
        const auto xs = helpContent::stepDotPositions(count_, contentWidth, isTablet);
        for (int i = 1; i <= count_; ++i) {
            auto dot = display::newImageRect(
                dots_.get(), i == page ? "images/help/dot2.png" : "images/help/dot1.png", s.dot,
                s.dot);
            dot->x = xs[static_cast<size_t>(i - 1)];
            dot->y = y;
            dot->fill = fg_;
        }
        display::markDirty();
    }

    int topic_ = 0, count_ = 0;
    Color fg_, ink_, underWhite_;
    std::unique_ptr<Frame> frame_;
    std::unique_ptr<swipePages::SwipePager> pager_;
    std::shared_ptr<display::Group> dots_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeSteps() {
    return std::make_unique<Steps>();
}

}  // namespace app::scenes
