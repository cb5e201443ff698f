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

/// The sizes of the day view; the phone's unless a screen says otherwise.
struct DayViewLayout {
    float height = 264;
    float headingSize = 14, bodySize = 13, emptySize = 14;
    float markSize = 12;
    float editWidth = 52, editHeight = 24, editLabelSize = 13;
};

/// Builds the day view of the entries at `positions` into the frame's content; `onEdit` gets
/// the entry-list position of a reminder whose "Edit" was released.
std::shared_ptr<engine::display::Group> newDayView(Frame& frame, const ColorPair& colors,
                                                   const std::vector<int>& positions,
                                                   const calendar::EntryList& entries,
                                                   const DayViewLayout& layout,
                                                   std::function<void(int position)> onEdit);

}  // namespace app::scenes
