#pragma once
// Pages side by side one screen width apart that the user swipes between: the advice pages and
// the five steps. The rule that picks the page is a plain function; `SwipePager` wires it to a
// screen (the finger moves the strip, a release settles it over 200 ms, touches are ignored
// while it settles). Event thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/Engine.hpp"
#include "engine/semantics/Describe.hpp"

namespace app::swipePages {

/// How long the strip takes to settle on a page, ms.
inline constexpr double settleTime = 200;
/// A release turns a page when the finger travelled more than this, content units.
inline constexpr float pageThreshold = 60;

/// The page after a release `travel` units left of the press (press x - release x): the next
/// page beyond +threshold, the previous below -threshold, never past 1 or `lastPage`.
int pageAfterSwipe(int page, float travel, int lastPage, float threshold = pageThreshold);
/// Whether a release of `travel` tried to turn the page (at an end it stays, but counts).
bool triedToTurn(float travel, float threshold = pageThreshold);
/// The strip's x that shows `page` (1-based) for pages `pageWidth` apart.
float stripOffset(int page, float pageWidth);

/// One strip of pages on a screen. The touch surface (the screen's background) takes every
/// touch that no button took, texts included; a link's tap still reaches the link.
class SwipePager {
  public:
    struct Def {
        engine::scene::Scene* screen = nullptr;
        /// Takes the touches; lies behind everything on the screen.
        engine::display::ObjectPtr surface;
        /// Moves sideways; page n lies at (n - 1) × pageWidth inside it.
        std::shared_ptr<engine::display::Group> strip;
        int pages = 1;
        float pageWidth = 320;
        float threshold = pageThreshold;
        /// After a settle that tried to turn the page, with the page now shown.
        std::function<void(int page)> onTurned;
    };
    explicit SwipePager(Def def);
    SwipePager(const SwipePager&) = delete;
    SwipePager& operator=(const SwipePager&) = delete;

    int page() const { return page_; }
    int pages() const { return def_.pages; }
    /// True while the strip settles.
    bool isMoving() const { return moving_; }
    /// True when the last touch began while the strip settled (and was ignored), so a tap it
    /// ends in must be ignored too.
    bool lastTouchIgnored() const { return lastIgnored_; }

    /// Lets a button on a page hand a sideways drag to the strip: the button's press is
    /// cancelled and the strip follows the finger from where it went down. Call before the
    /// button's own press handling is added.
    void passSidewaysDrags(engine::display::Object& button);

  private:
    bool onTouch(const engine::input::TouchEvent& e);
    /// A screen reader's or the arrow keys' turn: a page on or back, or to a page by number.
    bool turn(engine::semantics::Action action, std::string_view value);
    void begin(const engine::input::TouchEvent& e);
    void settle(float travel);

    Def def_;
    int page_ = 1;
    bool moving_ = false, tracking_ = false, lastIgnored_ = false;
    float pressX_ = 0, stripStart_ = 0;
};

}  // namespace app::swipePages
