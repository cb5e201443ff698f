/*
 * Turns two scroll views, built alike by build, into an hour and minute picker. Touches reach
 * onScroll, which has the wheel coast to a stop before snap picks the nearest row; taps and
 * screen-reader actions name their row and glide there directly. Each path ends in setCurrent,
 * which records the row time() reads, so the time changes as a glide starts, not when it ends.
 * Both wheels share ready_, so a tap on either one holds off both. The callbacks keep this and
 * references to the two Wheel members, so the destructor ends them first.
 */
#include "app/scenes/TimeWheels.hpp"

#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/calendarModel.hpp"
#include "engine/semantics/Describe.hpp"

namespace app::scenes {

using namespace engine;

namespace {

constexpr float wheelWidth = 70, wheelHeight = 118;
// Rows stand 20 units apart, so touch areas 19 high leave a gap of 1 and do not overlap.
constexpr float rowTouchHeight = 19, labelSize = 10;
// The pause after a tap is as long as the glide, so touch ends count again about when the wheel
// arrives.
constexpr double glideMs = 200, readyAfterOpenMs = 500, tapPauseMs = 200, limitSnapMs = 200;
const Color white{1, 1, 1, 1};
const Color black{0, 0, 0, 1};
const Color guideGrey{0.9f, 0.9f, 0.9f, 1};
// The other rows' grey, darkened where the wheel's white needs it for a readable label.
const Color otherRows = textOn({0.6f, 0.6f, 0.6f, 1}, white);

}  // namespace

int nearestWheelRow(float offset, int rows) {
    // The content height at the wheel's middle, in rows past row 1.
    float t = (wheelHeight / 2 - offset - wheelRowCentre(1)) / 20.0f;
    // Rounds halves down, so a tie goes to the lower row: at offset -47, t is 2.5 and the result
    // row 3; at -48, t is 2.55 and the result row 4.
    int row = static_cast<int>(std::ceil(t - 0.5f)) + 1;
    // An offset past either end gives the first or last row; the inner max keeps the clamp's
    // bounds in order when rows is 0.
    return std::clamp(row, 1, std::max(rows, 1));
}

float wheelRestOffset(int row) {
    // Works out as 1 - 20 * (row - 1): row 1 rests at 1, row 10 at -179.
    return wheelHeight / 2 - 2 - wheelRowCentre(row);
}

TimeWheels::TimeWheels(scene::Scene& screen, display::Group& parent, display::Bounds box, int hour,
                       int minute)
    : screen_(screen) {
    float middle = (box.xMin + box.xMax) / 2;
    float top = box.yMin;
    // Rows count from 1 but times from 0, so hour 0 is row 1 and hour 23 row 24. The label
    // positions put the hour's digits 15 units left of the seam between the wheels and the
    // minute's 15 units right of it.
    build(hours_, parent, middle - wheelWidth, top, 24, hour + 1, wheelWidth - 15, "hourWheel");
    build(minutes_, parent, middle, top, 60, minute + 1, 15, "minuteWheel");
    for (float dy : {-10.0f, 10.0f}) {
        float y = top + wheelHeight / 2 + dy;
        auto line = display::newLine(&parent, middle - wheelWidth, y, middle + wheelWidth, y);
        line->stroke = guideGrey;
        line->strokeWidth = 1;
        guides_.push_back(line);
    }
    readyTimer_ = screen_.timer(readyAfterOpenMs, [this] { ready_ = true; });
}

TimeWheels::~TimeWheels() {
    // Delayed steps still pending end here, so none reaches a removed wheel.
    readyTimer_.cancel();
    for (Wheel* w : {&hours_, &minutes_}) {
        // These callbacks use the wheel and this, so they go before the view is taken off the
        // screen; the listener is cleared because the view is shared and may live on elsewhere.
        w->watch.remove();
        w->limitSnap.cancel();
        if (w->view) {
            w->view->setListener({});
            w->view->removeSelf();
        }
    }
    for (auto& line : guides_) line->removeSelf();
}

void TimeWheels::build(Wheel& wheel, display::Group& parent, float left, float top, int rows,
                       int start, float labelX, const char* id) {
    wheel.view = widget::newScrollView(&parent, {.left = left,
                                                 .top = top,
                                                 .width = wheelWidth,
                                                 .height = wheelHeight,
                                                 .backgroundColor = white,
                                                 .hideScrollBar = true,
                                                 .bottomPadding = 99,
                                                 .friction = 0.9f});
    wheel.view->id = id;
    for (int row = 1; row <= rows; ++row) {
        float y = wheelRowCentre(row);
        auto area = display::newTouchArea(nullptr, wheelWidth / 2, y, wheelWidth, rowTouchHeight);
        input::addTapListener(*area, [this, &wheel, row](const input::TapEvent&) {
            onTap(wheel, row);
            return true;
        });
        wheel.view->insert(area);
        auto label = display::newText(nullptr, calendar::twoDigits(row - 1), labelX, y, roman,
                                      labelSize, 0, display::Align::center);
        wheel.view->insert(label);
        wheel.labels.push_back(label);
    }
    wheel.view->setListener([this, &wheel](const widget::ScrollEvent& e) { onScroll(wheel, e); });
    // Each wheel is a slider to a screen reader and the arrow keys: a row at a time, or the
    // row of a number.
    semantics::describe(
        *wheel.view, {.role = semantics::Role::slider,
                      .name = std::string(id) == "hourWheel" ? "Hour" : "Minute",
                      .minimum = 1,
                      .maximum = static_cast<double>(rows),
                      .perform =
                          [this, &wheel](semantics::Action a, std::string_view value) {
                              int rowCount = static_cast<int>(wheel.labels.size());
                              int to = wheel.current;
                              if (a == semantics::Action::increase) to = wheel.current + 1;
                              if (a == semantics::Action::decrease) to = wheel.current - 1;
                              if (a == semantics::Action::setValue) {
                                  // Row 0 stands for no match. The value has to equal a label's
                                  // text exactly; otherwise the action is refused and the wheel
                                  // stays where it is.
                                  to = 0;
                                  for (int r = 1; r <= rowCount; ++r)
                                      if (wheel.labels[static_cast<size_t>(r - 1)]->text() == value)
                                          to = r;
                                  if (to == 0) return false;
                              }
                              // A step past the first or last row stays on that row and still
                              // counts as done.
                              to = std::clamp(to, 1, rowCount);
                              // A watch from an earlier coast would otherwise snap the wheel
                              // during this glide.
                              wheel.watch.remove();
                              wheel.view->scrollToPosition(wheelRestOffset(to), glideMs);
                              setCurrent(wheel, to);
                              return true;
                          },
                      .update =
                          [&wheel](semantics::Info& info) {
                              info.current = wheel.current;
                              info.value =
                                  wheel.labels[static_cast<size_t>(wheel.current - 1)]->text();
                          }});
    // An hour or minute out of range starts on the nearest end row. This runs after the loop
    // because setCurrent colours the labels made there.
    wheel.current = std::clamp(start, 1, rows);
    wheel.view->scrollToPosition(wheelRestOffset(wheel.current), 0);
    setCurrent(wheel, wheel.current);
}

void TimeWheels::onScroll(Wheel& wheel, const widget::ScrollEvent& e) {
    switch (e.phase) {
        case widget::ScrollPhase::began:
            // A held wheel is the finger's: a watch left from an earlier coast must not snap it.
            wheel.watch.remove();
            break;
        case widget::ScrollPhase::ended:
            // A touch that ends while the wheels are not ready starts no watch.
            if (ready_) startWatch(wheel);
            break;
        case widget::ScrollPhase::limitReached:
            // Reaching the limit again restarts the wait, so one snap follows the last report.
            wheel.limitSnap.cancel();
            wheel.limitSnap = screen_.timer(limitSnapMs, [this, &wheel] { snap(wheel); });
            break;
        case widget::ScrollPhase::moved:
            break;
    }
}

void TimeWheels::startWatch(Wheel& wheel) {
    wheel.watch.remove();
    // Checks the speed on each frame; a wheel let go without speed snaps on the next check.
    wheel.watch = screen_.onFrame([this, &wheel](double) {
        if (wheel.view->velocity() == 0) snap(wheel);
    });
}

void TimeWheels::snap(Wheel& wheel) {
    // Ends the watch that may have called this, or it would snap again on each later frame.
    wheel.watch.remove();
    int row = nearestWheelRow(wheel.view->contentPosition().second,
                              static_cast<int>(wheel.labels.size()));
    wheel.view->scrollToPosition(wheelRestOffset(row), glideMs);
    setCurrent(wheel, row);
}

void TimeWheels::onTap(Wheel& wheel, int row) {
    if (!ready_) return;
    wheel.watch.remove();
    ready_ = false;
    readyTimer_.cancel();
    readyTimer_ = screen_.timer(tapPauseMs, [this] { ready_ = true; });
    wheel.view->scrollToPosition(wheelRestOffset(row), glideMs);
    setCurrent(wheel, row);
}

void TimeWheels::setCurrent(Wheel& wheel, int row) {
    wheel.current = row;
    for (size_t i = 0; i < wheel.labels.size(); ++i)
        wheel.labels[i]->fill = static_cast<int>(i) + 1 == row ? black : otherRows;
    display::markDirty();
}

std::pair<int, int> TimeWheels::time() const {
    // During a drag or coast this is still the row settled on before it.
    return {hours_.current - 1, minutes_.current - 1};
}

ReminderTimeFactory timeWheels(scene::Scene& screen) {
    // Keeps a reference to the screen, which must outlive this factory and the wheels it makes.
    return [&screen](display::Group& parent, display::Bounds box, int hour, int minute) {
        return std::make_unique<TimeWheels>(screen, parent, box, hour, minute);
    };
}

}  // namespace app::scenes
