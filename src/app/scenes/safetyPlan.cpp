// "safetyPlan": the person's own plan for a crisis, written while they are well. A first visit
// shows a short introduction with Start; a plan with entries opens straight on its sections.
// Each section lists its entries (or lighter examples while empty) with an Add button; tapping
// an entry opens the editor, where it is changed, moved or removed. Every change is saved at
// once; a save that fails says "Not Saved" and the plan stays as it was. On phones an entry
// whose number can ring has a dial button that calls after the same "Call?" prompt as the
// helplines. At the larger text sizes every text, button and field grows with the type, and the
// introduction and the editor scroll between the bars as the list does.
#include "app/helpers/safetyPlan.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/readingPage.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/core/Log.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/semantics/Describe.hpp"
#include "engine/widget/ScrollView.hpp"

namespace app::scenes {
namespace {

using namespace engine;
namespace plan = app::safetyPlan;

// The crisis topic's place in the topic table, whose colours the plan takes.
constexpr int crisisTopic = 5;

const char* const introduction =
    "Make your plan when you feel calm. Write down the signs that a crisis may be coming, what "
    "helps you, and who you can call. Use your own words and keep it short: you can change it "
    "whenever you like.\n\nYour plan stays on this device and is never sent anywhere.";

// The screen's sizes on one device profile: phones fill the width, tablets keep a column in
// the middle.
struct PlanLayout {
    float column;
    float heading, body, entry;  ///< text sizes
    float gap;                   ///< between the parts of a section
    float dial;                  ///< the dial button's side (phones only)
    float buttonWidth, buttonHeight, buttonText;
    float fieldHeight;
};

PlanLayout usualLayout() {
    if (isTablet)
        return {.column = std::min(contentWidth - 60.0f, 300.0f),
                .heading = 13,
                .body = 10,
                .entry = 11,
                .gap = 6,
                .dial = 0,
                .buttonWidth = 83,
                .buttonHeight = 25,
                .buttonText = 10,
                .fieldHeight = 26};
    return {.column = contentWidth - 40,
            .heading = 17,
            .body = 13,
            .entry = 15,
            .gap = 8,
            .dial = 38,
            .buttonWidth = 110,
            .buttonHeight = 36,
            .buttonText = 15,
            .fieldHeight = 34};
}

// Larger type grows every text, gap and field with the chosen size; tablets then give the
// plan the whole width less a margin, as their narrow column would leave a few words a line.
PlanLayout planLayout() {
    PlanLayout L = usualLayout();
    if (!readingPage::enlarged()) return L;
    using accessibility::reading;
    L.column = contentWidth - 40;
    for (float* size : {&L.heading, &L.body, &L.entry, &L.buttonText, &L.gap, &L.fieldHeight})
        *size = reading(*size);
    return L;
}

std::string rowId(const char* kind, size_t section, size_t index) {
    return kind + std::to_string(section + 1) + "." + std::to_string(index + 1);
}

class SafetyPlan : public scene::Scene {
  public:
    void create(const scene::Params& params) override {
        index_ = params.getInt("sceneInfoIndex");
        if (!utilities::topic(index_)) index_ = crisisTopic;
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "My Safety Plan",
                                                         .colors = topicColors(index_),
                                                         .backTarget = crisisKey,
                                                         .backIndex = index_});
        frame_->onBack = [this] {
            if (!editor_) return false;
            closeEditor();
            return true;
        };
        bg_ = frame_->def().colors.background;
        fg_ = frame_->def().colors.foreground;
        ink_ = frame_->def().colors.text();
        // A lighter shade of grey for the examples, still readable on the background.
        light_ = textOn(rgb255(128, 128, 128), bg_);

        auto stored = stores::readSafetyPlan();
        if (!stored) core::log("safetyPlan: the stored plan could not be read");
        plan_ = stored ? plan::planOf(*stored) : plan::Plan{};
        if (plan_.empty()) {
            plan_ = plan::startingPlan(utilities::helplines());
            buildIntroduction();
        } else {
            buildSections();
        }
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void destroy() override { closeEditor(); }

