#pragma once
// What both calendars do once their grids are drawn: a day picked shows its ring and lights
// the day toggle; the toggle opens and closes the day view; the reminder button, or a
// reminder's "Edit", opens the editor for the picked day; a save or a delete reads the diary
// again and redraws. The screens draw their grids and say where a day's number stands; the
// phone has one grid, the tablet nine. Event thread only.
#include <functional>
#include <memory>
#include <optional>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/DayView.hpp"
#include "app/scenes/ReminderEditor.hpp"
#include "engine/audio/Audio.hpp"

namespace app::scenes {

/// A day of one of a screen's grids.
struct CalendarDay {
    int grid = 0;  ///< 0-based
    int day = 1;   ///< 1-based
};

struct CalendarControllerDef {
    engine::scene::Scene* screen = nullptr;
    Frame* frame = nullptr;
    /// The screen's own diary, which it loads for the months it shows.
    CalendarDiary* diary = nullptr;
    ColorPair colors;
    /// The bottom bar's controls and their centre line.
    CalendarBarLayout bar;
    float barMiddle = 0;
    DayViewLayout dayView;
    /// The editor's sizes, asked each time it opens.
    std::function<ReminderEditorLayout()> editorLayout = [] { return ReminderEditorLayout{}; };
    /// The ring behind the picked day's number, in units.
    float ringSize = 30;
    /// Opening the day view closes an open editor (the tablet's covers the same place).
    bool dayViewClosesEditor = false;
    /// The editor ends with the screen's exit, its wheels' watches with it.
    bool editorEndsAtExit = false;
    /// The group that holds the grids; the ring goes into it, under the number.
    std::function<engine::display::Group&()> grids;
    /// Draws the grids again from the diary as it now stands (a day picked is let go first).
    std::function<void()> rebuild;
    std::function<const calendar::DayCell&(CalendarDay)> cell;
    std::function<engine::display::Text&(CalendarDay)> number;
    /// Told after a day is picked, with it, and after it is let go, with nothing.
    std::function<void(std::optional<CalendarDay>)> onPick = [](std::optional<CalendarDay>) {};
    /// Told after the day view opened (true) or closed (false).
    std::function<void(bool open)> onDayView = [](bool) {};
};

/// Where a calendar opens: today, and the month shown first with a day to pick in it (0 none).
/// The trends screen opens a chosen month and day (`year`, `month`, `day`); else this month.
struct CalendarOpening {
    calendar::Date today;
    calendar::YearMonth month;
    int day = 0;
};
CalendarOpening calendarOpening(engine::scene::Scene& screen, const engine::scene::Params& params);
/// The frame both calendars stand in: "My Calendar" on white, Back to the diary.
std::unique_ptr<Frame> newCalendarFrame(engine::scene::Scene& screen, const ColorPair& colors);

class CalendarController {
  public:
    /// Builds the bar's day toggle and reminder button, and takes the frame's Back (which
    /// closes an open editor first) and its background (a touch there lets the day go).
    explicit CalendarController(CalendarControllerDef def);
    ~CalendarController();
    CalendarController(const CalendarController&) = delete;
    CalendarController& operator=(const CalendarController&) = delete;

    /// Makes `object` pick `day` when a touch on it is released.
    void pickOnRelease(engine::display::Object& object, CalendarDay day);
    void select(CalendarDay day);
    /// Lets the picked day go, closing its day view; nothing when none is picked.
    void deselect();
    /// The screen's exit: the sound preview stops and its sound is let go.
    void exit();

  private:
    void openDayView();
    void closeDayView();
    void openEditor(int position);
    void closeEditor() { editor_.reset(); }

    CalendarControllerDef def_;
    std::optional<CalendarDay> selected_;
    bool dayViewOpen_ = false;
    std::unique_ptr<ReminderEditor> editor_;
    engine::audio::AudioHandle preview_;
    std::shared_ptr<engine::display::Text> toggleLabel_;
    std::shared_ptr<engine::display::Group> toggleFace_, dayView_;
    std::shared_ptr<engine::display::Image> ring_;
};

}  // namespace app::scenes
