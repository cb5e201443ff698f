// "calendar": one month of the mood diary at a time, Monday first, with a mark for each day's
// moods or reminders; a selected day opens its day view, and the reminder control or a
// reminder's "Edit" button opens the reminder editor over the screen. Only the bottom bar stays
// live above the editor; the editor keeps the day it was opened for, so clearing the selection
// with the toggle meanwhile never leaves a save without a day.
#include "app/scenes/calendar.hpp"

#include <algorithm>
#include <cmath>

#include "app/config.hpp"
#include "app/helpers/calendarModel.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/system/Assets.hpp"
#include "engine/widget/PickerWheel.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {
namespace {

using namespace engine;
using namespace app::calendar;

const Color black{0, 0, 0, 1};
const Color white{1, 1, 1, 1};
const Color weekendGrey{0.39f, 0.39f, 0.39f, 1};
const Color reminderTeal{0.075f, 0.573f, 0.541f, 1};
const Color deleteRed{0.698f, 0.075f, 0.133f, 1};
const Color ruleGrey{0.8f, 0.8f, 0.8f, 1};

constexpr float cellHeight = 42;
constexpr float gridLeft = 12;
constexpr float firstRowTop = 138;  // below the top safe inset
constexpr float dayViewHeight = 264;
constexpr float nameLabelWidth = 180;
constexpr int previewChannel = 3;

// Calls `fn` on a release inside `object` of a touch that began on it; every phase is taken.
void onRelease(display::Object& object, std::function<void()> fn) {
    display::Object* o = &object;
    input::addTouchListener(object, [o, fn = std::move(fn)](const input::TouchEvent& e) {
        auto& in = Engine::current().input;
        if (e.phase == input::Phase::began) {
            in.setFocus(o, e.id);
        } else if (e.phase == input::Phase::ended || e.phase == input::Phase::cancelled) {
            in.setFocus(nullptr, e.id);
            if (e.phase == input::Phase::ended && o->contentBounds().contains(e.x, e.y)) fn();
        }
        return true;
    });
}

// A rectangle that takes touches without being drawn.
std::shared_ptr<display::Rect> touchArea(display::Group* parent, float x, float y, float w,
                                         float h) {
    auto r = display::newRect(parent, x, y, w, h);
    r->isVisible = false;
    r->isHitTestable = true;
    return r;
}

// A rectangle that draws and swallows every touch on it.
std::shared_ptr<display::Rect> shield(display::Group* parent, float x, float y, float w, float h,
                                      Color fill, std::function<void()> onReleased = {}) {
    auto r = display::newRect(parent, x, y, w, h);
    r->fill = fill;
    input::addTouchListener(*r, [fn = std::move(onReleased)](const input::TouchEvent& e) {
        if (e.phase == input::Phase::ended && fn) fn();
        return true;
    });
    return r;
}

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
                                                         .backTarget = "wellbeing",
                                                         .backIndex = 1});
        frame_->onPress = [this](const Press& p) { return onPress(p); };
        if (auto* bg = frame_->background())
            input::addTouchListener(*bg, [this](const input::TouchEvent& e) {
                if (e.phase == input::Phase::ended) deselect();
                return true;
            });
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
        audio->stop(previewChannel);
        if (preview_.isValid()) audio->dispose(preview_);
        preview_ = {};
    }

  private:
    // The editor's state, made afresh at each opening.
    struct Editor {
        bool editMode = false;
        int editedPosition = 0;
        Date day;
        std::string name = "Remind me to...";
        int sound = 1, repeat = 1;
        bool textEntry = false;
        std::shared_ptr<display::Group> group;
        std::shared_ptr<widget::PickerWheel> picker;
        std::shared_ptr<display::Text> nameLabel, soundLabel, repeatLabel;
        // The full-screen name entry.
        std::shared_ptr<display::Group> entry;
        std::shared_ptr<native::TextBox> box;
    };

    void load() {
        entries_ = stores::readCalendar();
        index_ = DayIndex(entries_);
    }

    float top() const { return yTopSafe; }

    void buildCaptions() {
        auto& g = frame_->content();
        const float w = contentWidth;
        yearCaption_ =
            display::newText(&g, "", w / 2, top() + 62, thin, 16, 0, display::Align::center);
        yearCaption_->fill = colors_.foreground;
        yearCaption_->id = "yearCaption";
        monthCaption_ =
            display::newText(&g, "", w / 2, top() + 90, roman, 20, 0, display::Align::center);
        monthCaption_->fill = colors_.foreground;
        monthCaption_->id = "monthCaption";

        for (int side = -1; side <= 1; side += 2) {
            auto arrow = display::newGroup(&g);
            auto image =
                display::newImageRect(arrow.get(), "images/wellbeing/monthArrow.png", 30, 30);
            image->x = side < 0 ? 36 : w - 36;
            image->y = top() + 90;
            image->fill = colors_.foreground;
            if (side > 0) image->xScale = -1;  // the picture points left
            touchArea(arrow.get(), image->x, image->y, 44, 44);
            frame_->addPressable(arrow, side < 0 ? "previousMonth" : "nextMonth", std::nullopt,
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
        auto* bar = frame_->bottomBar();
        const float w = contentWidth;
        float middle = contentHeight - yBotSafe - navBarHeight / 2;

        toggle_ = display::newGroup(bar);
        // The dimming sits on an inner group, so the press handling's own opacity leaves it.
        toggleFace_ = display::newGroup(toggle_.get());
        toggleLabel_ = display::newText(toggleFace_.get(), "View Day", w / 2, middle, roman, 16, 0,
                                        display::Align::center);
        toggleLabel_->fill = colors_.foreground;
        touchArea(toggle_.get(), w / 2, middle, 110, 44);
        toggleFace_->alpha = 0.4f;
        frame_->addPressable(toggle_, "toggleDay", std::nullopt, "toggleDay");

        auto control = display::newGroup(bar);
        auto cog = display::newImageRect(control.get(), "images/help/cog.png", 38, 38);
        cog->x = w - 30;
        cog->y = middle;
        cog->fill = colors_.foreground;
        auto bell =
            display::newImageRect(control.get(), "images/wellbeing/reminderIcon.png", 18, 18);
        bell->x = cog->x;
        bell->y = middle;
        touchArea(control.get(), cog->x, middle, 60, 44);
        frame_->addPressable(control, "reminder", std::nullopt, "reminder");
    }

    bool onPress(const Press& p) {
        const std::string& t = p.targetScene;
        if (t == "back") {
            if (!editor_) return false;
            closeEditor();
            return true;
        }
        if (t == "previousMonth" || t == "nextMonth") {
            shown_ = t == "nextMonth" ? nextMonth(shown_) : previousMonth(shown_);
            buildGrid();
        } else if (t == "toggleDay") {
            if (dayViewOpen_)
                closeDayView();
            else if (selected_)
                openDayView();
        } else if (t == "reminder") {
            openEditor(false, 0);
        } else if (t == "edit") {
            openEditor(true, std::stoi(p.id.substr(5)));
        } else if (t == "nameField") {
            if (editor_ && !editor_->textEntry) openNameEntry();
        } else if (t == "soundField") {
            if (editor_ && !editor_->textEntry) nextSound();
        } else if (t == "repeatField") {
            if (editor_ && !editor_->textEntry) nextRepeat();
        } else if (t == "save") {
            if (editor_ && !editor_->textEntry) save();
        } else if (t == "cancel") {
            if (editor_ && !editor_->textEntry) closeEditor();
        } else if (t == "delete") {
            if (editor_ && !editor_->textEntry) remove();
        } else if (t == "done") {
            finishNameEntry();
        } else {
            return false;
        }
        return true;
    }

    // Month grid.

    void buildGrid() {
        deselect();
        grid_->clear();
        numbers_.clear();
        monthCaption_->setText(monthNames[static_cast<size_t>(shown_.month - 1)]);
        yearCaption_->setText(std::to_string(shown_.year));

        month_ = buildMonthGrid(shown_, entries_, index_, today_);
        const float cellWidth = (contentWidth - 24) / 7;
        for (const DayCell& cell : month_.days) {
            float cx = gridLeft + cellWidth * (static_cast<float>(cell.column) - 0.5f);
            float rowTop = top() + firstRowTop + cellHeight * static_cast<float>(cell.row - 1);
            float ny = rowTop + 12;
            int day = cell.day;
            auto area = touchArea(grid_.get(), cx, rowTop + cellHeight / 2, cellWidth, cellHeight);
            onRelease(*area, [this, day] { select(day); });
            auto number = display::newText(grid_.get(), std::to_string(day), cx, ny,
                                           cell.isToday ? roman : thin,
                                           cell.isToday ? 16.0f : 14.0f, 0, display::Align::center);
            number->fill = cell.isWeekend() ? weekendGrey : black;
            numbers_.push_back(number);
            for (int mark : cell.marks) {
                auto dot = display::newImageRect(grid_.get(), markImage(mark), 12, 12);
                dot->x = cx;
                dot->y = ny + 20;
                onRelease(*dot, [this, day] { select(day); });
            }
        }
        display::markDirty();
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
        const float w = contentWidth;
        float bottom = frame_->contentBottom();
        dayView_ = display::newGroup(&frame_->content());
        shield(dayView_.get(), w / 2, bottom - dayViewHeight / 2, w, dayViewHeight, white);
        auto rule =
            display::newLine(dayView_.get(), 0, bottom - dayViewHeight, w, bottom - dayViewHeight);
        rule->stroke = colors_.foreground;
        rule->strokeWidth = 1;
        auto list = widget::newScrollView(dayView_.get(), {.left = 0,
                                                           .top = bottom - dayViewHeight + 2,
                                                           .width = w,
                                                           .height = dayViewHeight - 4,
                                                           .bottomPadding = 40});

        auto blocks = dayBlocks(cell.entries, entries_, Engine::current().system.format("%H:%M"));
        if (blocks.empty()) {
            auto text = display::newText(nullptr, emptyDayText, 16, 14, thin, 14, w - 32);
            text->anchorX = text->anchorY = 0;
            text->fill = black;
            list->insert(text);
        }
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
            auto heading = display::newText(nullptr, b.heading, 16, y, roman, 14);
            heading->anchorX = heading->anchorY = 0;
            heading->fill = black;
            list->insert(heading);
            if (b.mark) {
                auto dot = display::newImageRect(nullptr, markImage(b.mark), 12, 12);
                dot->x = heading->contentBounds().xMax + 8;
                dot->y = y + heading->lineHeight() / 2;
                list->insert(dot);
            }
            y += heading->lineHeight() + 4;
            float bodyWidth = b.isReminder ? w - 32 - 64 : w - 32;
            auto body = display::newText(nullptr, b.body, 16, y, thin, 13, bodyWidth);
            body->anchorX = body->anchorY = 0;
            body->fill = b.isReminder ? reminderTeal : black;
            list->insert(body);
            float bodyHeight = std::max(body->lineHeight(), body->height());
            if (b.isReminder) {
                auto edit = display::newGroup(nullptr);
                auto face = display::newRect(edit.get(), w - 44, y + 11, 52, 24);
                face->fill = colors_.foreground;
                auto label = display::newText(edit.get(), "Edit", face->x, face->y, roman, 13, 0,
                                              display::Align::center);
                label->fill = white;
                list->insert(edit);
                // A finger that moves off the button scrolls the list instead of pressing it.
                std::weak_ptr<widget::ScrollView> weakList = list;
                input::addTouchListener(*edit, [weakList](const input::TouchEvent& e) {
                    if (e.phase != input::Phase::moved || std::fabs(e.y - e.yStart) < 8)
                        return false;
                    if (auto l = weakList.lock()) l->takeFocus(e);
                    return true;
                });
                frame_->addPressable(edit, "edit", std::nullopt,
                                     "edit-" + std::to_string(b.position));
                bodyHeight = std::max(bodyHeight, 24.0f);
            }
            y += bodyHeight + 12;
        }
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

    void openEditor(bool editMode, int position) {
        if (editor_) {
            closeEditor();
            return;
        }
        if (!selected_) {
            utilities::showAlert("Alert", "Please select a day before trying to add a reminder",
                                 "OK");
            return;
        }
        editor_ = std::make_unique<Editor>();
        Editor& ed = *editor_;
        ed.editMode = editMode;
        ed.editedPosition = position;
        ed.day = month_.days[static_cast<size_t>(*selected_ - 1)].date();
        int hour = 6, minute = 30;
        const auto& content = utilities::state().content;
        if (editMode && position >= 1 && position <= static_cast<int>(entries_.size())) {
            const Entry& e = entries_[static_cast<size_t>(position - 1)];
            ed.name = e.text1;
            ed.sound = storedIndex(e.sound, static_cast<int>(content.reminderSounds.size()));
            ed.repeat = storedIndex(e.curRepeat, static_cast<int>(content.repeatTimes.size()));
            // A column whose label is not found keeps the create-mode start.
            if (e.time.size() >= 2)
                if (auto h = labelIndex(e.time.substr(0, 2), 24)) hour = *h;
            if (e.time.size() >= 5)
                if (auto m = labelIndex(e.time.substr(3, 2), 60)) minute = *m;
        }
        buildEditor(hour, minute);
    }

    // A stored 1-based index, or 1 when it is not one of the list's.
    static int storedIndex(const std::string& text, int count) {
        auto n = stores::toNumber(text);
        return n && *n >= 1 && *n <= count && *n == static_cast<int>(*n) ? static_cast<int>(*n) : 1;
    }

    static std::optional<int> labelIndex(const std::string& label, int count) {
        for (int i = 0; i < count; ++i)
            if (twoDigits(i) == label) return i;
        return std::nullopt;
    }

    void buildEditor(int hour, int minute) {
        Editor& ed = *editor_;
        const float w = contentWidth;
        float bottom = frame_->contentBottom();
        const float panelHeight = 340;
        float panelTop = bottom - panelHeight;

        // Below the bottom bar, which stays above the cover and live.
        ed.group = display::newGroup(nullptr);
        auto& view = this->view();
        size_t barIndex = view.numChildren();
        for (size_t i = 0; i < view.numChildren(); ++i)
            if (view.children()[i].get() == frame_->bottomBar()) barIndex = i;
        view.insertAt(barIndex, ed.group);

        shield(ed.group.get(), w / 2, bottom / 2, w, bottom, {1, 1, 1, 0.74f},
               [] { native::setKeyboardFocus(nullptr); });
        shield(ed.group.get(), w / 2, panelTop + panelHeight / 2, w, panelHeight,
               colors_.background);
        auto rule = display::newLine(ed.group.get(), 0, panelTop, w, panelTop);
        rule->stroke = colors_.foreground;
        rule->strokeWidth = 1;
        auto title = display::newText(ed.group.get(), "Reminders", w / 2, panelTop + 18, roman, 18,
                                      0, display::Align::center);
        title->fill = colors_.foreground;

        std::vector<std::string> hours, minutes;
        for (int i = 0; i < 24; ++i) hours.push_back(twoDigits(i));
        for (int i = 0; i < 60; ++i) minutes.push_back(twoDigits(i));
        ed.picker = widget::newPickerWheel(
            ed.group.get(),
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
        ed.picker->id = "timePicker";

        const auto& content = utilities::state().content;
        float fieldTop = panelTop + 204;
        ed.nameLabel = field("Name", labelFor(ed.name), fieldTop, "nameField");
        ed.soundLabel =
            field("Sound",
                  content.reminderSounds.empty() ? "" : content.reminderSounds[ed.sound - 1].name,
                  fieldTop + 32, "soundField");
        ed.repeatLabel = field(
            "Repeat", content.repeatTimes.empty() ? "" : content.repeatTimes[ed.repeat - 1].name,
            fieldTop + 64, "repeatField");

        float by = bottom - 26;
        button("Save", w - 48, by, colors_.foreground, "save");
        button("Cancel", w - 128, by, colors_.foreground, "cancel");
        if (ed.editMode) button("Delete", 48, by, deleteRed, "delete");

        ed.group->alpha = 0;
        tween(ed.group, {.time = 150, .alpha = 1.0f});
        display::markDirty();
    }

    std::shared_ptr<display::Text> field(const std::string& name, const std::string& value, float y,
                                         const std::string& target) {
        auto g = display::newGroup(editor_->group.get());
        touchArea(g.get(), contentWidth / 2, y, contentWidth - 16, 30);
        auto title = display::newText(g.get(), name, 20, y, bold, 14);
        title->anchorX = 0;
        title->fill = colors_.foreground;
        auto label = display::newText(g.get(), value, 96, y, thin, 14);
        label->anchorX = 0;
        label->fill = black;
        auto line = display::newLine(g.get(), 16, y + 15, contentWidth - 16, y + 15);
        line->stroke = ruleGrey;
        line->strokeWidth = 1;
        frame_->addPressable(g, target, std::nullopt, target);
        return label;
    }

    void button(const std::string& text, float x, float y, Color face, const std::string& target) {
        auto g = display::newGroup(editor_->group.get());
        auto r = display::newRect(g.get(), x, y, 72, 32);
        r->fill = face;
        auto label = display::newText(g.get(), text, x, y, roman, 15, 0, display::Align::center);
        label->fill = white;
        frame_->addPressable(g, target, std::nullopt, target);
    }

    // The name as the field shows it: no wider than the field.
    std::string labelFor(const std::string& name) {
        auto measure = display::newText(nullptr, "", 0, 0, thin, 14);
        return shortenLabel(name, nameLabelWidth, [&measure](const std::string& s) {
            measure->setText(s);
            return measure->width();
        });
    }

    void closeEditor() {
        if (!editor_) return;
        native::setKeyboardFocus(nullptr);
        if (editor_->box) editor_->box->removeSelf();
        if (editor_->entry) editor_->entry->removeSelf();
        if (editor_->group) editor_->group->removeSelf();
        editor_.reset();
        display::markDirty();
    }

    void openNameEntry() {
        Editor& ed = *editor_;
        ed.textEntry = true;
        const float w = contentWidth, h = contentHeight;
        ed.entry = display::newGroup(&view());  // above everything, the bottom bar included
        auto cover = shield(ed.entry.get(), w / 2, h / 2, w, h, {1, 1, 1, 0.96f});
        ed.entry->y = h;

        float boxHeight = h / 2 - 38;
        ed.box = native::newTextBox(w / 2, top() + 50 + boxHeight / 2, w - 48, boxHeight);
        ed.box->follow(viewPtr());
        ed.box->setFont(thin, 12);
        ed.box->setTextColor({0.5f, 0.5f, 0.5f, 1});
        ed.box->setHasBackground(false);
        ed.box->setText(ed.name);
        ed.box->setVisible(false);
        native::setKeyboardFocus(ed.box.get());

        auto done = display::newGroup(ed.entry.get());
        auto label = display::newText(done.get(), "Done", w - 40, top() + 24, roman, 17, 0,
                                      display::Align::center);
        label->fill = colors_.foreground;
        touchArea(done.get(), w - 50, top() + 24, 100, 44);
        done->isVisible = false;
        frame_->addPressable(done, "done", std::nullopt, "done");

        std::weak_ptr<display::Group> weakDone = done;
        tween(ed.entry, {.time = 200, .y = 0.0f, .onComplete = [this, weakDone] {
                             if (auto d = weakDone.lock()) d->isVisible = true;
                             if (editor_ && editor_->box) editor_->box->setVisible(true);
                             display::markDirty();
                         }});
        display::markDirty();
    }

    void finishNameEntry() {
        if (!editor_ || !editor_->textEntry) return;
        Editor& ed = *editor_;
        native::setKeyboardFocus(nullptr);
        ed.textEntry = false;
        if (ed.box) ed.name = ed.box->text();
        ed.nameLabel->setText(labelFor(ed.name));
        if (ed.box) ed.box->removeSelf();
        ed.box.reset();
        if (ed.entry) ed.entry->removeSelf();
        ed.entry.reset();
        display::markDirty();
    }

    void nextSound() {
        Editor& ed = *editor_;
        const auto& sounds = utilities::state().content.reminderSounds;
        if (sounds.empty()) return;
        ed.sound = ed.sound % static_cast<int>(sounds.size()) + 1;
        const auto& sound = sounds[static_cast<size_t>(ed.sound - 1)];
        ed.soundLabel->setText(sound.name);
        if (auto& audio = Engine::current().audio) {
            audio->stop(previewChannel);
            if (preview_.isValid()) audio->dispose(preview_);
            preview_ = audio->loadSound(system::assetPath(sound.file));
            audio->play(preview_, {.channel = previewChannel});
        }
        display::markDirty();
    }

    void nextRepeat() {
        Editor& ed = *editor_;
        const auto& repeats = utilities::state().content.repeatTimes;
        if (repeats.empty()) return;
        ed.repeat = ed.repeat % static_cast<int>(repeats.size()) + 1;
        ed.repeatLabel->setText(repeats[static_cast<size_t>(ed.repeat - 1)].name);
        display::markDirty();
    }

    std::optional<int> editedGroup() const {
        if (!editor_->editMode) return std::nullopt;
        int p = editor_->editedPosition;
        if (p < 1 || p > static_cast<int>(entries_.size())) return std::nullopt;
        return groupOf(entries_[static_cast<size_t>(p - 1)]);
    }

    void save() {
        Editor& ed = *editor_;
        auto values = ed.picker->selectedValues();
        ReminderDraft draft{.day = ed.day,
                            .hour = values[0].index - 1,
                            .minute = values[1].index - 1,
                            .text = ed.name,
                            .sound = ed.sound,
                            .repeat = ed.repeat};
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
        load();
        buildGrid();
        closeEditor();
    }

    void remove() {
        auto group = editedGroup();
        if (!group) return;
        deleteReminder(*group);
        load();
        buildGrid();
        closeEditor();
    }

    std::unique_ptr<Frame> frame_;
    ColorPair colors_;
    EntryList entries_;
    DayIndex index_;
    Date today_;
    YearMonth shown_;
    MonthGrid month_;
    std::optional<int> selected_;
    bool dayViewOpen_ = false;
    std::unique_ptr<Editor> editor_;
    audio::AudioHandle preview_;

    std::shared_ptr<display::Text> yearCaption_, monthCaption_, toggleLabel_;
    std::shared_ptr<display::Group> grid_, toggle_, toggleFace_, dayView_;
    std::shared_ptr<display::Image> ring_;
    std::vector<std::shared_ptr<display::Text>> numbers_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeCalendar() {
    return std::make_unique<Calendar>();
}

}  // namespace app::scenes
