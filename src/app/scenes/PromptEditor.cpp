/*
 * Runs one editing session at a time. open() builds the panel and a hidden native text box, the
 * end of the slide calls arrived(), which shows the box and adds the Done button, and done() takes
 * both down before handing over the text. open_ keeps a second session from starting, and box_
 * tells the later steps whether there is still a box to act on.
 */
#include "app/scenes/PromptEditor.hpp"

#include "app/config.hpp"
#include "app/helpers/moodDiary.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {

using namespace engine;

PromptEditor::PromptEditor(scene::Scene& screen, Frame& frame, Color textColor)
    : screen_(screen), frame_(frame), textColor_(textColor) {}

PromptEditor::~PromptEditor() {
    removeBox();
}

void PromptEditor::open(size_t index, const std::string& text) {
    if (open_) return;
    open_ = true;
    index_ = index;
    const float w = contentWidth, h = contentHeight;

    panel_ = display::newGroup(&screen_.view());
    // The panel takes every touch, so nothing beneath it acts while the editor is open.
    auto layer = newShield(panel_.get(), w / 2, h / 2, w, h, {1, 1, 1, 1});
    layer->alpha = 0.96f;
    layer->id = "editorPanel";

    float boxH = h / 2 - 38;
    box_ = native::newTextBox(w / 2, yTopSafe + 58 + boxH / 2, w - 48, boxH);
    box_->setHasBackground(false);
    box_->setTextColor(rgb255(80, 80, 80));
    box_->setFont(thin, 12);
    box_->setEditable(true);
    box_->setText(text);
    // The box follows the screen's view, not the sliding panel, so it stays hidden until arrived()
    // shows it at its resting place.
    box_->setVisible(false);
    box_->follow(screen_.viewPtr());

    panel_->y = h;
    screen_.tween(panel_, {.time = moodDiary::settleTime,
                           .y = 0.0f,
                           .ease = anim::Ease::outQuad,
                           .onComplete = [this] { arrived(); }});
}

void PromptEditor::arrived() {
    if (!box_) return;
    box_->setVisible(true);
    native::setKeyboardFocus(box_.get());

    auto done = display::newGroup(panel_.get());
    float x = contentWidth - 30, y = yTopSafe + 24;
    auto word = display::newText(done.get(), "Done", x, y, roman, 14, 0, display::Align::center);
    word->fill = textColor_;
    if (!isTablet) {
        // A finger-sized area around the word closes too.
        display::newTouchArea(done.get(), x, y, 80, 40);
    }
    frame_.addButton(
        done, [this] { this->done(); }, "done");
    // The editor holds the focus over the screen; Escape is its Done.
    semantics::describe(*panel_, {.modal = true});
    semantics::describe(*done, {.role = semantics::Role::button, .name = "Done", .back = true});
}

void PromptEditor::done() {
    if (!open_ || !box_) return;
    // The text is read before removeBox() drops the box. open_ is cleared before onDone runs, so
    // the callback finds the editor closed and may open it again.
    std::string text = box_->text();
    removeBox();
    panel_->removeSelf();
    panel_.reset();
    open_ = false;
    if (onDone) onDone(index_, text);
}

void PromptEditor::removeBox() {
    if (!box_) return;
    // Focus is given up only when this box has it, so another field's keyboard is left alone.
    if (box_->hasKeyboardFocus()) native::setKeyboardFocus(nullptr);
    box_->removeSelf();
    box_.reset();
}

}  // namespace app::scenes
