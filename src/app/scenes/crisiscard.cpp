// "crisiscard": the crisis card, short pages of what to do in a crisis, leafed through by
// swiping sideways, with a row of four dots that marks the page shown.
#include <algorithm>
#include <string>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/helpers/swipePages.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The crisis topic's fixed place in the topic table: Back returns to its helplines.
constexpr int crisisTopic = 5;
// Four pages whatever the card holds, and a longer swipe than the help pages' to turn one.
constexpr int pages = 4;
constexpr float threshold = 100;

// The card's sizes on one device profile.
struct CardLayout {
    float headingSize, textSize, dotSize, dotGap;
    float dotsY;                                ///< the page dots' middle
    float planWidth, planHeight, planTextSize;  ///< the "My Safety Plan" button
};

CardLayout cardLayout() {
    if (isTablet)
        return {.headingSize = 12,
                .textSize = 10,
                .dotSize = 9,
                .dotGap = 11,
                .dotsY = contentHeight - 38,
                .planWidth = 83,
                .planHeight = 25,
                .planTextSize = 10};
    return {.headingSize = 22,
            .textSize = 16,
            .dotSize = 18,
            .dotGap = 22,
            .dotsY = contentHeight - yBotSafe - 64,
            .planWidth = 130,
            .planHeight = 39,
            .planTextSize = 15};
}

