/*
 * Builds a panel over the calendar in which one reminder is created, changed or deleted. The
 * constructor fills the members from the stored reminder, or leaves the defaults, and build() then
 * lays out the time control, three pressable fields and the buttons. Presses change name_, sound_
 * and repeat_ and rewrite the matching label, while the time stays in its control until save()
 * reads it. save() and remove() end in finish(true) only when the store accepted the change, and
 * Cancel ends in finish(false). While the name entry is up, textEntry_ keeps the editor's own
 * buttons from acting.
 */
#include "app/scenes/ReminderEditor.hpp"

#include "app/config.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/display/TextFit.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/system/Assets.hpp"

namespace app::scenes {

using namespace engine;
using namespace app::calendar;

namespace {

const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color deleteRed{0.698f, 0.075f, 0.133f, 1};
const Color ruleGrey{0.8f, 0.8f, 0.8f, 1};

// A stored 1-based index, or 1 when it is not one of the list's.
int storedIndex(int n, int count) {
    // With 5 sounds, 5 stays 5, while 0 and 6 become 1. An empty list gives 1 as well, so code
    // that indexes a list with the result checks first that the list is not empty.
    return n >= 1 && n <= count ? n : 1;
}

std::optional<int> labelIndex(const std::string& label, int count) {
    // The text is compared with the same labels the picker shows instead of being parsed, so
    // anything not spelled exactly like one of them gives nullopt and not a wrong number.
    for (int i = 0; i < count; ++i)
        if (twoDigits(i) == label) return i;
    return std::nullopt;
}

}  // namespace

namespace {

// The phone's time picker behind the editor's time-control interface.
class PickerTime : public ReminderTimeInput {
  public:
    explicit PickerTime(std::shared_ptr<widget::PickerWheel> picker) : picker_(std::move(picker)) {}
    std::pair<int, int> time() const override {
        // The values come in the order of the columns newPicker() defines, hours and then minutes.
        // Their indexes count from 1 while the labels start at zero, hence the subtraction.
        auto values = picker_->selectedValues();
        return {values[0].index - 1, values[1].index - 1};
    }

