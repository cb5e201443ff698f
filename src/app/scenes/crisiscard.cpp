// "crisiscard": the crisis card, short pages of what to do in a crisis, leafed through by
// swiping sideways, with a row of four dots that marks the page shown.
#include <string>

#include "app/config.hpp"
#include "app/helpers/crisisPager.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

using namespace engine;
namespace pager = app::crisisPager;

// The crisis topic's fixed place in the topic table: Back returns to its helplines.
constexpr int crisisTopic = 5;

class CrisisCard : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        int index = params.getInt("sceneInfoIndex");
        if (!utilities::topic(index)) index = crisisTopic;
        const content::Topic* topic = utilities::topic(index);
        std::string title = topic ? (isTablet ? topic->pageTitleiPad : topic->pageTitle) : "";
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = title,
                                                         .colors = topicColors(index),
                                                         .whiteBackground = true,
                                                         .backTarget = "crisis",
                                                         .backIndex = crisisTopic});
        frame_->title()->setFont(thin);
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();

        strip_ = display::newGroup(&frame_->content());
        strip_->id = "cardStrip";
        const auto& card = utilities::crisisCard();
        for (size_t i = 0; i < card.size(); ++i) buildPage(card[i], static_cast<int>(i) + 1);
        buildSwipeSurface();
        drawDots();
    }

    void enter(const scene::Params&) override { Engine::current().scenes.removeHidden(); }

  private:
    // Page `number` stands one screen width right of the one before, its texts as wide as the
    // screen less a margin of 10 each side.
    void buildPage(const content::CrisisPage& page, int number) {
        const float w = contentWidth, textWidth = w - 20;
        const float centre = w / 2 + static_cast<float>(number - 1) * w;
        auto group = display::newGroup(strip_.get());

        const float headingBottom = yTopSafe + 105;
        auto heading = display::newText(group.get(), page.title, centre, headingBottom, bold,
                                        isTablet ? 12.0f : 22.0f, textWidth);
        heading->anchorY = 1;
        heading->fill = ink_;
        auto rule = display::newRect(group.get(), centre, headingBottom + 5 + 1, textWidth, 2);
        rule->fill = fg_;

        float top = headingBottom + 20;
        for (const auto& item : page.content) {
            auto text =
                display::newText(group.get(), item.text, centre, top, item.subtitle ? bold : roman,
                                 isTablet ? 10.0f : 16.0f, textWidth);
            text->anchorY = 0;
            text->fill = ink_;
            top += text->height() + 10;
        }
    }

    // Between the bars and above the pages, so that it takes every touch there. It is never
    // drawn: a veil over the white page would only make the advice paler.
    void buildSwipeSurface() {
        const float top = frame_->contentTop(), bottom = frame_->contentBottom();
        surface_ = display::newTouchArea(&frame_->content(), contentWidth / 2, (top + bottom) / 2,
                                         contentWidth, bottom - top);
        surface_->id = "cardSwipe";
        input::addTouchListener(*surface_, [this](const input::TouchEvent& e) {
            onSwipe(e);
            return true;
        });
    }

    void onSwipe(const input::TouchEvent& e) {
        // While the strip settles the card stands still: nothing arriving now starts, moves or
        // ends a swipe.
        if (busy_) return;
        auto& in = Engine::current().input;
        switch (e.phase) {
            case input::Phase::began:
                if (held_) return;
                held_ = true;
                finger_ = e.id;
                pressX_ = e.x;
                stripAtPress_ = strip_->x;
                in.setFocus(surface_.get(), e.id);
                break;
            case input::Phase::moved:
                if (!held_ || e.id != finger_) return;
                strip_->x = stripAtPress_ + (e.x - pressX_);
                display::markDirty();
                break;
            case input::Phase::ended:
            case input::Phase::cancelled: {
                if (!held_ || e.id != finger_) return;
                held_ = false;
                in.setFocus(nullptr, e.id);
                // A touch the system takes away turns no page; the strip only goes back.
                float dist = e.phase == input::Phase::ended ? pressX_ - e.x : 0;
                page_ = pager::pageAfterSwipe(page_, dist);
                busy_ = true;
                tween(strip_, {.time = pager::settleTime,
                               .x = pager::stripX(page_, contentWidth),
                               .ease = anim::Ease::outQuad,
                               .onComplete = [this] {
                                   drawDots();
                                   busy_ = false;
                               }});
                break;
            }
        }
    }

    void drawDots() {
        if (dots_) dots_->removeSelf();
        dots_ = display::newGroup(&frame_->content());
        const float size = isTablet ? 9.0f : 18.0f, gap = isTablet ? 11.0f : 22.0f;
        const float y = isTablet ? contentHeight - 38 : contentHeight - yBotSafe - 64;
        for (int p = 1; p <= pager::pages; ++p) {
            auto dot = display::newImageRect(
                dots_.get(), p == page_ ? "images/help/dot2.png" : "images/help/dot1.png", size,
                size);
            dot->x = contentWidth / 2 + (static_cast<float>(p) - (pager::pages + 1) / 2.0f) * gap;
            dot->y = y;
            if (isTablet) dot->xScale = dot->yScale = 0.7f;
            dot->fill = fg_;
            dot->id = "cardDot" + std::to_string(p);
        }
    }

    std::unique_ptr<Frame> frame_;
    // The rule and the dots take the foreground colour, texts its readable shade.
    Color fg_, ink_;
    std::shared_ptr<display::Group> strip_, dots_;
    std::shared_ptr<display::Rect> surface_;
    int page_ = 1;
    bool busy_ = false, held_ = false;
    int finger_ = 0;
    float pressX_ = 0, stripAtPress_ = 0;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCrisisCard() {
    return std::make_unique<CrisisCard>();
}

}  // namespace app::scenes
