#pragma once
// The day view both calendars open for a selected day: a white panel just above the bottom bar
// with a scrolling list of the day's entries in stored order (heading, mood mark, body, and an
// "Edit" button on each reminder), or the empty-day message. Event thread only.
#include <functional>
#include <memory>
#include <vector>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/frame.hpp"

namespace app::scenes {

// Said when the diary cannot be read, so that an unreadable diary never looks like an empty one.
inline constexpr const char* diaryUnavailableTitle = "Diary Unavailable";
inline constexpr const char* diaryUnavailableText =
    "Your diary could not be read. Nothing has been changed.";

/// The sizes of the day view; the phone's unless a screen says otherwise.
struct DayViewLayout {
    float height = 264;
    float headingSize = 14, bodySize = 13, emptySize = 14;
    float markSize = 12;
    float editWidth = 52, editHeight = 24, editLabelSize = 13;
    /// What a day without entries says (the calendar says instead that its diary is unreadable).
    const char* emptyText = calendar::emptyDayText;
};

/// Builds the day view of the entries at `positions` into the frame's content; `onEdit` gets
/// the entry-list position of a reminder whose "Edit" was released.
std::shared_ptr<engine::display::Group> newDayView(Frame& frame, const ColorPair& colors,
                                                   const std::vector<int>& positions,
                                                   const calendar::EntryList& entries,
                                                   const DayViewLayout& layout,
                                                   std::function<void(int position)> onEdit);

/// The sizes of the two controls both calendars put in the bottom bar; the phone's unless a
/// screen says otherwise.
struct CalendarBarLayout {
    float labelSize = 16;
    /// The touch areas of the day toggle, and the height of the reminder button's.
    float toggleWidth = 110, toggleHeight = 44;
    float cogSize = 38, bellSize = 18;
    /// The reminder button's centre from the right edge, and its touch area's width.
    float cogInset = 30, cogAreaWidth = 60;
};

/// What a calendar changes of its bar later: the toggle's face (dimmed to 0.4 until a day is
/// chosen) and its label ("View Day" / "View Month").
struct CalendarBarControls {
    std::shared_ptr<engine::display::Group> toggleFace;
    std::shared_ptr<engine::display::Text> toggleLabel;
};

/// Builds the day toggle in the middle of the bottom bar and the reminder button at its right,
/// centred on `middle`.
CalendarBarControls newCalendarBarControls(Frame& frame, const ColorPair& colors, float middle,
                                           const CalendarBarLayout& layout,
                                           std::function<void()> onToggle,
                                           std::function<void()> onReminder);

/// The diary rows a calendar shows (the months on screen only) and whether its last read failed.
/// An unreadable diary is said to be so once, never shown as an empty one, and no editor opens
/// on it until it reads again.
class CalendarDiary {
  public:
    /// Reads the months from `from` to `to`; shows "Diary Unavailable" when the read fails and
    /// the one before did not. ENGINE is the calendar screen's, kept for the alerts.
    void load(engine::Engine& engine, calendar::YearMonth from, calendar::YearMonth to);
    /// Reads the same months again (after a save).
    void reload() { load(*engine_, from_, to_); }
    bool unreadable() const { return unreadable_; }
    calendar::EntryList& entries() { return entries_; }
    const calendar::EntryList& entries() const { return entries_; }
    const calendar::DayIndex& index() const { return index_; }
    /// `layout` with the unreadable-diary message in place of the empty-day text when it applies.
    DayViewLayout dayView(DayViewLayout layout) const;
    /// Asked before an editor opens: an unreadable diary is read again (the same months), and
    /// `rebuild` runs when that read succeeds; false, with the alert, while it still fails.
    bool readyToEdit(const std::function<void()>& rebuild);

  private:
    calendar::EntryList entries_;
    calendar::DayIndex index_;
    calendar::YearMonth from_{}, to_{};
    engine::Engine* engine_ = nullptr;
    bool unreadable_ = false;
};

}  // namespace app::scenes