  private:
    std::shared_ptr<widget::PickerWheel> picker_;
};

}  // namespace

ReminderEditor::ReminderEditor(scene::Scene& screen, Frame& frame, ReminderEditorDef def)
    : screen_(screen), frame_(frame), def_(std::move(def)) {
    // The layout's start time stands for a new reminder; for a stored one, each part is replaced
    // below when it can be read.
    int hour = def_.layout.startHour, minute = def_.layout.startMinute;
    const auto& content = utilities::state().content;
    // The list is dereferenced even when position is 0, so a new reminder needs a valid entries
    // pointer too.
    const EntryList& entries = *def_.entries;
    // Only a reminder's block has an edit button, so the position is always a reminder's; a
    // mood entry there would open a new reminder.
    if (def_.position >= 1 && def_.position <= static_cast<int>(entries.size()) &&
        !entries[static_cast<size_t>(def_.position - 1)].isMood()) {
        editMode_ = true;
        // position counts from 1, so position 3 reads entries[2].
        const stores::Reminder& e = entries[static_cast<size_t>(def_.position - 1)].reminder();
        name_ = e.text;
        sound_ = storedIndex(e.sound, static_cast<int>(content.reminderSounds.size()));
        // A repeat that is none of the kinds offered reads as the first one.
        if (stores::repeatIndex(e.curRepeat) < content.repeatTimes.size()) repeat_ = e.curRepeat;
        // A column whose label is not found keeps the new reminder's start.
        if (e.time.size() >= 2)
            if (auto h = labelIndex(e.time.substr(0, 2), 24)) hour = *h;
        // Hours are characters 0 and 1, minutes characters 3 and 4, so "18:45" gives 18 and 45.
        // The length checks come first because substr throws when its start lies past the end; a
        // text of only "18" sets the hour and leaves the minute alone.
        if (e.time.size() >= 5)
            if (auto m = labelIndex(e.time.substr(3, 2), 60)) minute = *m;
    }
    // Comes last, because build() reads editMode_, name_, sound_ and repeat_ to fill the fields
    // and to decide on the Delete button.
    build(hour, minute);
}

ReminderEditor::~ReminderEditor() {
    native::setKeyboardFocus(nullptr);
    time_.reset();  // the time control first: it may hold timers over its rows
    if (box_) box_->removeSelf();
    // The name entry hangs directly in the screen's view, not in group_, so it has to be removed
    // by itself when the editor goes while it is open.
    if (entry_) entry_->removeSelf();
    if (group_) group_->removeSelf();
    display::markDirty();
}

std::unique_ptr<ReminderTimeInput> ReminderEditor::newPicker(display::Group& parent,
                                                             display::Bounds box, int hour,
                                                             int minute) {
    std::vector<std::string> hours, minutes;
    for (int i = 0; i < 24; ++i) hours.push_back(twoDigits(i));
    for (int i = 0; i < 60; ++i) minutes.push_back(twoDigits(i));
    // startIndex counts from 1: a time of 6:30 starts on rows 7 and 31, and PickerTime::time()
    // takes the 1 off again.
    auto picker = widget::newPickerWheel(&parent, {.left = box.xMin,
                                                   .top = box.yMin,
                                                   .width = box.width(),
                                                   .height = box.height(),
                                                   .rowHeight = 30,
                                                   .font = roman,
                                                   .fontSize = 20,
                                                   .columns = {{.labels = hours,
                                                                .align = display::Align::right,
                                                                .startIndex = hour + 1,
                                                                .name = "Hour"},
                                                               {.labels = minutes,
                                                                .align = display::Align::left,
                                                                .startIndex = minute + 1,
                                                                .name = "Minute"}}});
    picker->id = "timePicker";
    return std::make_unique<PickerTime>(picker);
}

void ReminderEditor::build(int hour, int minute) {
    const float w = contentWidth;
    const ColorPair& colors = def_.colors;
    const ReminderEditorLayout& L = def_.layout;
    float bottom = frame_.contentBottom();
    const float panelWidth = L.panelWidth > 0 ? L.panelWidth : w;
    const float panelLeft = (w - panelWidth) / 2;
    // With a content bottom of 500 and the default height of 340 the panel starts at 160. The
    // vertical offsets of the layout are added to this, except the buttons', which are measured up
    // from the bottom.
    float panelTop = bottom - L.panelHeight;

    // Below the bottom bar, which stays above the cover and live.
    group_ = display::newGroup(nullptr);
    auto& view = screen_.view();
    // Starts as the end of the list, so if the bar is not among the view's children the editor
    // goes on top. Otherwise the group takes the bar's place and the bar ends up just above it.
    size_t barIndex = view.numChildren();
    for (size_t i = 0; i < view.numChildren(); ++i)
        if (view.children()[i].get() == frame_.bottomBar()) barIndex = i;
    view.insertAt(barIndex, group_);
    // The editor holds the focus; the bottom bar above it stays live, its Back closes it.
    semantics::describe(*group_, {.modal = true});

    // The cover ends at the content bottom and so leaves the bar's area free. Its callback drops
    // the keyboard focus. The panel's own shield is added after it and lies on top.
    newShield(screen_.engine(), group_.get(), w / 2, bottom / 2, w, bottom, {1, 1, 1, 0.74f},
              [] { native::setKeyboardFocus(nullptr); });
    newShield(screen_.engine(), group_.get(), w / 2, panelTop + L.panelHeight / 2, panelWidth,
              L.panelHeight, colors.background);
    auto rule =
        display::newLine(group_.get(), panelLeft, panelTop, panelLeft + panelWidth, panelTop);
    rule->stroke = colors.foreground;
    rule->strokeWidth = 1;
    if (L.titleStrip > 0) {
        auto strip = display::newRect(group_.get(), w / 2, panelTop + L.titleStrip / 2, panelWidth,
                                      L.titleStrip);
        strip->fill = colors.foreground;
    }
    auto title = display::newText(group_.get(), L.title, w / 2, panelTop + L.titleY, roman,
                                  L.titleSize, 0, display::Align::center);
    title->fill = L.titleStrip > 0 ? white : colors.text();

    // An empty x range means centred: a 320 wide screen gives 70 to 250. A real range counts from
    // the panel's left edge. The box is a copy, so def_.layout keeps its relative values, and from
    // here on both axes are in screen coordinates, which is what the time control receives.
    display::Bounds box = L.timeBox;
    if (box.xMax <= box.xMin)
        box = {w / 2 - 90, box.yMin, w / 2 + 90, box.yMax};
    else
        box = {panelLeft + box.xMin, box.yMin, panelLeft + box.xMax, box.yMax};
    box.yMin += panelTop;
    box.yMax += panelTop;
    time_ = L.timeInput ? L.timeInput(*group_, box, hour, minute)
                        : newPicker(*group_, box, hour, minute);

    const auto& content = utilities::state().content;
    float fieldTop = panelTop + L.fieldTop;
    // The three value texts are kept so that later presses can rewrite them in place. A field
    // whose list is empty shows a blank value, since sound_ and repeat_ would then index nothing.
    nameLabel_ = field("Name", labelFor(name_), fieldTop, "nameField", [this] { openNameEntry(); });
    soundLabel_ = field(
        "Sound", content.reminderSounds.empty() ? "" : content.reminderSounds[sound_ - 1].name,
        fieldTop + L.fieldGap, "soundField", [this] { nextSound(); });
    repeatLabel_ = field(
        "Repeat",
        content.repeatTimes.empty() ? "" : content.repeatTimes[stores::repeatIndex(repeat_)].name,
        fieldTop + 2 * L.fieldGap, "repeatField", [this] { nextRepeat(); });

    // A browser cannot wake a page that is closed: there, and only there, the editor says so,
    // under the fields and above the buttons.
    if (screen_.engine().system.runsInBrowser()) {
        const float fieldsWidth = L.fieldWidth > 0 ? L.fieldWidth : panelWidth;
        // The note is centred between the last field's rule and the top of the buttons. With the
        // default layout and a bottom of 500 these are at 443 and 458, so it sits at 450.5.
        const float ruleY = fieldTop + 2 * L.fieldGap + L.fieldHeight / 2;
        const float buttonsTop = bottom - L.buttonFromBottom - L.buttonHeight / 2;
        auto note = display::newText(
            group_.get(), "In the browser, reminders arrive only while Brivolen is open.",
            panelLeft + L.fieldTitleX, (ruleY + buttonsTop) / 2, roman, L.noteTextSize,
            fieldsWidth - 2 * L.fieldTitleX);
        // Anchored at its left edge, as the field titles are, so that it lines up with them.
        note->anchorX = 0;
        note->id = "browserNote";
        note->fill = colors.text();
    }

    float by = bottom - L.buttonFromBottom;
    float right = panelLeft + panelWidth;
    // The positions are button centres. By default Save covers 84 to 12 units from the right edge
    // and Cancel 164 to 92, which leaves a gap of 8; a wider button needs new offsets as well.
    button("Save", right - L.saveFromRight, by, colors.foreground, "save", [this] { save(); });
    button("Cancel", right - L.cancelFromRight, by, colors.foreground, "cancel",
           [this] { finish(false); });
    // A new reminder has no stored group to delete, so it gets no Delete button.
    if (editMode_)
        button("Delete", panelLeft + L.deleteFromLeft, by, deleteRed, "delete",
               [this] { remove(); });

    // Set on the whole group after everything is in it, so all the parts fade in together.
    group_->alpha = 0;
    screen_.tween(group_, {.time = 150, .alpha = 1.0f});
    display::markDirty();
}

// The editor's own buttons act only while the name entry is closed.
void ReminderEditor::editorButton(const display::ObjectPtr& object, const std::string& id,
                                  std::function<void()> action) {
    // textEntry_ is tested at each press, not when the button is added, so the same buttons work
    // again once the name entry has closed.
    frame_.addButton(
        object,
        [this, action = std::move(action)] {
            if (!textEntry_) action();
        },
        id);
}

std::shared_ptr<display::Text> ReminderEditor::field(const std::string& title,
                                                     const std::string& value, float y,
                                                     const std::string& id,
                                                     std::function<void()> action) {
    const ReminderEditorLayout& L = def_.layout;
    const float panelWidth = L.panelWidth > 0 ? L.panelWidth : contentWidth;
    const float left = (contentWidth - panelWidth) / 2;
    const float width = L.fieldWidth > 0 ? L.fieldWidth : panelWidth;
    auto g = display::newGroup(group_.get());
    // The row answers across its width, not just on its words: the area stops 8 units short of
    // each side, while the rule below is inset by 16.
    display::newTouchArea(g.get(), left + width / 2, y, width - 16, L.fieldHeight);
    auto heading = display::newText(g.get(), title, left + L.fieldTitleX, y, bold, L.fieldTextSize);
    heading->anchorX = 0;
    heading->fill = def_.colors.text();
    auto label = display::newText(g.get(), value, left + L.fieldValueX, y, thin, L.fieldTextSize);
    label->anchorX = 0;
    label->fill = black;
    float ruleY = y + L.fieldHeight / 2;
    auto line = display::newLine(g.get(), left + 16, ruleY, left + width - 16, ruleY);
    line->stroke = ruleGrey;
    line->strokeWidth = 1;
    editorButton(g, id, std::move(action));
    // The caller keeps the value text, not the row, because the value is the only part that
    // changes later.
    return label;
}

void ReminderEditor::button(const std::string& text, float x, float y, Color face,
                            const std::string& id, std::function<void()> action) {
    auto g = display::newGroup(group_.get());
    const ReminderEditorLayout& L = def_.layout;
    auto r = display::newRect(g.get(), x, y, L.buttonWidth, L.buttonHeight);
    r->fill = face;
    auto label =
        display::newText(g.get(), text, x, y, roman, L.buttonTextSize, 0, display::Align::center);
    label->fill = white;
    editorButton(g, id, std::move(action));
    g->touchMinimum = 44;  // Save and Cancel: a full finger's height
}

// The name as the field shows it: its first line, no wider than the field, with dots where
// more of it follows (a name typed over several lines would otherwise run over the time picker).
std::string ReminderEditor::labelFor(const std::string& name) const {
    // A text without a parent, used only for measuring. It must have the font and size that
    // field() gives the value, or the computed width would not match what is shown.
    auto measure = display::newText(nullptr, "", 0, 0, thin, def_.layout.fieldTextSize);
    size_t lineEnd = name.find_first_of("\r\n");
    // Without a line break lineEnd is npos, and substr then takes the whole name.
    std::string shown = name.substr(0, lineEnd);
    // "Call home  " followed by a second line becomes "Call home...", and a name that begins with
    // a line break becomes just "...". The dots are added before the width is checked, so they
    // count towards nameLabelWidth.
    if (lineEnd != std::string::npos) {
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
        shown += "...";
    }
    return display::shortenToWidth(shown, def_.layout.nameLabelWidth,
                                   [&measure](const std::string& s) {
                                       measure->setText(s);
                                       return measure->width();
                                   });
}

void ReminderEditor::openNameEntry() {
    // Set before anything is built, so that Save, Cancel, Delete and the fields stop acting at
    // once; finishNameEntry() clears it.
    textEntry_ = true;
    const float w = contentWidth, h = contentHeight;
    const float top = def_.layout.entryFromScreenTop ? 0 : yTopSafe;
    entry_ = display::newGroup(&screen_.view());  // above everything, the bottom bar included
    newShield(screen_.engine(), entry_.get(), w / 2, h / 2, w, h, {1, 1, 1, 0.96f});
    entry_->y = h;

    // On a screen 480 high the box is 202 high and runs from 50 to 252 below `top`, which leaves
    // the lower part of the screen free.
    float boxHeight = h / 2 - 38;
    box_ = native::newTextBox(w / 2, top + 50 + boxHeight / 2, w - 48, boxHeight);
    box_->follow(screen_.viewPtr());
    box_->setFont(thin, 12);
    box_->setTextColor({0.5f, 0.5f, 0.5f, 1});
    box_->setHasBackground(false);
    box_->setText(name_);
    box_->setVisible(false);
    // Focus is requested while the box is still hidden; the box and Done appear together when the
    // slide ends.
    native::setKeyboardFocus(box_.get());

    auto done = display::newGroup(entry_.get());
    auto label = display::newText(done.get(), "Done", w - 40, top + 24, roman, 17, 0,
                                  display::Align::center);
    label->fill = def_.colors.text();
    display::newTouchArea(done.get(), w - 50, top + 24, 100, 44);
    done->isVisible = false;
    frame_.addButton(
        done, [this] { finishNameEntry(); }, "done");
    // The name entry holds the focus over everything; Escape is its Done.
    semantics::describe(*entry_, {.modal = true});
    semantics::describe(*done, {.role = semantics::Role::button, .name = "Done", .back = true});

    // The callback holds the button weakly, so a pending slide does not keep it alive, and lock()
    // gives null once the button is gone.
    std::weak_ptr<display::Group> weakDone = done;
    screen_.tween(entry_, {.time = 200, .y = 0.0f, .onComplete = [this, weakDone] {
                               if (auto d = weakDone.lock()) d->isVisible = true;
                               if (box_) box_->setVisible(true);
                               display::markDirty();
                           }});
    display::markDirty();
}

void ReminderEditor::finishNameEntry() {
    // A second Done finds the flag cleared and does nothing.
    if (!textEntry_) return;
    native::setKeyboardFocus(nullptr);
    textEntry_ = false;
    // name_ takes the full text, line breaks included, and must do so before the box is dropped.
    // Only the label is shortened, so reopening the entry or saving still has the whole name.
    if (box_) name_ = box_->text();
    nameLabel_->setText(labelFor(name_));
    if (box_) box_->removeSelf();
    box_.reset();
    if (entry_) entry_->removeSelf();
    entry_.reset();
    display::markDirty();
}

void ReminderEditor::nextSound() {
    const auto& sounds = utilities::state().content.reminderSounds;
    if (sounds.empty()) return;
    // Steps through 1..size and wraps: with 3 sounds, 1 gives 2, and 3 gives 3 % 3 + 1 = 1.
    sound_ = sound_ % static_cast<int>(sounds.size()) + 1;
    const auto& sound = sounds[static_cast<size_t>(sound_ - 1)];
    soundLabel_->setText(sound.name);
    auto& audio = screen_.engine().audio;
    if (audio && def_.preview) {
        audio::AudioHandle& preview = *def_.preview;
        // The channel is stopped before the previous sound is disposed of, so a sound is not
        // released while it plays there. Disposing on each press keeps loaded previews from piling
        // up; on the first press the handle may not be valid yet.
        audio->stop(channels::reminderPreview);
        if (preview.isValid()) audio->dispose(preview);
        preview = audio->loadSound(system::assetPath(sound.file));
        audio->play(preview, {.channel = channels::reminderPreview});
    }
    display::markDirty();
}

void ReminderEditor::nextRepeat() {
    const auto& repeats = utilities::state().content.repeatTimes;
    if (repeats.empty()) return;
    // repeat_ is a kind, not a number, so it is turned into a position, moved on by one and turned
    // back. With 4 kinds, position 3 wraps to 0.
    repeat_ = stores::repeatAt((stores::repeatIndex(repeat_) + 1) % repeats.size());
    repeatLabel_->setText(repeats[stores::repeatIndex(repeat_)].name);
    display::markDirty();
}

std::optional<int> ReminderEditor::editedGroup() const {
    if (!editMode_) return std::nullopt;
    // The list is read again at each call, so it must outlive the editor and still have the edited
    // reminder at `position` when Save or Delete is pressed.
    return groupOf((*def_.entries)[static_cast<size_t>(def_.position - 1)]);
}

void ReminderEditor::save() {
    // The time control is asked only now, whereas the other values were kept up to date by their
    // fields.
    auto [hour, minute] = time_->time();
    ReminderDraft draft{.day = def_.day,
                        .hour = hour,
                        .minute = minute,
                        .text = name_,
                        .sound = sound_,
                        .repeat = repeat_};
    SaveResult result = saveReminder(screen_.engine(), draft, editedGroup());
    // Both failures return without calling finish(), so the editor stays open with the user's
    // choices and Save can be pressed again.
    if (result.outcome == SaveOutcome::inPast) {
        utilities::showAlert(screen_.engine(), "Alert",
                             "You cannot set a reminder for a time in the past", "OK");
        return;
    }
    if (result.outcome == SaveOutcome::notSaved) {
        utilities::showAlert(screen_.engine(), "Not Saved",
                             "Your reminder could not be saved. Please try again.", "OK");
        return;
    }
    finish(true);
}

void ReminderEditor::remove() {
    auto group = editedGroup();
    // Empty for a new reminder, which has nothing stored to delete.
    if (!group) return;
    if (!deleteReminder(screen_.engine(), *group)) {
        // The rows and their notifications are as they were; the editor stays open to retry.
        utilities::showAlert(screen_.engine(), "Not Deleted",
                             "Your reminder could not be deleted. Please try again.", "OK");
        return;
    }
    finish(true);
}

void ReminderEditor::finish(bool changed) {
    // A copy: the screen drops the editor, and with it this member, inside the call.
    auto done = onDone;
    // The editor may no longer exist when this returns, so no member may be used afterwards, here
    // or in the callers; save() and remove() therefore call finish() as their last step.
    if (done) done(changed);
}

}  // namespace app::scenes