  private:
    float left() const { return (contentWidth - L_.column) / 2; }

    std::shared_ptr<display::Text> text(display::Group* g, const std::string& value,
                                        const std::string& font, float size, float x, float y,
                                        float wrap, Color color) {
        auto t = display::newText(g, value, x, y, font, size, wrap);
        t->anchorX = 0;
        t->anchorY = 0;
        t->fill = color;
        return t;
    }

    // A button's face for `word` at type size `size`: `w` wide and the layout's height, or at
    // larger type as large as the word needs, with room round it.
    std::pair<float, float> faceSize(const std::string& word, float w, float size) const {
        if (!flowing_) return {w, L_.buttonHeight};
        auto measure = display::newText(nullptr, word, 0, 0, roman, size);
        return {std::max(w, measure->width() + 24),
                std::max(L_.buttonHeight, measure->height() + 12)};
    }

    // A filled button with a white word, as the crisis screen draws its own.
    display::ObjectPtr button(display::Group* parent, const std::string& word, float x, float y,
                              float w = 0, float size = 0) {
        if (w == 0) w = L_.buttonWidth;
        if (size == 0) size = L_.buttonText;
        auto [faceWidth, faceHeight] = faceSize(word, w, size);
        return newFilledButton(parent, word, x, y, faceWidth, faceHeight, fg_, size);
    }

    void buildIntroduction() {
        intro_ = display::newGroup(&frame_->content());
        float top = frame_->contentTop() + 24;
        auto heading =
            text(intro_.get(), "Before you start", bold, L_.heading, left(), top, L_.column, ink_);
        auto body = text(intro_.get(), introduction, thin, L_.entry, left(),
                         heading->y + heading->height() + L_.gap * 2, L_.column, ink_);
        const float startHeight = faceSize("Start", L_.buttonWidth, L_.buttonText).second;
        float y = body->y + body->height() + startHeight + L_.gap * 2;
        auto start = button(intro_.get(), "Start", contentWidth / 2, y);
        frame_->addButton(
            start, [this] { startPlan(); }, "start");
        if (flowing_) introScroll_ = readingPage::scrollWhenTaller(*frame_);
    }

    void startPlan() {
        if (intro_) intro_->removeSelf();
        intro_.reset();
        if (introScroll_) introScroll_->removeSelf();
        introScroll_.reset();
        buildSections();
    }

    void buildSections() {
        list_ = widget::newScrollView(&frame_->content(),
                                      {.left = 0,
                                       .top = frame_->contentTop(),
                                       .width = contentWidth,
                                       .height = frame_->contentBottom() - frame_->contentTop(),
                                       .backgroundColor = bg_,
                                       .hideScrollBar = true,
                                       .bottomPadding = 24});
        fillList();
    }

    // (Re)builds the list from the plan, keeping the place it was scrolled to.
    void fillList() {
        if (!list_) return;
        float scrolled = list_->contentPosition().second;
        auto& content = list_->content();
        while (!content.children().empty()) content.children().back()->removeSelf();
        float y = 16;
        for (size_t s = 0; s < plan::sectionCount; ++s) y = buildSection(s, y) + 22;
        if (scrolled != 0) list_->scrollToPosition(scrolled, 0);
        display::markDirty();
    }

    // A touch that moves up or down from a row or a button scrolls the list instead.
    void scrollsList(display::Object& object) {
        std::weak_ptr<widget::ScrollView> weakList = list_;
        input::addTouchListener(object, [weakList](const input::TouchEvent& e) {
            if (e.phase != input::Phase::moved || std::fabs(e.y - e.yStart) < 8) return false;
            if (auto l = weakList.lock()) l->takeFocus(e);
            return true;
        });
    }

