#pragma once
// The text of a native input with its caret and selection. Offsets are bytes into the UTF-8
// text and always sit on code-point boundaries, so an edit never splits a character.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Utf8.hpp"

namespace engine::native {

/// What one edit did, in the terms an input listener reports.
struct Change {
    size_t start = 0;         ///< byte offset where the change began
    size_t deletedBytes = 0;  ///< bytes removed at `start`
    std::string deleted;      ///< the text removed
    std::string inserted;     ///< the text put in its place
};

using core::utf8::codePointCount;
using core::utf8::nextBoundary;
using core::utf8::previousBoundary;

class EditBuffer {
  public:
    const std::string& text() const { return text_; }
    /// Replaces the whole text; the caret goes to its end.
    void setText(std::string text);

    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    std::string selectedText() const;

    /// Puts the caret at `pos` (moved back onto a boundary); `extend` keeps the anchor.
    void moveTo(size_t pos, bool extend = false);
    void moveLeft(bool extend = false);
    void moveRight(bool extend = false);
    void selectAll();

    /// Types `utf8` over the selection. nullopt when nothing changed.
    std::optional<Change> insert(std::string_view utf8);
    /// Removes the selection, or the one code point before / after the caret.
    std::optional<Change> backspace();
    std::optional<Change> deleteForward();
    /// Removes the selection (cut).
    std::optional<Change> eraseSelection();

  private:
    std::optional<Change> replace(size_t start, size_t end, std::string_view with);
    size_t snap(size_t pos) const;
    std::string text_;
    size_t caret_ = 0, anchor_ = 0;
};

}  // namespace engine::native
