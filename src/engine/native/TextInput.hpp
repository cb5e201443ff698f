#pragma once
// Native text inputs: single-line text fields and multi-line text boxes. They draw above the
// display list and are real editors: UTF-8 typing, input-method composition, caret and selection,
// deletion by whole code points, caret keys, copy, cut and paste, a click to focus.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/input/HostEvents.hpp"
#include "engine/native/EditBuffer.hpp"
#include "engine/native/Natives.hpp"

namespace engine::native {

class TextField;
class TextBox;

enum class InputPhase { began, editing, submitted, ended };

struct InputEvent {
    InputPhase phase = InputPhase::editing;
    TextInput* target = nullptr;
    std::string text;           ///< the whole text now
    std::string oldText;        ///< editing: the text before the change
    std::string newCharacters;  ///< editing: what was typed or pasted ("" for a deletion)
    int startPosition = 0;      ///< editing: where the change began, in code points
    int numDeleted = 0;         ///< editing: code points removed
};

class TextInput : public NativeObject {
  public:
    ~TextInput() override;

    const std::string& text() const { return buffer_.text(); }
    /// Sets the text as the app does: no event, the caret goes to the end.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const std::string& font() const { return font_; }
    float fontSize() const { return fontSize_; }
    void setFont(std::string font, float size);
    void setTextColor(display::Color color);
    /// A white face with a thin grey border, or none (the app draws its own frame).
    void setHasBackground(bool has);
    bool hasBackground() const { return hasBackground_; }
    /// Boxes only: a box that is not editable shows its text and scrolls, but takes no typing.
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    bool isMultiline() const { return kind() == NativeKind::box; }

    /// Hears began, editing, submitted and ended; event thread.
    void setListener(std::function<void(const InputEvent&)> listener);
    bool hasKeyboardFocus() const;

    /// Text as the headless driver types it: replaces the text and reports "editing".
    void fill(std::string text);
    /// Puts the selection from `anchor` to `caret` (byte offsets, moved back to the start of
    /// the code points they fall in), as the platform's own keyboard moved it; no event.
    void select(size_t anchor, size_t caret);
    /// A keyboard, text or composition event while this input has the keyboard; true if used.
    bool handleKey(const input::HostEvent& event);

    const EditBuffer& buffer() const { return buffer_; }
    const std::string& composition() const { return composition_; }
    /// How far the text is scrolled inside the input, in content units (across a field, down a
    /// box).
    float scrollOffset() const { return isMultiline() ? scrollY_ : scrollX_; }
    /// The laid-out lines, as byte ranges of the shown text (composition included). A box lays
    /// out the lines in sight and up to the caret as it draws; this lays out the rest too.
    struct Line {
        size_t start = 0, end = 0;
    };
    const std::vector<Line>& lines() const;

  protected:
    TextInput(NativeKind kind, float x, float y, float w, float h);
    void layout() override;
    void onRemove() override;

  private:
    friend class Natives;
    friend std::shared_ptr<TextField> newTextField(float, float, float, float);
    friend std::shared_ptr<TextBox> newTextBox(float, float, float, float);
    static void setUp(TextInput& input);
    void build();
    void emit(InputPhase phase, const Change* change = nullptr, const std::string& oldText = {});
    void edited(const std::optional<Change>& change, const std::string& oldText);
    void focusChanged(bool focused);
    void restartBlink();
    bool onTouch(const input::TouchEvent& event);
    size_t offsetAt(float localX, float localY) const;
    size_t lineOf(size_t pos) const;
    float xOf(size_t pos) const;
    float xIn(size_t line, size_t pos) const;
    void moveVertically(int direction, bool extend);
    void typeText(std::string utf8);
    void paste();
    std::string shownText() const;
    /// Lays `shown` out into `lines_`; with `reuse`, only what an edit since the last layout moved.
    void rewrap(const std::string& shown, bool reuse);
    /// Lays out the lines up to `line`, and up to the one holding `pos`, for the shown text.
    void layOutUpTo(size_t line, size_t pos = 0) const;
    void flow(size_t keep, size_t from, std::ptrdiff_t delta, size_t unchangedFrom, size_t wantLine,
              size_t wantPos) const;
    float wordWidth(const std::string& word) const;

    EditBuffer buffer_;
    std::string placeholder_, composition_;
    int compositionCursor_ = 0;
    std::string font_ = "HelveticaNeueLTStd-Roman.otf";
    float fontSize_ = 14;
    display::Color textColor_{0, 0, 0, 1};
    bool hasBackground_ = true, editable_ = true, caretOn_ = true;
    float scrollX_ = 0, scrollY_ = 0, dragScrollStart_ = 0;
    // The lines from the first of `chainStarts_` on are not yet laid out for the text as it
    // is: they are an earlier layout's lines past an edit, moved by its length, kept for the
    // box's height until they come into sight. Each index in `chainStarts_` begins a run of
    // such lines that follow one another; a new line that starts where one of them does
    // takes over the rest of its run unchanged.
    mutable std::vector<Line> lines_;
    mutable std::vector<size_t> chainStarts_;
    std::string wrappedText_;  ///< the shown text that `lines_` were laid out for
    mutable std::unordered_map<std::string, float> wordWidths_;
    std::string wrapFont_;
    float wrapSize_ = 0, wrapWidth_ = 0;
    std::function<void(const InputEvent&)> listener_;

    std::shared_ptr<display::Rect> background_, hitArea_, caret_;
    std::shared_ptr<display::Container> clip_;
    std::shared_ptr<display::Group> content_, marks_;
    std::shared_ptr<display::Text> text_, placeholderText_;
    anim::TimerHandle blink_;
};

class TextField : public TextInput {
  public:
    TextField(float x, float y, float w, float h) : TextInput(NativeKind::field, x, y, w, h) {}
};

class TextBox : public TextInput {
  public:
    TextBox(float x, float y, float w, float h) : TextInput(NativeKind::box, x, y, w, h) {}
};

/// A single-line field centred at (x, y), `w` by `h` content units, empty, with a background.
std::shared_ptr<TextField> newTextField(float x, float y, float w, float h);
/// A multi-line box centred at (x, y); editable, with a background.
std::shared_ptr<TextBox> newTextBox(float x, float y, float w, float h);

}  // namespace engine::native
