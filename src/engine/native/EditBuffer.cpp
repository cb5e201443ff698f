#include "engine/native/EditBuffer.hpp"

#include <algorithm>

#include "engine/core/Utf8.hpp"

namespace engine::native {

size_t EditBuffer::snap(size_t pos) const {
    return core::utf8::boundaryAtOrBefore(text_, pos);
}

void EditBuffer::setText(std::string text) {
    text_ = std::move(text);
    caret_ = anchor_ = text_.size();
}

std::string EditBuffer::selectedText() const {
    return text_.substr(selectionStart(), selectionEnd() - selectionStart());
}

void EditBuffer::moveTo(size_t pos, bool extend) {
    caret_ = snap(pos);
    if (!extend) anchor_ = caret_;
}

void EditBuffer::moveLeft(bool extend) {
    if (hasSelection() && !extend) {
        caret_ = anchor_ = selectionStart();
        return;
    }
    moveTo(previousBoundary(text_, caret_), extend);
}

void EditBuffer::moveRight(bool extend) {
    if (hasSelection() && !extend) {
        caret_ = anchor_ = selectionEnd();
        return;
    }
    moveTo(nextBoundary(text_, caret_), extend);
}

void EditBuffer::selectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

std::optional<Change> EditBuffer::replace(size_t start, size_t end, std::string_view with) {
    if (start == end && with.empty()) return std::nullopt;
    Change c;
    c.start = start;
    c.deletedBytes = end - start;
    c.deleted = text_.substr(start, end - start);
    c.inserted = std::string(with);
    text_.replace(start, end - start, with);
    caret_ = anchor_ = start + with.size();
    return c;
}

std::optional<Change> EditBuffer::insert(std::string_view utf8) {
    return replace(selectionStart(), selectionEnd(), utf8);
}

std::optional<Change> EditBuffer::backspace() {
    if (hasSelection()) return eraseSelection();
    if (caret_ == 0) return std::nullopt;
    return replace(previousBoundary(text_, caret_), caret_, {});
}

std::optional<Change> EditBuffer::deleteForward() {
    if (hasSelection()) return eraseSelection();
    if (caret_ >= text_.size()) return std::nullopt;
    return replace(caret_, nextBoundary(text_, caret_), {});
}

std::optional<Change> EditBuffer::eraseSelection() {
    if (!hasSelection()) return std::nullopt;
    return replace(selectionStart(), selectionEnd(), {});
}

}  // namespace engine::native
