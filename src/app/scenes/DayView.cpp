/*
 * Builds what both calendars show around their grids, the day panel and the two bar controls, and
 * holds the diary rows they read. A load fills the entries and their index; the positions of one
 * day's entries are then turned into blocks, which the panel stacks from top to bottom. A failed
 * read leaves the entries empty and sets a flag, and that flag changes the empty-day message and
 * makes the diary be read again before editing. The buttons only report through the callbacks they
 * were given.
 */
#include "app/scenes/DayView.hpp"

#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {

using namespace engine;
using namespace app::calendar;

namespace {
const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color reminderTeal{0.075f, 0.573f, 0.541f, 1};
const Color ruleGrey{0.8f, 0.8f, 0.8f, 1};
}  // namespace

// The entries are read only while the panel is built; what stays behind are copies of `onEdit` and
// of the positions. The caller keeps the group and removes it when the view closes.
std::shared_ptr<display::Group> newDayView(Frame& frame, const ColorPair& colors,
                                           const std::vector<int>& positions,
                                           const EntryList& entries, const DayViewLayout& L,
                                           std::function<void(int position)> onEdit) {
    const float w = contentWidth;
    float bottom = frame.contentBottom();
    auto dayView = display::newGroup(&frame.content());
    newShield(dayView.get(), w / 2, bottom - L.height / 2, w, L.height, white);
    auto rule = display::newLine(dayView.get(), 0, bottom - L.height, w, bottom - L.height);
    rule->stroke = colors.foreground;
    rule->strokeWidth = 1;
    // The list keeps 2 units clear at both ends: with a height of 264 it starts 262 above the
    // bottom and is 260 high. The bottom padding lets the last block scroll clear of the edge.
    auto list = widget::newScrollView(dayView.get(), {.left = 0,
                                                      .top = bottom - L.height + 2,
                                                      .width = w,
                                                      .height = L.height - 4,
                                                      .bottomPadding = 40});

    auto blocks = dayBlocks(positions, entries, frame.screen().engine().system.format("%H:%M"));
    if (blocks.empty()) {
        auto text = display::newText(nullptr, L.emptyText, 16, 14, thin, L.emptySize, w - 32);
        text->anchorX = text->anchorY = 0;
        text->fill = black;
        list->insert(text);
    }
    // The top of the next thing to place. With a heading line of 17 and a body of 16, the first
    // heading stands at 12, its body at 33, the next rule at 61 and the next heading at 71.
    float y = 12;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const DayBlock& b = blocks[i];
        if (i > 0) {
            auto line = display::newLine(nullptr, 16, y, w - 16, y);
            line->stroke = ruleGrey;
            line->strokeWidth = 1;
            list->insert(line);
            y += 10;
        }
        auto heading = display::newText(nullptr, b.heading, 16, y, roman, L.headingSize);
        heading->anchorX = heading->anchorY = 0;
        heading->fill = black;
        list->insert(heading);
        if (b.mark) {
            auto dot = display::newImageRect(nullptr, markImage(b.mark), L.markSize, L.markSize);
            // This is the mark's centre, so a mark 12 wide begins 2 units after the heading's
            // text.
            dot->x = heading->contentBounds().xMax + 8;
            dot->y = y + heading->lineHeight() / 2;
            list->insert(dot);
        }
        y += heading->lineHeight() + 4;
        // Keeps the text clear of the button. With a width of 52 the body ends 80 units from the
        // right edge, while the button covers 70 to 18 units from it, which leaves a gap of 10.
        float editRoom = L.editWidth + 12;
        float bodyWidth = b.isReminder ? w - 32 - editRoom : w - 32;
        auto body = display::newText(nullptr, b.body, 16, y, thin, L.bodySize, bodyWidth);
        body->anchorX = body->anchorY = 0;
        body->fill = b.isReminder ? textOn(reminderTeal, white) : black;
        list->insert(body);
        // An empty body still takes up one line, so the next block does not move up against the
        // heading.
        float bodyHeight = std::max(body->lineHeight(), body->height());
        if (b.isReminder) {
            auto edit = display::newGroup(nullptr);
            auto face = display::newRect(edit.get(), w - 18 - L.editWidth / 2,
                                         y + L.editHeight / 2 - 1, L.editWidth, L.editHeight);
            face->fill = colors.foreground;
            auto label = display::newText(edit.get(), "Edit", face->x, face->y, roman,
                                          L.editLabelSize, 0, display::Align::center);
            label->fill = white;
            list->insert(edit);
            // A finger that moves off the button scrolls the list instead of pressing it.
            std::weak_ptr<widget::ScrollView> weakList = list;
            // The list owns the button and the button owns this listener, so a strong pointer here
            // would keep the list alive for good. A move of less than 8 units up or down is left
            // to the button, so a slightly unsteady tap still presses it; at 8 or more the list
            // takes over the touch.
            input::addTouchListener(*edit, [weakList](const input::TouchEvent& e) {
                if (e.phase != input::Phase::moved || std::fabs(e.y - e.yStart) < 8) return false;
                if (auto l = weakList.lock()) l->takeFocus(e);
                return true;
            });
            // Copied out because the blocks are gone by the time the button is pressed.
            int position = b.position;
            frame.addButton(
                edit, [onEdit, position] { onEdit(position); }, "edit-" + std::to_string(position));
            // A one-line body can be lower than its button, so the block grows to hold the button
            // and the next rule does not cross it.
            bodyHeight = std::max(bodyHeight, L.editHeight);
        }
        y += bodyHeight + 12;
    }
    display::markDirty();
    return dayView;
}