    // Lays section `s` out from `y` down; returns the bottom of what it placed.
    float buildSection(size_t s, float y) {
        const plan::SectionInfo& info = plan::sections()[s];
        auto section = display::newGroup(nullptr);
        list_->insert(section);
        auto* g = section.get();
        const bool dials = L_.dial > 0;
        auto heading = text(g, info.heading, bold, L_.heading, left(), y, L_.column, ink_);
        y = heading->y + heading->height() + L_.gap / 2;
        auto help = text(g, info.help, thin, L_.body, left(), y, L_.column, ink_);
        y = help->y + help->height() + L_.gap;

        const auto& entries = plan_.sections[s];
        if (entries.empty()) {
            for (const char* example : info.examples) {
                auto e = text(g, example, italic, L_.entry, left(), y, L_.column, light_);
                y = e->y + e->height() + L_.gap / 2;
            }
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const plan::Entry& entry = entries[i];
            auto dial = dials ? plan::dialAddress(entry) : std::nullopt;
            float width = L_.column - (dial ? L_.dial + 10 : 0);
            auto row = display::newGroup(g);
            float top = y;
            auto first = text(row.get(), entry.text.empty() ? entry.number : entry.text,
                              info.named ? roman : thin, L_.entry, left(), y, width, ink_);
            y = first->y + first->height();
            if (info.named && !entry.text.empty() && !entry.number.empty()) {
                auto number =
                    text(row.get(), entry.number, thin, L_.body, left(), y + 2, width, ink_);
                y = number->y + number->height();
            }
            if (dial) y = std::max(y, top + L_.dial);
            // The whole row takes the tap, not only the letters.
            display::newTouchArea(row.get(), left() + width / 2, (top + y) / 2, width,
                                  std::max(y - top + L_.gap, 30.0f));
            scrollsList(*row);
            frame_->addButton(
                row, [this, s, i] { openEditor(s, i); }, rowId("entry", s, i));
            if (dial) buildDial(g, entry, *dial, (top + y) / 2, rowId("dial", s, i));
            y += L_.gap;
        }
        y += L_.gap / 2;
        auto [addWidth, addHeight] = faceSize("Add", L_.buttonWidth, L_.buttonText);
        auto add = button(g, "Add", left() + addWidth / 2, y + addHeight / 2);
        scrollsList(*add);
        frame_->addButton(
            add, [this, s] { openEditor(s, std::nullopt); }, "add" + std::to_string(s + 1));
        // Seven buttons read "Add": a screen reader says which list each adds to.
        semantics::label(*add, std::string("Add to ") + plan::sections()[s].heading);
        return y + addHeight;
    }

    // The dial button at the right of a row; it rings only after the prompt.
    void buildDial(display::Group* g, const plan::Entry& entry, const std::string& address, float y,
                   const std::string& id) {
        const float size = L_.dial;
        auto dial = display::newGroup(g);
        auto face = display::newImageRect(dial.get(), "images/help/sqaure.png", size, size);
        face->x = left() + L_.column - size / 2;
        face->y = y;
        face->fill = fg_;
        auto phone = display::newImageRect(dial.get(), "images/crisis/phone.png", 28, 28);
        phone->x = face->x;
        phone->y = y;
        scrollsList(*dial);
        frame_->addButton(
            dial,
            [this, name = plan::callName(entry), address] {
                auto& e = engine();
                utilities::showPrompt(e, "Call?", "Are you sure you want to call " + name + "?",
                                      "Cancel", "Call", [&e, address](bool call) {
                                          if (call) e.system.openUrl(address);
                                      });
            },
            id);
        // The button is a picture only: a screen reader says whom it calls, and a finger gets a
        // main action's target.
        semantics::label(*dial, "Call " + plan::callName(entry));
        dial->touchMinimum = 44;
    }

