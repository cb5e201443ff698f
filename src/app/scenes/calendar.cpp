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
#include "app/scenes/DayView.hpp"
#include "app/scenes/ReminderEditor.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/audio/Audio.hpp"

namespace app::scenes {
namespace {

using namespace engine;
using namespace app::calendar;

const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color weekendGrey{0.39f, 0.39f, 0.39f, 1};

constexpr float cellHeight = 42;
constexpr float gridLeft = 12;
constexpr float firstRowTop = 138;  // below the top safe inset

class Calendar : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        auto& system = Engine::current().system;
        auto now = system.date();
        today_ = {now.year, now.month, now.day};
        shown_ = {now.year, now.month};
        // The trends screen opens a chosen month, and a chosen day in it.
        int month = params.getInt("month");
        if (params.has("year") && month >= 1 && month <= 12)
            shown_ = {params.getInt("year", now.year), month};
        load();

        colors_ = topicColors(1);
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "My Calendar",
                                                         .colors = colors_,
                                                         .whiteBackground = true,
                                                         .backTarget = wellbeingKey,
                                                         .backIndex = 1});
        frame_->onBack = [this] {
            if (!editor_) return false;
            closeEditor();
            return true;
        };
        if (auto* bg = frame_->background())
            input::onRelease(Engine::current().input, *bg, [this] { deselect(); },
                             {.pressedAlpha = 1});
        buildCaptions();
        buildBottomControls();
        grid_ = display::newGroup(&frame_->content());
        buildGrid();
        int day = params.getInt("day");
        if (day >= 1 && day <= static_cast<int>(month_.days.size())) select(day);
    }

    void enter(const scene::Params&) override { Engine::current().scenes.removeHidden(); }

    void exit() override {
        auto& audio = Engine::current().audio;
        if (!audio) return;
        audio->stop(channels::reminderPreview);
        if (preview_.isValid()) audio->dispose(preview_);
        preview_ = {};
    }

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
        }

        float cellWidth = (w - 24) / 7;
        for (int c = 0; c < 7; ++c) {
            auto letter = display::newText(&g, weekdayLetters[static_cast<size_t>(c)],
                                           gridLeft + cellWidth * (static_cast<float>(c) + 0.5f),
                                           top() + 122, roman, 13, 0, display::Align::center);
            letter->fill = c >= 5 ? weekendGrey : black;
        }
    }

    void buildBottomControls() {
        float middle = contentHeight - yBotSafe - navBarHeight / 2;
        auto controls = newCalendarBarControls(
            *frame_, colors_, middle, CalendarBarLayout{},
            [this] {
                if (dayViewOpen_)
                    closeDayView();
                else if (selected_)
                    openDayView();
            },
            [this] { openEditor(0); });
        toggleFace_ = controls.toggleFace;
        toggleLabel_ = controls.toggleLabel;
    }

    // Month grid.

    void buildGrid() {
        deselect();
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
            int day = cell.day;
            auto area = display::newTouchArea(grid_.get(), cx, rowTop + cellHeight / 2, cellWidth,
                                              cellHeight);
            selectOnRelease(*area, day);
            auto number = display::newText(grid_.get(), std::to_string(day), cx, ny,
                                           cell.isToday ? roman : thin,
                                           cell.isToday ? 16.0f : 14.0f, 0, display::Align::center);
            number->fill = cell.isWeekend() ? weekendGrey : black;
            numbers_.push_back(number);
            for (int mark : cell.marks) {
                auto dot = display::newImageRect(grid_.get(), markImage(mark), 12, 12);
                dot->x = cx;
                dot->y = ny + 20;
                selectOnRelease(*dot, day);
            }
        }
        display::markDirty();
    }

    void selectOnRelease(display::Object& object, int day) {
        input::onRelease(Engine::current().input, object, [this, day] { select(day); },
                         {.pressedAlpha = 1});
    }

    void select(int day) {
        if (selected_) deselect();
        selected_ = day;
        auto& number = numbers_[static_cast<size_t>(day - 1)];
        ring_ = display::newImageRect(grid_.get(), markImage(selectionMark), 30, 30);
        ring_->x = number->x;
        ring_->y = number->y;
        number->fill = white;
        number->toFront();
        toggleFace_->alpha = 1;
        monthCaption_->setText(selectedCaption(day, shown_.month));
        display::markDirty();
    }

    void deselect() {
        if (!selected_) return;
        const DayCell& cell = month_.days[static_cast<size_t>(*selected_ - 1)];
        monthCaption_->setText(monthNames[static_cast<size_t>(shown_.month - 1)]);
        if (ring_) ring_->removeSelf();
        ring_.reset();
        numbers_[static_cast<size_t>(*selected_ - 1)]->fill =
            cell.isWeekend() ? weekendGrey : black;
        toggleFace_->alpha = 0.4f;
        selected_.reset();
        if (dayViewOpen_) closeDayView();
        display::markDirty();
    }

    // Day view.

    void openDayView() {
        if (!selected_) return;
        const DayCell& cell = month_.days[static_cast<size_t>(*selected_ - 1)];
        dayView_ = newDayView(*frame_, colors_, cell.entries, diary_.entries(), diary_.dayView({}),
                              [this](int position) { openEditor(position); });
        toggleLabel_->setText("View Month");
        dayViewOpen_ = true;
        display::markDirty();
    }

    void closeDayView() {
        if (!dayViewOpen_) return;
        dayViewOpen_ = false;
        if (dayView_) dayView_->removeSelf();
        dayView_.reset();
        toggleLabel_->setText("View Day");
        deselect();
        display::markDirty();
    }

    // Reminder editor.

    void openEditor(int position) {
        if (editor_) {
            closeEditor();
            return;
        }
        if (!selected_) {
            utilities::showAlert("Alert", "Please select a day before trying to add a reminder",
                                 "OK");
            return;
        }
        // A fresh read rebuilds the grid, which drops the selection: the chosen day comes back.
        int day = *selected_;
        if (!diary_.readyToEdit([this, day] {
                buildGrid();
                select(day);
            }))
            return;
        editor_ = std::make_unique<ReminderEditor>(
            *this, *frame_,
            ReminderEditorDef{.colors = colors_,
                              .day = month_.days[static_cast<size_t>(*selected_ - 1)].date(),
                              .entries = &diary_.entries(),
                              .position = position,
                              .preview = &preview_});
        editor_->onDone = [this](bool changed) {
            closeEditor();
            if (!changed) return;
            load();
            buildGrid();
        };
    }

    void closeEditor() { editor_.reset(); }

    std::unique_ptr<Frame> frame_;
    ColorPair colors_;
    CalendarDiary diary_;
    Date today_;
    YearMonth shown_;
    MonthGrid month_;
    std::optional<int> selected_;
    bool dayViewOpen_ = false;
    std::unique_ptr<ReminderEditor> editor_;
    audio::AudioHandle preview_;

    std::shared_ptr<display::Text> yearCaption_, monthCaption_, toggleLabel_;
    std::shared_ptr<display::Group> grid_, toggleFace_, dayView_;
    std::shared_ptr<display::Image> ring_;
    std::vector<std::shared_ptr<display::Text>> numbers_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCalendar() {
    return std::make_unique<Calendar>();
}

}  // namespace app::scenes
