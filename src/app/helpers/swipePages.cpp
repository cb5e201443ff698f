/*
 * Moves a strip of side-by-side pages with the finger and settles it on one of them. A touch
 * enters through begin, which records where finger and strip started; moves shift the strip from
 * there, and the release goes to settle, which picks the page and runs the tween. Drags come from
 * the surface or are handed over by a button, while accessibility actions go through turn. The
 * flags moving_ and tracking_ keep a new drag or turn from starting during a settle.
 */
#include "app/helpers/swipePages.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace app::swipePages {

using namespace engine;

// Both comparisons are strict: with a threshold of 60, a travel of 60 stays on page 1 and 61 gives
// page 2.
int pageAfterSwipe(int page, float travel, int lastPage, float threshold) {
    if (travel > threshold && page < lastPage) return page + 1;
    if (travel < -threshold && page > 1) return page - 1;
    return page;
}

bool triedToTurn(float travel, float threshold) {
    return travel > threshold || travel < -threshold;
}

float stripOffset(int page, float pageWidth) {
    // Page 3 at a width of 320 gives -640, which brings that page to the left edge.
    return -static_cast<float>(page - 1) * pageWidth;
}

namespace {
// A finger that has gone this far sideways from a button is swiping, not pressing.
constexpr float sidewaysSlop = 8;
}  // namespace

SwipePager::SwipePager(Def def) : def_(std::move(def)) {
    def_.strip->x = stripOffset(page_, def_.pageWidth);
    input::addTouchListener(*def_.surface,
                            [this](const input::TouchEvent& e) { return onTouch(e); });
    // The pages are a slider to a screen reader; Left and Right turn them from anywhere.
    semantics::describe(
        *def_.surface,
        {.role = semantics::Role::slider,
         .name = "Page",
         .minimum = 1,
         .maximum = static_cast<double>(def_.pages),
         .perform = [this](semantics::Action a, std::string_view value) { return turn(a, value); },
         .pager = true,
         .update =
             [this](semantics::Info& info) {
                 info.current = page_;
                 info.value = std::to_string(page_) + " of " + std::to_string(def_.pages);
             }});
}

bool SwipePager::turn(semantics::Action action, std::string_view value) {
    if (moving_ || tracking_) return false;
    int to = page_;
    if (action == semantics::Action::increase) to = page_ + 1;
    if (action == semantics::Action::decrease) to = page_ - 1;
    if (action == semantics::Action::setValue) to = std::atoi(std::string(value).c_str());
    to = std::clamp(to, 1, def_.pages);
    // A step past either end is clamped back to the current page and counts as handled, without a
    // settle or a callback.
    if (to == page_) return true;
    // As a swipe would: the strip settles on the page and the screen hears of the turn.
    page_ = to;
    // Zero travel leaves page_ as just set and does not count as a try, so the tween's end stays
    // silent and onTurned is called once, below.
    settle(0);
    if (def_.onTurned) def_.onTurned(page_);
    return true;
}

void SwipePager::begin(const input::TouchEvent& e) {
    tracking_ = true;
    pressX_ = e.xStart;
    stripStart_ = def_.strip->x;
}

bool SwipePager::onTouch(const input::TouchEvent& e) {
    switch (e.phase) {
        case input::Phase::began:
            lastIgnored_ = moving_;
            if (moving_) return true;
            // The rest of the touch stays here, even over a button the finger crosses.
            def_.screen->engine().input.setFocus(def_.surface.get(), e.id);
            begin(e);
            break;
        case input::Phase::moved:
            if (!tracking_) break;
            // Measured from the press, not the previous event, and not limited at the ends; settle
            // brings an overshoot back.
            def_.strip->x = stripStart_ + (e.x - pressX_);
            display::markDirty();
            break;
        case input::Phase::ended:
        case input::Phase::cancelled:
            if (!tracking_) break;
            tracking_ = false;
            def_.screen->engine().input.setFocus(nullptr, e.id);
            // A cancelled touch passes 0, so the strip returns to the page it was on.
            settle(e.phase == input::Phase::ended ? pressX_ - e.x : 0);
            break;
    }
    return true;
}

void SwipePager::settle(float travel) {
    page_ = pageAfterSwipe(page_, travel, def_.pages, def_.threshold);
    bool turned = triedToTurn(travel, def_.threshold);
    moving_ = true;
    def_.screen->tween(def_.strip, {.time = settleTime,
                                    .x = stripOffset(page_, def_.pageWidth),
                                    .ease = anim::Ease::outQuad,
                                    .onComplete = [this, turned] {
                                        moving_ = false;
                                        if (turned && def_.onTurned) def_.onTurned(page_);
                                    }});
}

void SwipePager::passSidewaysDrags(display::Object& button) {
    input::addTouchListener(button, [this](const input::TouchEvent& e) {
        if (e.phase != input::Phase::moved || moving_ || tracking_) return false;
        float dx = std::fabs(e.x - e.xStart), dy = std::fabs(e.y - e.yStart);
        // 10 across and 12 down stays with the button; 12 across and 10 down goes to the strip.
        if (dx <= sidewaysSlop || dx < dy) return false;
        def_.screen->engine().input.takeTouch(def_.surface.get(), e.id);
        begin(e);
        // Includes the distance covered before the handover, so the strip catches up with the
        // finger at once.
        def_.strip->x = stripStart_ + (e.x - pressX_);
        display::markDirty();
        return true;
    });
}

}  // namespace app::swipePages