    // The editor over the whole screen: the entry's field (a name and a number in the named
    // sections), Save and Cancel, and for an entry already in the plan, Move Up, Move Down and
    // Remove. At larger type it stands between the bars instead, in place of the list, and
    // scrolls when it reaches past the bottom bar.
    void openEditor(size_t s, std::optional<size_t> index) {
        closeEditor();
        const plan::SectionInfo& info = plan::sections()[s];
        editSection_ = s;
        editIndex_ = index;
        plan::Entry entry = index ? plan_.sections[s][*index] : plan::Entry{};
        const float w = contentWidth, h = contentHeight;
        float y = yTopSafe + 24;
        // The list is hidden rather than only covered, so that a screen reader does not find
        // it behind the editor.
        if (list_) list_->isVisible = false;
        if (flowing_) {
            const float top = frame_->contentTop();
            editorScroll_ =
                widget::newScrollView(&frame_->content(), {.left = 0,
                                                           .top = top,
                                                           .width = w,
                                                           .height = frame_->contentBottom() - top,
                                                           .backgroundColor = bg_,
                                                           .hideScrollBar = true,
                                                           .bottomPadding = 24});
            editor_ = display::newGroup(nullptr);
            editorScroll_->insert(editor_);
            y = 16;
        } else {
            editor_ = display::newGroup(&view());  // above everything, the bars included
            newShield(engine(), editor_.get(), w / 2, h / 2, w, h, bg_);
        }
        auto heading =
            text(editor_.get(), info.heading, bold, L_.heading, left(), y, L_.column, ink_);
        y = heading->y + heading->height() + L_.gap * 2;

        auto field = [&](const std::string& value, const std::string& placeholder) {
            auto f = native::newTextField(w / 2, y + L_.fieldHeight / 2, L_.column, L_.fieldHeight);
            f->follow(flowing_ ? editor_ : viewPtr());
            f->setFont(thin, L_.entry);
            f->setPlaceholder(placeholder);
            f->setText(value);
            y += L_.fieldHeight + L_.gap;
            frame_->natives.push_back(utilities::nativeOf(f));
            return f;
        };
        textField_ = field(entry.text, info.named ? "Name" : "Write it here");
        if (info.named) numberField_ = field(entry.number, "Number");
        native::setKeyboardFocus(textField_.get());

        if (flowing_) {
            y += L_.gap;
            std::vector<Press> presses{{"Save", [this] { saveEditor(); }, "save", true},
                                       {"Cancel", [this] { closeEditor(); }, "cancel"}};
            if (index) {
                y = pressRows(presses, y) + L_.gap;
                presses = {{"Move Up", [this] { moveEdited(-1); }, "up"},
                           {"Move Down", [this] { moveEdited(1); }, "down"},
                           {"Remove", [this] { removeEdited(); }, "remove"}};
            }
            pressRows(presses, y);
            display::markDirty();
            return;
        }
        y += L_.gap + L_.buttonHeight / 2;
        const float half = L_.column / 4;
        auto save = button(editor_.get(), "Save", w / 2 - half, y);
        frame_->addButton(
            save, [this] { saveEditor(); }, "save");
        save->touchMinimum = 44;  // a main action: a full finger's width each way
        auto cancel = button(editor_.get(), "Cancel", w / 2 + half, y);
        frame_->addButton(
            cancel, [this] { closeEditor(); }, "cancel");
        if (index) {
            y += L_.buttonHeight + L_.gap * 2;
            const float third = L_.column / 3;
            const float bw = std::min(L_.buttonWidth, third - 6);
            // Three in a row: a smaller word so "Move Down" keeps clear of its edges.
            const float small = L_.buttonText * 0.87f;
            auto up = button(editor_.get(), "Move Up", w / 2 - third, y, bw, small);
            frame_->addButton(
                up, [this] { moveEdited(-1); }, "up");
            auto down = button(editor_.get(), "Move Down", w / 2, y, bw, small);
            frame_->addButton(
                down, [this] { moveEdited(1); }, "down");
            auto remove = button(editor_.get(), "Remove", w / 2 + third, y, bw, small);
            frame_->addButton(
                remove, [this] { removeEdited(); }, "remove");
        }
        display::markDirty();
    }

