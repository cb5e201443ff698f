// "calendar": one month of the mood diary at a time, Monday first, with a mark for each day's
// moods or reminders; a selected day opens its day view, and the reminder control or a
// reminder's "Edit" button opens the reminder editor (ReminderEditor) over the screen. Only the
// bottom bar stays live above the editor; the editor keeps the day it was opened for, so
// clearing the selection with the toggle meanwhile never leaves a save without a day.
#include "app/config.hpp"
#include "app/helpers/calendarModel.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/CalendarController.hpp"
#include "app/scenes/DayView.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;
using namespace app::calendar;

const Color black{0, 0, 0, 1};
const Color weekendGrey{0.39f, 0.39f, 0.39f, 1};

constexpr float cellHeight = 42;
constexpr float gridLeft = 12;
constexpr float firstRowTop = 138;  // below the top safe inset

class Calendar : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        const CalendarOpening opening = calendarOpening(*this, params);
        today_ = opening.today;
        shown_ = opening.month;
        load();

        colors_ = topicColors(1);
        frame_ = newCalendarFrame(*this, colors_);
        buildCaptions();
        days_ = std::make_unique<CalendarController>(CalendarControllerDef{
            .screen = this,
            .frame = frame_.get(),
            .diary = &diary_,
            .colors = colors_,
            .barMiddle = contentHeight - yBotSafe - navBarHeight / 2,
            .grids = [this]() -> display::Group& { return *grid_; },
            .rebuild = [this] { buildGrid(); },
            .cell = [this](CalendarDay d) -> const DayCell& {
                return month_.days[static_cast<size_t>(d.day - 1)];
            },
            .number = [this](CalendarDay d) -> display::Text& {
                return *numbers_[static_cast<size_t>(d.day - 1)];
            },
            // The month caption names the picked day ("21st March").
            .onPick =
                [this](std::optional<CalendarDay> d) {
                    monthCaption_->setText(d ? selectedCaption(d->day, shown_.month)
                                             : monthNames[static_cast<size_t>(shown_.month - 1)]);
                }});
        grid_ = display::newGroup(&frame_->content());
        buildGrid();
        if (int day = opening.day; day >= 1 && day <= static_cast<int>(month_.days.size()))
            days_->select({0, day});
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void exit() override { days_->exit(); }

  private:
    // The shown month's rows only: a day of the grid refers to its entries by their place in
    // this list, so a long diary costs no more to open, page or reload than a short one.
    void load() { diary_.load(shown_, shown_); }

    float top() const { return yTopSafe; }

    void buildCaptions() {
        auto& g = frame_->content();
        const float w = contentWidth;
        yearCaption_ =
            display::newText(&g, "", w / 2, top() + 62, thin, 16, 0, display::Align::center);
        yearCaption_->fill = colors_.text();
        yearCaption_->id = "yearCaption";
        monthCaption_ =
            display::newText(&g, "", w / 2, top() + 90, roman, 20, 0, display::Align::center);
        monthCaption_->fill = colors_.text();
        monthCaption_->id = "monthCaption";

        for (int side = -1; side <= 1; side += 2) {
            auto arrow = display::newGroup(&g);
            auto image =
                display::newImageRect(arrow.get(), "images/wellbeing/monthArrow.png", 30, 30);
            image->x = side < 0 ? 36 : w - 36;
            image->y = top() + 90;
            image->fill = colors_.foreground;
            if (side > 0) image->xScale = -1;  // the picture points left
            display::newTouchArea(arrow.get(), image->x, image->y, 44, 44);
            frame_->addButton(
                arrow,
                [this, side] {
                    shown_ = side > 0 ? nextMonth(shown_) : previousMonth(shown_);
                    load();
                    buildGrid();
                },
                side < 0 ? "previousMonth" : "nextMonth");
            semantics::label(*arrow, side < 0 ? "Previous month" : "Next month");
        }

        float cellWidth = (w - 24) / 7;
        for (int c = 0; c < 7; ++c) {
            auto letter = display::newText(&g, weekdayLetters[static_cast<size_t>(c)],
                                           gridLeft + cellWidth * (static_cast<float>(c) + 0.5f),
                                           top() + 122, roman, 13, 0, display::Align::center);
            letter->fill = c >= 5 ? weekendGrey : black;
        }
    }

    // Month grid.

    void buildGrid() {
        days_->deselect();
        grid_->clear();
        numbers_.clear();
        monthCaption_->setText(monthNames[static_cast<size_t>(shown_.month - 1)]);
        yearCaption_->setText(std::to_string(shown_.year));

        month_ = buildMonthGrid(shown_, diary_.entries(), diary_.index(), today_);
        const float cellWidth = (contentWidth - 24) / 7;
        for (const DayCell& cell : month_.days) {
            float cx = gridLeft + cellWidth * (static_cast<float>(cell.column) - 0.5f);
            float rowTop = top() + firstRowTop + cellHeight * static_cast<float>(cell.row - 1);
            float ny = rowTop + 12;
            CalendarDay day{0, cell.day};
            auto area = display::newTouchArea(grid_.get(), cx, rowTop + cellHeight / 2, cellWidth,
                                              cellHeight);
            days_->pickOnRelease(*area, day);
            auto number = display::newText(grid_.get(), std::to_string(cell.day), cx, ny,
                                           cell.isToday ? roman : thin,
                                           cell.isToday ? 16.0f : 14.0f, 0, display::Align::center);
            number->fill = cell.isWeekend() ? weekendGrey : black;
            numbers_.push_back(number);
            for (int mark : cell.marks) {
                auto dot = display::newImageRect(grid_.get(), markImage(mark), 12, 12);
                dot->x = cx;
                dot->y = ny + 20;
                days_->pickOnRelease(*dot, day);
            }
        }
        display::markDirty();
    }

    std::unique_ptr<Frame> frame_;
    ColorPair colors_;
    CalendarDiary diary_;
    Date today_;
    YearMonth shown_;
    MonthGrid month_;
    std::unique_ptr<CalendarController> days_;

    std::shared_ptr<display::Text> yearCaption_, monthCaption_;
    std::shared_ptr<display::Group> grid_;
    std::vector<std::shared_ptr<display::Text>> numbers_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCalendar() {
    return std::make_unique<Calendar>();
}

}  // namespace app::scenes
