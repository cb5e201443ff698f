#pragma once
// The tablet reminder editor's two time wheels, hours and minutes side by side: each a
// scrolling list of rows that comes to rest with its nearest row just above the middle. A
// wheel snaps once its coasting stops after a touch, or shortly after it reached a scroll
// limit; a tap on a row turns the wheel to it. The wheels take no taps and no touch ends for
// half a second after opening and for a moment after each tap. A member of the editor; event
// thread only. Nothing it starts outlives it.
#include <memory>
#include <utility>
#include <vector>

#include "app/scenes/ReminderEditor.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {

/// Where row `row` (1-based) of a wheel is centred, from the top of the wheel's content.
inline constexpr float wheelRowCentre(int row) {
    return 56.0f + static_cast<float>(row - 1) * 20.0f;
}
/// The row (1..rows) whose centre is nearest the wheel's middle when its content stands at
/// `offset` (0 at the top, negative scrolled down); of two equally near, the lower-numbered.
int nearestWheelRow(float offset, int rows);
/// The content offset at which `row` rests: its centre 2 units above the wheel's middle.
float wheelRestOffset(int row);

class TimeWheels : public ReminderTimeInput {
  public:
    /// Two wheels centred in `box`, starting at hour:minute without animation.
    TimeWheels(engine::scene::Scene& screen, engine::display::Group& parent,
               engine::display::Bounds box, int hour, int minute);
    ~TimeWheels() override;
    TimeWheels(const TimeWheels&) = delete;
    TimeWheels& operator=(const TimeWheels&) = delete;

    std::pair<int, int> time() const override;
    bool ready() const { return ready_; }

  private:
    struct Wheel {
        std::shared_ptr<engine::widget::ScrollView> view;
        std::vector<std::shared_ptr<engine::display::Text>> labels;
        int current = 1;  ///< 1-based row
        engine::anim::FrameHandle watch;
        engine::anim::TimerHandle limitSnap;
    };
    void build(Wheel& wheel, engine::display::Group& parent, float left, float top, int rows,
               int start, float labelX, const char* id);
    void onScroll(Wheel& wheel, const engine::widget::ScrollEvent& event);
    void onTap(Wheel& wheel, int row);
    void startWatch(Wheel& wheel);
    void snap(Wheel& wheel);
    void setCurrent(Wheel& wheel, int row);

    engine::scene::Scene& screen_;
    Wheel hours_, minutes_;
    bool ready_ = false;
    engine::anim::TimerHandle readyTimer_;
    std::vector<std::shared_ptr<engine::display::Line>> guides_;
};

/// The editor's time control for a screen that uses the wheels.
ReminderTimeFactory timeWheels(engine::scene::Scene& screen);

}  // namespace app::scenes
