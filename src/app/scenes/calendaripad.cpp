// "calendaripad": the tablet's calendar of the mood diary. Nine months at once, three rows of
// three, paged up and down a row at a time by the bars above and below them; the same marks,
// day view and reminder editor as the phone's calendar, laid out smaller, with the editor's
// time picked on two time wheels. Selecting a day changes no caption. Opening the day view
// closes the editor; the editor keeps the day it was opened for, so a selection cleared
// meanwhile never leaves a save without a day.
#include <algorithm>
#include <array>

#include "app/config.hpp"
#include "app/helpers/calendarModel.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/CalendarController.hpp"
#include "app/scenes/DayView.hpp"
#include "app/scenes/ReminderEditor.hpp"
#include "app/scenes/Screens.hpp"
#include "app/scenes/TimeWheels.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {
namespace {

using namespace engine;
using namespace app::calendar;

const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color weekendGrey{0.39f, 0.39f, 0.39f, 1};

constexpr int gridCount = 9;
constexpr float barHeight = 20;
constexpr float cellHeight = 15;
constexpr float numberSize = 6, markSize = 4, markBelow = 7, ringSize = 10;
// A grid's captions above its first row: the year, the month name and the weekday letters.
constexpr float yearAbove = 24, monthAbove = 16, lettersAbove = 5;
// The first day row's top stands this far below the "up" bar.
constexpr float firstRowBelowBar = 30;
// From the first row's top to the bottom of a six-row grid's last marks.
constexpr float gridDepth = 5.5f * cellHeight + markBelow + markSize / 2;

ReminderEditorLayout tabletEditorLayout(scene::Scene& screen) {
    const float panelWidth = contentWidth - 20;
    ReminderEditorLayout l;
    l.panelWidth = panelWidth;
    l.panelHeight = 200;
    l.title = "Set Reminders";
    l.titleSize = 12;
    l.titleY = 11;
    l.titleStrip = 22;
    // The fields take the left half, the wheels the right.
    l.timeBox = {panelWidth / 2, 32, panelWidth, 150};
    l.fieldTop = 50;
    l.fieldGap = 26;
    l.fieldTextSize = 10;
    // Wide enough for the 110-unit name label after its title.
    l.fieldWidth = panelWidth / 2 + 10;
    l.fieldTitleX = 12;
    l.fieldValueX = 54;
    l.fieldHeight = 22;
    l.buttonWidth = 50;
    l.buttonHeight = 22;
    l.buttonTextSize = 10;
    l.buttonFromBottom = 18;
    l.saveFromRight = 34;
    l.cancelFromRight = 92;
    l.deleteFromLeft = 34;
    l.nameLabelWidth = 110;
    l.entryFromScreenTop = true;
    l.startHour = 8;
    l.startMinute = 30;
    l.timeInput = timeWheels(screen);
    return l;
}

const DayViewLayout tabletDayView{.height = 140,
                                  .headingSize = 10,
                                  .bodySize = 10,
                                  .emptySize = 10,
                                  .markSize = 10,
                                  .editWidth = 35,
                                  .editHeight = 18,
                                  .editLabelSize = 10};

// One of the nine month grids.
struct Grid {
    MonthGrid month;
    float left = 0, firstRow = 0;
    std::shared_ptr<display::Text> yearCaption, monthCaption;
    std::vector<std::shared_ptr<display::Text>> numbers;
};

class CalendarIpad : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        // The page starts at the month the calendar opens at.
        const CalendarOpening opening = calendarOpening(*this, params);
        today_ = opening.today;
        pageStart_ = opening.month;
        load();

        colors_ = topicColors(1);
        frame_ = newCalendarFrame(*this, colors_);
        buildBars();
        days_ = std::make_unique<CalendarController>(CalendarControllerDef{
            .screen = this,
            .frame = frame_.get(),
            .diary = &diary_,
            .colors = colors_,
            .bar = CalendarBarLayout{.labelSize = 12,
                                     .toggleWidth = 80,
                                     .toggleHeight = 28,
                                     .cogSize = 24,
                                     .bellSize = 12,
                                     .cogInset = 20,
                                     .cogAreaWidth = 40},
            .barMiddle = (frame_->contentBottom() + contentHeight - yBotSafe) / 2,
            .dayView = tabletDayView,
            .editorLayout = [this] { return tabletEditorLayout(*this); },
            .ringSize = ringSize,
            .dayViewClosesEditor = true,
            .editorEndsAtExit = true,
            .grids = [this]() -> display::Group& { return *page_; },
            .rebuild = [this] { buildPage(); },
            .cell = [this](CalendarDay d) -> const DayCell& {
                return grids_[static_cast<size_t>(d.grid)]
                    .month.days[static_cast<size_t>(d.day - 1)];
            },
            .number = [this](CalendarDay d) -> display::Text& {
                return *grids_[static_cast<size_t>(d.grid)].numbers[static_cast<size_t>(d.day - 1)];
            }});
        page_ = display::newGroup(&frame_->content());
        buildPage();
        if (int day = opening.day;
            day >= 1 && day <= static_cast<int>(grids_.front().month.days.size()))
            days_->select({0, day});
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void exit() override { days_->exit(); }