    void closeEditor() {
        if (native::keyboardFocus() == textField_.get() ||
            native::keyboardFocus() == numberField_.get())
            native::setKeyboardFocus(nullptr);
        frame_->natives.clear();
        for (auto* f : {&textField_, &numberField_}) {
            if (*f) (*f)->removeSelf();
            f->reset();
        }
        if (editor_) editor_->removeSelf();
        editor_.reset();
        if (editorScroll_) editorScroll_->removeSelf();
        editorScroll_.reset();
        if (list_) list_->isVisible = true;
        display::markDirty();
    }

    struct Press {
        const char* word;
        std::function<void()> action;
        const char* id;
        bool main = false;  ///< a main action, whose target is a full finger's width each way
    };

    // The editor's buttons at larger type: side by side in rows centred on the screen, as many
    // to a row as the column holds, from `top` down; returns the bottom of the last row.
    float pressRows(const std::vector<Press>& presses, float top) {
        const float space = L_.gap * 2;
        for (size_t i = 0; i < presses.size();) {
            size_t end = i;
            float width = 0, height = 0;
            std::vector<std::pair<float, float>> faces;
            for (; end < presses.size(); ++end) {
                auto face = faceSize(presses[end].word, L_.buttonWidth, L_.buttonText);
                const float wider = width + (end > i ? space : 0) + face.first;
                if (end > i && wider > L_.column) break;
                width = wider;
                height = std::max(height, face.second);
                faces.push_back(face);
            }
            float x = (contentWidth - width) / 2;
            for (size_t k = i; k < end; ++k) {
                const float faceWidth = faces[k - i].first;
                auto b =
                    button(editor_.get(), presses[k].word, x + faceWidth / 2, top + height / 2);
                frame_->addButton(b, presses[k].action, presses[k].id);
                if (presses[k].main) b->touchMinimum = 44;
                x += faceWidth + space;
            }
            top += height + L_.gap;
            i = end;
        }
        return top - L_.gap;
    }

    // Saves `next` in place of the plan; on failure the person is told and the plan stays.
    bool commit(plan::Plan next) {
        if (!stores::saveSafetyPlan(plan::rowsOf(next))) {
            core::log("safetyPlan: the plan was not saved");
            utilities::showAlert(engine(), "Not Saved",
                                 "Your safety plan could not be saved. Please try again.", "OK");
            return false;
        }
        plan_ = std::move(next);
        fillList();
        return true;
    }

    void saveEditor() {
        plan::Entry entry{textField_ ? textField_->text() : "",
                          numberField_ ? numberField_->text() : ""};
        plan::Plan next = plan_;
        bool changed = editIndex_ ? plan::change(next, editSection_, *editIndex_, entry)
                                  : plan::add(next, editSection_, entry);
        // An empty new entry adds nothing, and an unchanged one needs no save.
        if (changed && next != plan_ && !commit(std::move(next))) return;
        closeEditor();
    }

    void moveEdited(int direction) {
        if (!editIndex_) return;
        plan::Plan next = plan_;
        size_t i = *editIndex_;
        bool moved = direction < 0 ? plan::moveUp(next, editSection_, i)
                                   : plan::moveDown(next, editSection_, i);
        if (moved && commit(std::move(next))) editIndex_ = direction < 0 ? i - 1 : i + 1;
    }

    void removeEdited() {
        if (!editIndex_) return;
        plan::Plan next = plan_;
        if (plan::remove(next, editSection_, *editIndex_) && commit(std::move(next))) closeEditor();
    }

    int index_ = crisisTopic;
    const bool flowing_ = readingPage::enlarged();
    const PlanLayout L_ = planLayout();
    std::unique_ptr<Frame> frame_;
    Color bg_, fg_, ink_, light_;
    plan::Plan plan_;
    std::shared_ptr<display::Group> intro_, editor_;
    std::shared_ptr<widget::ScrollView> list_, introScroll_, editorScroll_;
    std::shared_ptr<native::TextField> textField_, numberField_;
    size_t editSection_ = 0;
    std::optional<size_t> editIndex_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeSafetyPlan() {
    return std::make_unique<SafetyPlan>();
}

}  // namespace app::scenes
