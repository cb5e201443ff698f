#include "engine/native/EditBuffer.hpp"

#include <algorithm>

namespace engine::native {
namespace {
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

size_t codePointCount(std::string_view text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

size_t previousBoundary(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && isContinuation(text[pos])) --pos;
    return pos;
}

size_t nextBoundary(std::string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    ++pos;
    while (pos < text.size() && isContinuation(text[pos])) ++pos;
    return pos;
}

size_t EditBuffer::snap(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos > 0 && pos < text_.size() && isContinuation(text_[pos])) --pos;
    return pos;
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
