/*
 * Keeps one picked day and what hangs on it: the ring, the toggle's brightness and the day view.
 * Touches on the grid and the background change the pick, while the bar's buttons and a reminder's
 * "Edit" act on it. The grids are reached only through the callbacks in `def_`, and a rebuild must
 * let the pick go while the old numbers still exist, because their colour is put back then.
 * Letting the day go and closing the day view each call the other, so each clears its own state
 * first.
 */
#include "app/scenes/CalendarController.hpp"

#include "app/config.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {

using namespace engine;
using namespace app::calendar;

namespace {
const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color weekendGrey{0.39f, 0.39f, 0.39f, 1};
}  // namespace

CalendarOpening calendarOpening(scene::Scene& screen, const scene::Params& params) {
    auto now = screen.engine().system.date();
    CalendarOpening o{.today = {now.year, now.month, now.day}, .month = {now.year, now.month}};
    int month = params.getInt("month");
    // A month counts only together with a year and within 1 to 12; month 13, or a month without a
    // year, leaves the current month in place.
    if (params.has("year") && month >= 1 && month <= 12)
        o.month = {params.getInt("year", now.year), month};
    o.day = params.getInt("day");
    return o;
}

std::unique_ptr<Frame> newCalendarFrame(scene::Scene& screen, const ColorPair& colors) {
    return std::make_unique<Frame>(screen, FrameDef{.title = "My Calendar",
                                                    .colors = colors,
                                                    .whiteBackground = true,
                                                    .backTarget = wellbeingKey,
                                                    .backIndex = 1});
}

CalendarController::CalendarController(CalendarControllerDef def) : def_(std::move(def)) {
    Frame& frame = *def_.frame;
    // Returns true when it closed an editor and false when there was none. This callback and those
    // below capture `this`, so the controller must be alive whenever they can run.
    frame.onBack = [this] {
        if (!editor_) return false;
        closeEditor();
        return true;
    };
    if (auto* bg = frame.background())
        input::onRelease(def_.screen->engine().input, *bg, [this] { deselect(); },
                         {.pressedAlpha = 1});
    // A tap on the background clears the selection; it is no control of its own.
    if (auto* bg = frame.background()) semantics::hide(*bg);
    auto controls = newCalendarBarControls(
        frame, def_.colors, def_.barMiddle, def_.bar,
        [this] {
            if (dayViewOpen_)
                closeDayView();
            else if (selected_)
                openDayView();
        },
        [this] { openEditor(0); });
    // Kept because picking a day changes the face's opacity and the day view changes the label's
    // text.
    toggleFace_ = controls.toggleFace;
    toggleLabel_ = controls.toggleLabel;
}

CalendarController::~CalendarController() = default;

// The spoken label is made now, from the cell as it stands, so the diary and the grid's cells must
// be ready before this is called.
void CalendarController::pickOnRelease(display::Object& object, CalendarDay day) {
    input::onRelease(def_.screen->engine().input, object, [this, day] { select(day); },
                     {.pressedAlpha = 1});
    // Read as the date, not the bare number it shows.
    if (def_.cell) {
        const calendar::DayCell& cell = def_.cell(day);
        // The month is used as an index less one, so month 12 reads entry 11; a month outside 1 to
        // 12 would read past the names and gets no label.
        if (cell.month >= 1 && cell.month <= 12)
            semantics::label(object, std::to_string(cell.day) + " " +
                                         calendar::monthNames[static_cast<size_t>(cell.month - 1)]);
    }
}

void CalendarController::select(CalendarDay day) {
    // Letting the old day go first restores its number, removes its ring and closes its day view,
    // so no two days look picked.
    if (selected_) deselect();
    selected_ = day;
    auto& number = def_.number(day);
    ring_ = display::newImageRect(&def_.grids(), markImage(selectionMark), def_.ringSize,
                                  def_.ringSize);
    ring_->x = number.x;
    ring_->y = number.y;
    number.fill = white;
    // The ring was added to the grids after the number, so the number is raised to stand above it.
    number.toFront();
    toggleFace_->alpha = 1;
    def_.onPick(day);
    display::markDirty();
}

void CalendarController::deselect() {
    if (!selected_) return;
    CalendarDay day = *selected_;
    def_.onPick(std::nullopt);
    if (ring_) ring_->removeSelf();
    ring_.reset();
    // Undoes the white that picking gave the number; the cell decides which of the two normal
    // colours it had.
    def_.number(day).fill = def_.cell(day).isWeekend() ? weekendGrey : black;
    toggleFace_->alpha = 0.4f;
    // Cleared before the day view closes, because closing it calls back here and must find nothing
    // picked.
    selected_.reset();
    if (dayViewOpen_) closeDayView();
    display::markDirty();
}

void CalendarController::exit() {
    if (def_.editorEndsAtExit) editor_.reset();
    auto& audio = def_.screen->engine().audio;
    if (!audio) return;
    // The channel is stopped before its sound is disposed of, so that nothing is still playing
    // from it. The handle is then emptied, so no later exit holds the old sound.
    audio->stop(channels::reminderPreview);
    if (preview_.isValid()) audio->dispose(preview_);
    preview_ = {};
}

void CalendarController::openDayView() {
    if (!selected_) return;
    if (def_.dayViewClosesEditor && editor_) closeEditor();
    // The view is a picture of the entries at this moment, and its "Edit" buttons carry positions
    // in the list as now loaded. A rebuild after a new read lets the day go, which closes the view
    // before those positions can be used on another list.
    dayView_ = newDayView(*def_.frame, def_.colors, def_.cell(*selected_).entries,
                          def_.diary->entries(), def_.diary->dayView(def_.dayView),
                          [this](int position) { openEditor(position); });
    toggleLabel_->setText("View Month");
    dayViewOpen_ = true;
    display::markDirty();
}

void CalendarController::closeDayView() {
    if (!dayViewOpen_) return;
    // Cleared before the day is let go, which would otherwise close the view a second time. Going
    // back to the month therefore leaves no day picked.
    dayViewOpen_ = false;
    if (dayView_) dayView_->removeSelf();
    dayView_.reset();
    toggleLabel_->setText("View Day");
    deselect();
    display::markDirty();
}

void CalendarController::openEditor(int position) {
    // A request while an editor is open only closes it, even when it comes from another reminder's
    // "Edit"; a second press opens the new one. The bar's button asks with position 0.
    if (editor_) {
        closeEditor();
        return;
    }
    if (!selected_) {
        utilities::showAlert("Alert", "Please select a day before trying to add a reminder", "OK");
        return;
    }
    // A fresh read redraws the grids, which lets the day go: the chosen day comes back.
    CalendarDay day = *selected_;
    // A readable diary answers true at once and the callback does not run. After a failed read, a
    // successful retry runs it before returning, so the day is picked again by the time the editor
    // is built.
    if (!def_.diary->readyToEdit([this, day] {
            def_.rebuild();
            select(day);
        }))
        return;
    editor_ =
        std::make_unique<ReminderEditor>(*def_.screen, *def_.frame,
                                         ReminderEditorDef{.colors = def_.colors,
                                                           .day = def_.cell(*selected_).date(),
                                                           .entries = &def_.diary->entries(),
                                                           .position = position,
                                                           .preview = &preview_,
                                                           .layout = def_.editorLayout()});
    editor_->onDone = [this](bool changed) {
        closeEditor();
        if (!changed) return;
        def_.diary->reload();
        def_.rebuild();
    };
}

}  // namespace app::scenes