  private:
    // The page's nine months only: a day of a grid refers to its entries by their place in this
    // list, so a long diary costs no more to open, page or reload than a short one.
    // The nine months on the page only.
    void load() { diary_.load(pageStart_, stepMonths(pageStart_, gridCount - 1)); }

    float upBarBottom() const { return frame_->contentTop() + barHeight; }
    float downBarTop() const { return frame_->contentBottom() - barHeight; }

    // The paging bars: full width, in the foreground colour, each with its arrow.
    void buildBars() {
        const float w = contentWidth;
        for (int dir = -1; dir <= 1; dir += 2) {
            float top = dir < 0 ? frame_->contentTop() : downBarTop();
            auto bar = display::newGroup(&frame_->content());
            auto face = display::newRect(bar.get(), w / 2, top + barHeight / 2, w, barHeight);
            face->fill = colors_.foreground;
            auto arrow =
                display::newImageRect(bar.get(), "images/wellbeing/monthArrow.png", 14, 14);
            arrow->x = w / 2;
            arrow->y = top + barHeight / 2;
            arrow->rotation = dir < 0 ? 90 : -90;  // the picture points left
            arrow->fill = white;
            frame_->addButton(
                bar,
                [this, dir] {
                    pageStart_ = stepMonths(pageStart_, 3 * dir);
                    load();
                    buildPage();
                },
                dir < 0 ? "up" : "down");
            semantics::label(*bar, dir < 0 ? "Earlier months" : "Later months");
        }
    }

    static YearMonth stepMonths(YearMonth m, int months) {
        for (int i = 0; i < months; ++i) m = nextMonth(m);
        for (int i = 0; i > months; --i) m = previousMonth(m);
        return m;
    }

    // The calendar page.

    void buildPage() {
        days_->deselect();
        page_->clear();
        const float w = contentWidth, h = contentHeight;
        const float cellWidth = (w - 24) / 21 - 1;
        float top = upBarBottom() + firstRowBelowBar;
        // A screen height / 4 between rows of grids, closer where the bars leave less room.
        float pitch = std::min(h / 4, (downBarTop() - 1 - gridDepth - top) / 2);
        YearMonth month = pageStart_;
        for (int n = 0; n < gridCount; ++n, month = nextMonth(month)) {
            Grid& g = grids_[static_cast<size_t>(n)];
            g.left = 8 + static_cast<float>(n % 3) * w / 3;
            g.firstRow = top + static_cast<float>(n / 3) * pitch;
            g.month = buildMonthGrid(month, diary_.entries(), diary_.index(), today_);
            buildGrid(n, cellWidth);
        }
        display::markDirty();
    }

    void buildGrid(int n, float cellWidth) {
        Grid& g = grids_[static_cast<size_t>(n)];
        const std::string suffix = "-" + std::to_string(n + 1);
        float centre = g.left + cellWidth * 3.5f;
        g.yearCaption =
            display::newText(page_.get(), std::to_string(g.month.month.year), centre,
                             g.firstRow - yearAbove, thin, 6, 0, display::Align::center);
        g.yearCaption->fill = colors_.text();
        g.yearCaption->id = "yearCaption" + suffix;
        g.monthCaption =
            display::newText(page_.get(), monthNames[static_cast<size_t>(g.month.month.month - 1)],
                             centre, g.firstRow - monthAbove, roman, 8, 0, display::Align::center);
        g.monthCaption->fill = colors_.text();
        g.monthCaption->id = "monthCaption" + suffix;
        for (int c = 0; c < 7; ++c) {
            auto letter =
                display::newText(page_.get(), weekdayLetters[static_cast<size_t>(c)],
                                 g.left + cellWidth * (static_cast<float>(c) + 0.5f),
                                 g.firstRow - lettersAbove, roman, 6, 0, display::Align::center);
            letter->fill = c >= 5 ? weekendGrey : black;
        }

        g.numbers.clear();
        for (const DayCell& cell : g.month.days) {
            float cx = g.left + cellWidth * (static_cast<float>(cell.column) - 0.5f);
            float ny = g.firstRow + cellHeight * (static_cast<float>(cell.row) - 0.5f);
            CalendarDay at{n, cell.day};
            auto area = display::newTouchArea(page_.get(), cx, ny + 2, cellWidth, cellHeight);
            days_->pickOnRelease(*area, at);
            // Today keeps the others' size; only its weight sets it apart.
            auto number = display::newText(page_.get(), std::to_string(cell.day), cx, ny,
                                           cell.isToday ? roman : thin, numberSize, 0,
                                           display::Align::center);
            number->fill = cell.isWeekend() ? weekendGrey : black;
            number->id = "day" + suffix + "-" + std::to_string(cell.day);
            g.numbers.push_back(number);
            for (int mark : cell.marks) {
                auto dot = display::newImageRect(page_.get(), markImage(mark), markSize, markSize);
                dot->x = cx;
                dot->y = ny + markBelow;
                days_->pickOnRelease(*dot, at);
            }
        }
    }

    std::unique_ptr<Frame> frame_;
    ColorPair colors_;
    CalendarDiary diary_;
    Date today_;
    YearMonth pageStart_;
    std::array<Grid, gridCount> grids_;
    std::unique_ptr<CalendarController> days_;
    std::shared_ptr<display::Group> page_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCalendarIpad() {
    return std::make_unique<CalendarIpad>();
}

}  // namespace app::scenes
