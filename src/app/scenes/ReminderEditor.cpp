#include "app/scenes/ReminderEditor.hpp"

#include "app/config.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/display/TextFit.hpp"
#include "engine/system/Assets.hpp"

namespace app::scenes {

using namespace engine;
using namespace app::calendar;

namespace {

const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color deleteRed{0.698f, 0.075f, 0.133f, 1};
const Color ruleGrey{0.8f, 0.8f, 0.8f, 1};
constexpr float nameLabelWidth = 180;

// A stored 1-based index, or 1 when it is not one of the list's.
int storedIndex(const std::string& text, int count) {
    auto n = stores::toWholeNumber(text);
    return n && *n >= 1 && *n <= count ? *n : 1;
}

std::optional<int> labelIndex(const std::string& label, int count) {
    for (int i = 0; i < count; ++i)
        if (twoDigits(i) == label) return i;
    return std::nullopt;
}

}  // namespace

ReminderEditor::ReminderEditor(scene::Scene& screen, Frame& frame, ReminderEditorDef def)
    : screen_(screen), frame_(frame), def_(std::move(def)) {
    int hour = 6, minute = 30;
    const auto& content = utilities::state().content;
    const EntryList& entries = *def_.entries;
    if (def_.position >= 1 && def_.position <= static_cast<int>(entries.size())) {
        editMode_ = true;
        const Entry& e = entries[static_cast<size_t>(def_.position - 1)];
        name_ = e.text1;
        sound_ = storedIndex(e.sound, static_cast<int>(content.reminderSounds.size()));
        repeat_ = storedIndex(e.curRepeat, static_cast<int>(content.repeatTimes.size()));
        // A column whose label is not found keeps the new reminder's start.
        if (e.time.size() >= 2)
            if (auto h = labelIndex(e.time.substr(0, 2), 24)) hour = *h;
        if (e.time.size() >= 5)
            if (auto m = labelIndex(e.time.substr(3, 2), 60)) minute = *m;
    }
    build(hour, minute);
}

ReminderEditor::~ReminderEditor() {
    native::setKeyboardFocus(nullptr);
    if (box_) box_->removeSelf();
    if (entry_) entry_->removeSelf();
    if (group_) group_->removeSelf();
    display::markDirty();
}

void ReminderEditor::build(int hour, int minute) {
    const float w = contentWidth;
    const ColorPair& colors = def_.colors;
    float bottom = frame_.contentBottom();
    const float panelHeight = 340;
    float panelTop = bottom - panelHeight;

    // Below the bottom bar, which stays above the cover and live.
    group_ = display::newGroup(nullptr);
    auto& view = screen_.view();
    size_t barIndex = view.numChildren();
    for (size_t i = 0; i < view.numChildren(); ++i)
        if (view.children()[i].get() == frame_.bottomBar()) barIndex = i;
    view.insertAt(barIndex, group_);

    newShield(group_.get(), w / 2, bottom / 2, w, bottom, {1, 1, 1, 0.74f},
              [] { native::setKeyboardFocus(nullptr); });
    newShield(group_.get(), w / 2, panelTop + panelHeight / 2, w, panelHeight, colors.background);
    auto rule = display::newLine(group_.get(), 0, panelTop, w, panelTop);
    rule->stroke = colors.foreground;
    rule->strokeWidth = 1;
    auto title = display::newText(group_.get(), "Reminders", w / 2, panelTop + 18, roman, 18, 0,
                                  display::Align::center);
    title->fill = colors.text();

    std::vector<std::string> hours, minutes;
    for (int i = 0; i < 24; ++i) hours.push_back(twoDigits(i));
    for (int i = 0; i < 60; ++i) minutes.push_back(twoDigits(i));
    picker_ = widget::newPickerWheel(
        group_.get(),
        {.left = w / 2 - 90,
         .top = panelTop + 36,
         .width = 180,
         .height = 150,
         .rowHeight = 30,
         .font = roman,
         .fontSize = 20,
         .columns = {
             {.labels = hours, .align = display::Align::right, .startIndex = hour + 1},
             {.labels = minutes, .align = display::Align::left, .startIndex = minute + 1}}});
    picker_->id = "timePicker";

    const auto& content = utilities::state().content;
    float fieldTop = panelTop + 204;
    nameLabel_ = field("Name", labelFor(name_), fieldTop, "nameField", [this] { openNameEntry(); });
    soundLabel_ = field(
        "Sound", content.reminderSounds.empty() ? "" : content.reminderSounds[sound_ - 1].name,
        fieldTop + 32, "soundField", [this] { nextSound(); });
    repeatLabel_ =
        field("Repeat", content.repeatTimes.empty() ? "" : content.repeatTimes[repeat_ - 1].name,
              fieldTop + 64, "repeatField", [this] { nextRepeat(); });

    float by = bottom - 26;
    button("Save", w - 48, by, colors.foreground, "save", [this] { save(); });
    button("Cancel", w - 128, by, colors.foreground, "cancel", [this] { finish(false); });
    if (editMode_) button("Delete", 48, by, deleteRed, "delete", [this] { remove(); });

    group_->alpha = 0;
    screen_.tween(group_, {.time = 150, .alpha = 1.0f});
    display::markDirty();
}

// The editor's own buttons act only while the name entry is closed.
void ReminderEditor::editorButton(const display::ObjectPtr& object, const std::string& id,
                                  std::function<void()> action) {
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
    auto g = display::newGroup(group_.get());
    display::newTouchArea(g.get(), contentWidth / 2, y, contentWidth - 16, 30);
    auto heading = display::newText(g.get(), title, 20, y, bold, 14);
    heading->anchorX = 0;
    heading->fill = def_.colors.text();
    auto label = display::newText(g.get(), value, 96, y, thin, 14);
    label->anchorX = 0;
    label->fill = black;
    auto line = display::newLine(g.get(), 16, y + 15, contentWidth - 16, y + 15);
    line->stroke = ruleGrey;
    line->strokeWidth = 1;
    editorButton(g, id, std::move(action));
    return label;
}

void ReminderEditor::button(const std::string& text, float x, float y, Color face,
                            const std::string& id, std::function<void()> action) {
    auto g = display::newGroup(group_.get());
    auto r = display::newRect(g.get(), x, y, 72, 32);
    r->fill = face;
    auto label = display::newText(g.get(), text, x, y, roman, 15, 0, display::Align::center);
    label->fill = white;
    editorButton(g, id, std::move(action));
}

// The name as the field shows it: its first line, no wider than the field, with dots where
// more of it follows (a name typed over several lines would otherwise run over the time picker).
std::string ReminderEditor::labelFor(const std::string& name) const {
    auto measure = display::newText(nullptr, "", 0, 0, thin, 14);
    size_t lineEnd = name.find_first_of("\r\n");
    std::string shown = name.substr(0, lineEnd);
    if (lineEnd != std::string::npos) {
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
        shown += "...";
    }
    return display::shortenToWidth(shown, nameLabelWidth, [&measure](const std::string& s) {
        measure->setText(s);
        return measure->width();
    });
}

void ReminderEditor::openNameEntry() {
    textEntry_ = true;
    const float w = contentWidth, h = contentHeight;
    entry_ = display::newGroup(&screen_.view());  // above everything, the bottom bar included
    newShield(entry_.get(), w / 2, h / 2, w, h, {1, 1, 1, 0.96f});
    entry_->y = h;

    float boxHeight = h / 2 - 38;
    box_ = native::newTextBox(w / 2, yTopSafe + 50 + boxHeight / 2, w - 48, boxHeight);
    box_->follow(screen_.viewPtr());
    box_->setFont(thin, 12);
    box_->setTextColor({0.5f, 0.5f, 0.5f, 1});
    box_->setHasBackground(false);
    box_->setText(name_);
    box_->setVisible(false);
    native::setKeyboardFocus(box_.get());

    auto done = display::newGroup(entry_.get());
    auto label = display::newText(done.get(), "Done", w - 40, yTopSafe + 24, roman, 17, 0,
                                  display::Align::center);
    label->fill = def_.colors.text();
    display::newTouchArea(done.get(), w - 50, yTopSafe + 24, 100, 44);
    done->isVisible = false;
    frame_.addButton(
        done, [this] { finishNameEntry(); }, "done");

    std::weak_ptr<display::Group> weakDone = done;
    screen_.tween(entry_, {.time = 200, .y = 0.0f, .onComplete = [this, weakDone] {
                               if (auto d = weakDone.lock()) d->isVisible = true;
                               if (box_) box_->setVisible(true);
                               display::markDirty();
                           }});
    display::markDirty();
}

void ReminderEditor::finishNameEntry() {
    if (!textEntry_) return;
    native::setKeyboardFocus(nullptr);
    textEntry_ = false;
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
    sound_ = sound_ % static_cast<int>(sounds.size()) + 1;
    const auto& sound = sounds[static_cast<size_t>(sound_ - 1)];
    soundLabel_->setText(sound.name);
    auto& audio = Engine::current().audio;
    if (audio && def_.preview) {
        audio::AudioHandle& preview = *def_.preview;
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
    repeat_ = repeat_ % static_cast<int>(repeats.size()) + 1;
    repeatLabel_->setText(repeats[static_cast<size_t>(repeat_ - 1)].name);
    display::markDirty();
}

std::optional<int> ReminderEditor::editedGroup() const {
    if (!editMode_) return std::nullopt;
    return groupOf((*def_.entries)[static_cast<size_t>(def_.position - 1)]);
}

void ReminderEditor::save() {
    auto values = picker_->selectedValues();
    ReminderDraft draft{.day = def_.day,
                        .hour = values[0].index - 1,
                        .minute = values[1].index - 1,
                        .text = name_,
                        .sound = sound_,
                        .repeat = repeat_};
    SaveResult result = saveReminder(draft, editedGroup());
    if (result.outcome == SaveOutcome::inPast) {
        utilities::showAlert("Alert", "You cannot set a reminder for a time in the past", "OK");
        return;
    }
    if (result.outcome == SaveOutcome::notSaved) {
        utilities::showAlert("Not Saved", "Your reminder could not be saved. Please try again.",
                             "OK");
        return;
    }
    finish(true);
}

void ReminderEditor::remove() {
    auto group = editedGroup();
    if (!group) return;
    if (!deleteReminder(*group)) {
        // The rows and their notifications are as they were; the editor stays open to retry.
        utilities::showAlert("Not Deleted", "Your reminder could not be deleted. Please try again.",
                             "OK");
        return;
    }
    finish(true);
}

void ReminderEditor::finish(bool changed) {
    // A copy: the screen drops the editor, and with it this member, inside the call.
    auto done = onDone;
    if (done) done(changed);
}

}  // namespace app::scenes