class CrisisCard : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        int index = params.getInt("sceneInfoIndex");
        if (!utilities::topic(index)) index = crisisTopic;
        const content::Topic* topic = utilities::topic(index);
        // The content gives tablets a title of their own.
        std::string title = topic ? (isTablet ? topic->pageTitleiPad : topic->pageTitle) : "";
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = title,
                                                         .colors = topicColors(index),
                                                         .whiteBackground = true,
                                                         .backTarget = crisisKey,
                                                         .backIndex = crisisTopic});
        frame_->title()->setFont(thin);
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();

        const auto& card = utilities::crisisCard();
        if (readingPage::enlarged()) {
            // Larger type: the pages stand one under another and scroll, with no swiping.
            auto list = readingPage::newScroll(*frame_);
            list->id = "cardList";
            float top = 0;
            for (size_t i = 0; i < card.size() && i < static_cast<size_t>(pages); ++i) {
                auto group = display::newGroup(nullptr);
                list->insert(group);
                top = stackedPage(*group, card[i], top) + 24;
            }
            stackedPlanButton(*list, top, index);
            return;
        }
        strip_ = display::newGroup(&frame_->content());
        strip_->id = "cardStrip";
        for (size_t i = 0; i < card.size(); ++i) buildPage(card[i], static_cast<int>(i) + 1);
        buildSwipeSurface();
        buildPlanButton(index);
        drawDots();
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

  private:
    // Page `number` stands one screen width right of the one before, its texts as wide as the
    // screen less a margin of 10 each side.
    void buildPage(const content::CrisisPage& page, int number) {
        const float w = contentWidth, textWidth = w - 20;
        const float centre = w / 2 + static_cast<float>(number - 1) * w;
        auto group = display::newGroup(strip_.get());

        const float headingBottom = yTopSafe + 105;
        auto heading = display::newText(group.get(), page.title, centre, headingBottom, bold,
                                        cardLayout().headingSize, textWidth);
        heading->anchorY = 1;
        heading->fill = ink_;
        auto rule = display::newRect(group.get(), centre, headingBottom + 5 + 1, textWidth, 2);
        rule->fill = fg_;

        float top = headingBottom + 20;
        for (const auto& item : page.content) {
            auto text =
                display::newText(group.get(), item.text, centre, top, item.subtitle ? bold : roman,
                                 cardLayout().textSize, textWidth);
            text->anchorY = 0;
            text->fill = ink_;
            top += text->height() + 10;
        }
        if (number == pages) lastPageBottom_ = top;
    }

    // The way on to the person's own safety plan, on the last page only. It lies above the
    // swipe surface so that it takes a tap, and hands a sideways drag on to the pages.
    void buildPlanButton(int index) {
        const CardLayout L = cardLayout();
        const float w = L.planWidth, h = L.planHeight;
        // A card without a last page of its own shows the button at the top of the empty one.
        if (lastPageBottom_ == 0) lastPageBottom_ = frame_->contentTop() + 20;
        const float y = std::min(lastPageBottom_ + 20 + h / 2, L.dotsY - L.dotSize - h / 2 - 8);
        plan_ = newFilledButton(&frame_->content(), "My Safety Plan", contentWidth / 2, y, w, h,
                                fg_, L.planTextSize);
        pager_->passSidewaysDrags(*plan_);
        frame_->addLink(plan_, safetyPlanKey, index, "safetyPlan");
    }

    // A page in the scrolling list, its heading from `top` down; returns the bottom of its
    // last text.
    float stackedPage(display::Group& group, const content::CrisisPage& page, float top) {
        const float w = contentWidth, textWidth = w - 20;
        const CardLayout L = cardLayout();
        auto heading = display::newText(&group, page.title, w / 2, top + 16, bold,
                                        accessibility::reading(L.headingSize), textWidth);
        heading->anchorY = 0;
        heading->fill = ink_;
        const float ruleY = heading->y + heading->height() + 6;
        auto rule = display::newRect(&group, w / 2, ruleY, textWidth, 2);
        rule->fill = fg_;
        float y = ruleY + 14;
        for (const auto& item : page.content) {
            auto text = display::newText(&group, item.text, w / 2, y, item.subtitle ? bold : roman,
                                         accessibility::reading(L.textSize), textWidth);
            text->anchorY = 0;
            text->fill = ink_;
            y += text->height() + 10;
        }
        return y;
    }

    // The way on to the person's own plan under the stacked pages, in the button's usual shape
    // or larger round a larger word.
    void stackedPlanButton(widget::ScrollView& list, float top, int index) {
        const CardLayout L = cardLayout();
        auto button = display::newGroup(nullptr);
        list.insert(button);
        auto word =
            display::newText(button.get(), "My Safety Plan", contentWidth / 2, 0, roman,
                             accessibility::reading(L.planTextSize), 0, display::Align::center);
        word->fill = {1, 1, 1, 1};
        const float w = std::max(L.planWidth, word->width() + 24);
        const float h = std::max(L.planHeight, word->height() + 12);
        word->y = top + h / 2;
        auto face = display::newImageRect(nullptr, "images/snake/btnLarge.png", w, h);
        button->insertAt(0, face);
        face->x = contentWidth / 2;
        face->y = word->y;
        face->fill = fg_;
        frame_->addLink(button, safetyPlanKey, index, "safetyPlan");
    }

    // Between the bars and above the pages, so that it takes every touch there. It is never
    // drawn: a veil over the white page would only make the advice paler.
    void buildSwipeSurface() {
        const float top = frame_->contentTop(), bottom = frame_->contentBottom();
        auto surface = display::newTouchArea(&frame_->content(), contentWidth / 2,
                                             (top + bottom) / 2, contentWidth, bottom - top);
        surface->id = "cardSwipe";
        pager_ = std::make_unique<swipePages::SwipePager>(
            swipePages::SwipePager::Def{.screen = this,
                                        .surface = surface,
                                        .strip = strip_,
                                        .pages = pages,
                                        .pageWidth = contentWidth,
                                        .threshold = threshold,
                                        .onTurned = [this](int) { drawDots(); }});
    }

    void drawDots() {
        if (dots_) dots_->removeSelf();
        dots_ = display::newGroup(&frame_->content());
        const CardLayout L = cardLayout();
        const float size = L.dotSize, gap = L.dotGap;
        const float y = L.dotsY;
        const int current = pager_ ? pager_->page() : 1;
        if (plan_) plan_->isVisible = current == pages;
        for (int p = 1; p <= pages; ++p) {
            auto dot = display::newImageRect(
                dots_.get(), p == current ? "images/help/dot2.png" : "images/help/dot1.png", size,
                size);
            dot->x = contentWidth / 2 + (static_cast<float>(p) - (pages + 1) / 2.0f) * gap;
            dot->y = y;
            if (isTablet) dot->xScale = dot->yScale = 0.7f;
            dot->fill = fg_;
            dot->id = "cardDot" + std::to_string(p);
        }
    }

    std::unique_ptr<Frame> frame_;
    // The rule and the dots take the foreground colour, texts its readable shade.
    Color fg_, ink_;
    std::shared_ptr<display::Group> strip_, dots_, plan_;
    float lastPageBottom_ = 0;  ///< below the last page's texts
    std::unique_ptr<swipePages::SwipePager> pager_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCrisisCard() {
    return std::make_unique<CrisisCard>();
}

}  // namespace app::scenes