CalendarBarControls newCalendarBarControls(Frame& frame, const ColorPair& colors, float middle,
                                           const CalendarBarLayout& layout,
                                           std::function<void()> onToggle,
                                           std::function<void()> onReminder) {
    auto* bar = frame.bottomBar();
    const float w = contentWidth;
    CalendarBarControls out;

    auto toggle = display::newGroup(bar);
    // The dimming sits on an inner group, so the press handling's own opacity leaves it.
    out.toggleFace = display::newGroup(toggle.get());
    out.toggleLabel = display::newText(out.toggleFace.get(), "View Day", w / 2, middle, roman,
                                       layout.labelSize, 0, display::Align::center);
    out.toggleLabel->fill = colors.text();
    // Belongs to the outer group, so the touch size does not depend on the short label and is the
    // same for "View Day" and "View Month".
    display::newTouchArea(toggle.get(), w / 2, middle, layout.toggleWidth, layout.toggleHeight);
    // Starts dimmed because no day is picked yet. Dimming does not disable the button: a press
    // still calls `onToggle`, which decides whether there is anything to do.
    out.toggleFace->alpha = 0.4f;
    frame.addButton(toggle, std::move(onToggle), "toggleDay");

    auto control = display::newGroup(bar);
    auto cog =
        display::newImageRect(control.get(), "images/help/cog.png", layout.cogSize, layout.cogSize);
    cog->x = w - layout.cogInset;
    cog->y = middle;
    cog->fill = colors.foreground;
    // Made after the cog and on the same centre, so the bell is drawn on top of it.
    auto bell = display::newImageRect(control.get(), "images/wellbeing/reminderIcon.png",
                                      layout.bellSize, layout.bellSize);
    bell->x = cog->x;
    bell->y = middle;
    // With the default sizes the area is centred 30 from the right edge and is 60 wide, so it
    // reaches exactly to the edge.
    display::newTouchArea(control.get(), cog->x, middle, layout.cogAreaWidth, layout.toggleHeight);
    frame.addButton(control, std::move(onReminder), "reminder");
    // The control is made of pictures only, so it has no text of its own to be read out.
    semantics::label(*control, "Reminder");
    return out;
}

void CalendarDiary::load(YearMonth from, YearMonth to) {
    // The range is stored before the read, so a retry after a failure asks for the same months.
    from_ = from;
    to_ = to;
    auto read = stores::readCalendarMonths(from.year, from.month, to.year, to.month);
    bool wasUnreadable = unreadable_;
    // Taken before the result is moved from on the next line. After a failure the entries are an
    // empty list and the index is built on that, so both stay usable and agree.
    unreadable_ = !read;
    entries_ = std::move(read).valueOr({});
    index_ = DayIndex(entries_);
    // Only the change from readable to unreadable is announced; paging through months while reads
    // keep failing shows no further alerts.
    if (unreadable_ && !wasUnreadable)
        utilities::showAlert(diaryUnavailableTitle, diaryUnavailableText, "OK");
}

DayViewLayout CalendarDiary::dayView(DayViewLayout layout) const {
    // Works because a failed read has no entries, so the panel takes its empty branch and shows
    // this text. Only the copy passed in is changed.
    if (unreadable_) layout.emptyText = diaryUnavailableText;
    return layout;
}

bool CalendarDiary::readyToEdit(const std::function<void()>& rebuild) {
    if (!unreadable_) return true;
    load(from_, to_);
    // The load stayed silent because the read before it had failed too, so the alert is shown
    // here, once for each attempt to edit.
    if (unreadable_) {
        utilities::showAlert(diaryUnavailableTitle, diaryUnavailableText, "OK");
        return false;
    }
    // The grids were drawn from the empty list of the failed read, so they are drawn again before
    // an editor opens over them.
    rebuild();
    return true;
}

}  // namespace app::scenes
