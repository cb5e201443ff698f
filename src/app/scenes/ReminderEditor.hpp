#pragma once
// The reminder editor that the calendars lay over their month: a time picker, the name (with
// its full-screen name entry), the sound (each press plays the next one) and the repeat, and
// Save, Cancel and, for a stored reminder, Delete. It sits below the screen's bottom bar, which
// stays live above it. A member of the screen; event thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/helpers/calendarModel.hpp"
#include "app/helpers/frame.hpp"
#include "engine/Engine.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/widget/PickerWheel.hpp"

namespace app::scenes {

/// The editor's time-of-day control: the phone's picker wheel, or a screen's own wheels.
class ReminderTimeInput {
  public:
    virtual ~ReminderTimeInput() = default;
    /// The picked hour (0..23) and minute (0..59), as Save reads them.
    virtual std::pair<int, int> time() const = 0;
};

/// Builds a time control into `parent` inside `box` (content units), showing hour:minute.
using ReminderTimeFactory = std::function<std::unique_ptr<ReminderTimeInput>(
    engine::display::Group& parent, engine::display::Bounds box, int hour, int minute)>;

/// Where the editor's parts stand and how large they are. Offsets are from the panel's top
/// left; the panel's bottom is the frame's content bottom and it is centred across the screen.
struct ReminderEditorLayout {
    float panelWidth = 0;  ///< 0: the screen's width
    float panelHeight = 340;
    std::string title = "Reminders";
    float titleSize = 18, titleY = 18;
    /// The title in white on a strip of the foreground colour, this high (0: no strip).
    float titleStrip = 0;
    engine::display::Bounds timeBox{0, 36, 0, 186};  ///< xMax 0: centred, 180 wide
    float fieldTop = 204, fieldGap = 32, fieldTextSize = 14;
    float fieldWidth = 0;  ///< 0: the panel's width
    float fieldTitleX = 20, fieldValueX = 96, fieldHeight = 30;
    float buttonWidth = 72, buttonHeight = 32, buttonTextSize = 15, buttonFromBottom = 26;
    float saveFromRight = 48, cancelFromRight = 128, deleteFromLeft = 48;
    float nameLabelWidth = 180;
    /// The size of the line that says what a reminder can do in a browser (shown only there).
    float noteTextSize = 10;
    /// Where the name entry's box and "Done" are measured from: the top safe inset, or the
    /// very top of the screen.
    bool entryFromScreenTop = false;
    /// A new reminder's time.
    int startHour = 6, startMinute = 30;
    /// The time control; empty builds the picker wheel.
    ReminderTimeFactory timeInput;
};

/// What an editor opens with.
struct ReminderEditorDef {
    ColorPair colors;
    /// The day a save is for; kept whatever the screen's selection does meanwhile.
    calendar::Date day;
    /// The diary as the screen shows it; `position` (1-based) is the reminder row to edit, 0 a
    /// new reminder.
    const calendar::EntryList* entries = nullptr;
    int position = 0;
    /// The sound preview's handle, the screen's own, so a preview that plays on after the
    /// editor closed is stopped at the screen's exit.
    engine::audio::AudioHandle* preview = nullptr;
    ReminderEditorLayout layout;
};

class ReminderEditor {
  public:
    /// Builds the editor over `screen`, below the frame's bottom bar, fading in.
    ReminderEditor(engine::scene::Scene& screen, Frame& frame, ReminderEditorDef def);
    ~ReminderEditor();
    ReminderEditor(const ReminderEditor&) = delete;
    ReminderEditor& operator=(const ReminderEditor&) = delete;

    /// Told when the editor is done: `changed` when the stored reminders changed (saved or
    /// deleted). The screen drops the editor then; nothing of it is used after the call.
    std::function<void(bool changed)> onDone;

  private:
    void build(int hour, int minute);
    std::unique_ptr<ReminderTimeInput> newPicker(engine::display::Group& parent,
                                                 engine::display::Bounds box, int hour, int minute);
    void editorButton(const engine::display::ObjectPtr& object, const std::string& id,
                      std::function<void()> action);
    std::shared_ptr<engine::display::Text> field(const std::string& title, const std::string& value,
                                                 float y, const std::string& id,
                                                 std::function<void()> action);
    void button(const std::string& text, float x, float y, engine::display::Color face,
                const std::string& id, std::function<void()> action);
    std::string labelFor(const std::string& name) const;
    void openNameEntry();
    void finishNameEntry();
    void nextSound();
    void nextRepeat();
    std::optional<int> editedGroup() const;
    void save();
    void remove();
    void finish(bool changed);

    engine::scene::Scene& screen_;
    Frame& frame_;
    ReminderEditorDef def_;
    bool editMode_ = false;
    std::string name_ = "Remind me to...";
    int sound_ = 1;
    stores::Repeat repeat_ = stores::Repeat::never;
    bool textEntry_ = false;
    std::shared_ptr<engine::display::Group> group_;
    std::unique_ptr<ReminderTimeInput> time_;
    std::shared_ptr<engine::display::Text> nameLabel_, soundLabel_, repeatLabel_;
    // The full-screen name entry.
    std::shared_ptr<engine::display::Group> entry_;
    std::shared_ptr<engine::native::TextBox> box_;
};

}  // namespace app::scenes
