#include "engine/native/TextInput.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/display/LineBreak.hpp"
#include "engine/semantics/Describe.hpp"

namespace engine::native {

TextInput* Natives::focus() const {
    auto f = focus_.lock();
    if (!f || f->isRemoved()) return nullptr;
    return static_cast<TextInput*>(f.get());
}

void Natives::setFocus(TextInput* input) {
    if (input && input->isRemoved()) input = nullptr;
    TextInput* old = focus();
    if (old == input) return;
    // Keep both alive through their listeners, which may remove either.
    std::shared_ptr<NativeObject> keepOld = old ? old->shared_from_this() : nullptr;
    std::shared_ptr<NativeObject> keepNew = input ? input->shared_from_this() : nullptr;
    focus_ = keepNew;
    showKeyboard(input != nullptr);
    if (old) old->focusChanged(false);
    if (input && focus() == input) input->focusChanged(true);
}

bool Natives::handle(const input::HostEvent& event) {
    if (std::holds_alternative<input::TouchInput>(event) ||
        std::holds_alternative<input::Quit>(event) ||
        std::holds_alternative<input::FocusChange>(event))
        return false;
    // A standing alert is modal: its own handler takes the keys.
    if (!engine_.alerts.standing().empty()) return false;
    TextInput* f = focus();
    if (!f || !f->isShown()) return false;
    auto keep = f->shared_from_this();
    return f->handleKey(event);
}

void setKeyboardFocus(TextInput* input) {
    if (auto n = Natives::current()) n->setFocus(input);
}

TextInput* keyboardFocus() {
    auto n = Natives::current();
    return n ? n->focus() : nullptr;
}

namespace {

// Space between the input's edge and its text, in content units.
constexpr float padX = 4, padY = 4;
constexpr double blinkMs = 530;
// Words up to this many bytes are measured whole and remembered; longer ones only as far as the
// line reaches.
constexpr size_t ordinaryWord = 64;
// Dark enough to read on a white field (4.5:1), light enough to tell from typed text.
const display::Color placeholderGrey{0.44f, 0.44f, 0.46f, 1};
const display::Color selectionBlue{0.70f, 0.82f, 1.0f, 1};

// Greedy word wrap that keeps byte offsets, from `from` (the start of a line) on: each line is a
// range of `text` that never crosses a line break; the spaces after a word stay on its line, and a
// word wider than the box is broken between code points. A line's width is the sum of its words'
// widths, each ordinary word measured once (`wordWidth`); a word too long to be ordinary is only
// ever measured as far as the line it is on reaches. `onLine` gets each line and returns false to
// stop, which lets a re-wrap after an edit end where the old lines take over again.
void wrapLines(const std::string& font, float size, const std::string& text, size_t from,
               float width, const std::function<float(const std::string&)>& wordWidth,
               const std::function<bool(TextInput::Line)>& onLine) {
    float spaceW = wordWidth(" ");
    auto measure = [&](std::string_view run) {
        return display::measureText(font, size, std::string(run));
    };
    size_t ls = from;
    size_t lastPiece = 0;  // code points of the last piece a long word was broken into
    size_t wordEnd = 0;    // where the word being broken ends, found once for all its lines
    while (true) {
        size_t pe = text.find('\n', ls);
        if (pe == std::string::npos) pe = text.size();
        size_t i = ls;
        float lineW = 0;
        bool more = true;
        while (i < pe && more) {
            size_t k = i;
            if (wordEnd > i && wordEnd <= pe) {
                k = wordEnd;
            } else {
                while (k < pe && text[k] != ' ') ++k;
                wordEnd = k;
            }
            size_t j = k;
            while (j < pe && text[j] == ' ') ++j;
            bool fits = width <= 0;
            float ww = 0;
            size_t reach = 0;  // for a long word: how much of it fits on this line
            if (!fits && k - i <= ordinaryWord) {
                ww = k > i ? wordWidth(text.substr(i, k - i)) : 0;
                fits = lineW + ww <= width;
            } else if (!fits) {
                reach =
                    display::fitPrefix(text, i, k, width - lineW, measure, i == ls ? lastPiece : 0);
                fits = reach == k;
                if (fits) ww = measure(std::string_view(text).substr(i, k - i));
            }
            if (fits) {
                lineW += ww + spaceW * static_cast<float>(j - k);
                i = j;
                continue;
            }
            if (i > ls) {
                more = onLine({ls, i});
                ls = i;
                lineW = 0;
                continue;
            }
            // The word starts the line, so a long word's `reach` is already its cut; one code
            // point at least, so a box narrower than a letter still moves on.
            if (k - i <= ordinaryWord) reach = display::fitPrefix(text, ls, k, width, measure);
            size_t cut = std::max(reach, nextBoundary(text, ls));
            lastPiece = core::utf8::codePointCount(std::string_view(text).substr(ls, cut - ls));
            more = onLine({ls, cut});
            ls = i = cut;
            lineW = 0;
        }
        if (!more || !onLine({ls, pe}) || pe >= text.size()) return;
        ls = pe + 1;
    }
}

std::string singleLine(std::string s) {
    for (auto& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Scrolls each scroll view that `input`'s followed group stands in, the innermost first,
// until the input's place is in sight.
void revealPlace(const NativeObject& input) {
    auto group = input.followed();
    for (display::Group* p = group.get(); p; p = p->parent())
        if (p->semanticsInfo && p->semanticsInfo->reveal) {
            auto reveal = p->semanticsInfo->reveal;  // a copy: scrolling may describe afresh
            reveal(input.placeOnScreen());
        }
}

}  // namespace

TextInput::TextInput(NativeKind kind, float x, float y, float w, float h)
    : NativeObject(kind, x, y, w, h) {}

TextInput::~TextInput() {
    blink_.cancel();
}

void TextInput::build() {
    view_->anchorX = view_->anchorY = 0;
    background_ = display::newRect(view_.get(), 0, 0, width(), height());
    background_->anchorX = background_->anchorY = 0;
    background_->fill = {1, 1, 1, 1};
    background_->stroke = {0.75f, 0.75f, 0.78f, 1};
    background_->strokeWidth = 1;
    clip_ = display::newContainer(view_.get(), 1, 1);
    clip_->anchorX = clip_->anchorY = 0;
    content_ = display::newGroup(clip_.get());
    marks_ = display::newGroup(content_.get());
    placeholderText_ = display::newText(content_.get(), "", 0, 0, font_, fontSize_);
    placeholderText_->anchorX = placeholderText_->anchorY = 0;
    placeholderText_->fill = placeholderGrey;
    text_ = display::newText(content_.get(), "", 0, 0, font_, fontSize_);
    text_->anchorX = text_->anchorY = 0;
    caret_ = display::newRect(content_.get(), 0, 0, 1.5f, fontSize_);
    caret_->anchorX = caret_->anchorY = 0;
    caret_->fill = {0.1f, 0.35f, 0.95f, 1};
    // Touches land on an invisible area over the whole input, above what it draws.
    hitArea_ = display::newTouchArea(view_.get(), 0, 0, width(), height());
    hitArea_->anchorX = hitArea_->anchorY = 0;
    std::weak_ptr<NativeObject> weak = weak_from_this();
    input::addTouchListener(*hitArea_, [weak](const input::TouchEvent& e) {
        auto self = weak.lock();
        if (!self || self->isRemoved()) return false;
        return static_cast<TextInput*>(self.get())->onTouch(e);
    });
    layout();
}

void TextInput::onRemove() {
    blink_.cancel();
    listener_ = nullptr;
}

void TextInput::setText(std::string text) {
    buffer_.setText(std::move(text));
    composition_.clear();
    layout();
}

void TextInput::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    layout();
}

void TextInput::setFont(std::string font, float size) {
    font_ = std::move(font);
    fontSize_ = size;
    text_->setFont(font_);
    text_->setFontSize(size);
    placeholderText_->setFont(font_);
    placeholderText_->setFontSize(size);
    layout();
}

void TextInput::setTextColor(display::Color color) {
    textColor_ = color;
    layout();
}

void TextInput::setHasBackground(bool has) {
    hasBackground_ = has;
    layout();
}

void TextInput::setEditable(bool editable) {
    editable_ = editable;
    layout();
}

void TextInput::setListener(std::function<void(const InputEvent&)> listener) {
    listener_ = std::move(listener);
}

bool TextInput::hasKeyboardFocus() const {
    auto n = natives();
    return n && n->focus() == this;
}

std::string TextInput::shownText() const {
    if (composition_.empty()) return buffer_.text();
    std::string s = buffer_.text();
    s.insert(buffer_.selectionStart(), composition_);
    return s;
}

size_t TextInput::lineOf(size_t pos) const {
    layOutUpTo(0, pos);
    size_t laid = chainStarts_.empty() ? lines_.size() : chainStarts_.front();
    auto it =
        std::partition_point(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(laid),
                             [&](const Line& l) { return l.start <= pos; });
    return it == lines_.begin() ? 0 : static_cast<size_t>(it - lines_.begin()) - 1;
}

float TextInput::xOf(size_t pos) const {
    if (lines_.empty()) return 0;
    return xIn(lineOf(pos), pos);
}

float TextInput::xIn(size_t line, size_t pos) const {
    const Line& l = lines_[line];
    pos = std::clamp(pos, l.start, l.end);
    // Where the drawn letters end, so the caret stands after the last one at any scale.
    return display::measureDrawn(font_, fontSize_, wrappedText_.substr(l.start, pos - l.start));
}

float TextInput::wordWidth(const std::string& word) const {
    auto it = wordWidths_.find(word);
    if (it == wordWidths_.end())
        it = wordWidths_.emplace(word, display::measureText(font_, fontSize_, word)).first;
    return it->second;
}

const std::vector<TextInput::Line>& TextInput::lines() const {
    constexpr size_t all = std::numeric_limits<size_t>::max();
    layOutUpTo(all, all);
    return lines_;
}

void TextInput::layOutUpTo(size_t line, size_t pos) const {
    while (!chainStarts_.empty()) {
        size_t laid = chainStarts_.front();
        const Line& last = lines_[laid - 1];
        if (laid > line && last.end > pos) return;
        const std::string& text = wrappedText_;
        size_t from = last.end < text.size() && text[last.end] == '\n' ? last.end + 1 : last.end;
        flow(laid, from, 0, 0, line, pos);
    }
}

// Lays out the shown text from `from`, the start of line `keep`, on, keeping the lines before
// it. The old lines past it belong to the text before an edit that ends at `unchangedFrom` (in
// the shown text) and changed the length by `delta`. Once past the edit, a new line that starts
// where an old one did means every line after is that old one moved by `delta`, as far as that
// old line's run of lines reaches; and once the lines up to `wantLine` and the one holding
// `wantPos` are laid out, the old lines after stand in for the rest until they are needed.
void TextInput::flow(size_t keep, size_t from, std::ptrdiff_t delta, size_t unchangedFrom,
                     size_t wantLine, size_t wantPos) const {
    const std::string& text = wrappedText_;
    const auto keepAt = lines_.begin() + static_cast<std::ptrdiff_t>(keep);
    std::vector<Line> laid(lines_.begin(), keepAt);
    size_t taken = lines_.size();  // the first old line carried over
    bool joined = false;           // a new line started where that old one did
    wrapLines(
        font_, fontSize_, text, from, wrapWidth_,
        [this](const std::string& w) { return wordWidth(w); },
        [&](Line l) {
            laid.push_back(l);
            // The next line starts at l.end, or after the line break that ends this one.
            size_t next = l.end < text.size() && text[l.end] == '\n' ? l.end + 1 : l.end;
            if (next < unchangedFrom || next >= text.size()) return true;
            auto oldStart = static_cast<size_t>(static_cast<std::ptrdiff_t>(next) - delta);
            auto it = std::lower_bound(keepAt, lines_.end(), oldStart,
                                       [](const Line& o, size_t v) { return o.start < v; });
            if (it == lines_.end()) return true;
            joined = it->start == oldStart;
            if (!joined && (laid.size() <= wantLine || l.end <= wantPos)) return true;
            taken = static_cast<size_t>(it - lines_.begin());
            return false;
        });
    std::vector<size_t> starts;
    if (taken < lines_.size()) {
        if (!joined) starts.push_back(laid.size());
        for (size_t b : chainStarts_)
            if (b > taken) starts.push_back(b - taken + laid.size());
        for (size_t i = taken; i < lines_.size(); ++i)
            laid.push_back(
                {static_cast<size_t>(static_cast<std::ptrdiff_t>(lines_[i].start) + delta),
                 static_cast<size_t>(static_cast<std::ptrdiff_t>(lines_[i].end) + delta)});
    }
    lines_ = std::move(laid);
    chainStarts_ = std::move(starts);
}

void TextInput::rewrap(const std::string& shown, bool reuse) {
    if (!reuse) {
        lines_.clear();
        chainStarts_.clear();
        wrappedText_ = shown;
        flow(0, 0, 0, shown.size(), 0, 0);
        return;
    }
    const std::string& old = wrappedText_;
    if (shown == old) return;
    // Only the lines from shortly before the edit on can change: a word shortened at the start of
    // a line may now fit on the line before. Once a new line starts where an old one did, inside
    // the text after the edit, every later line is the old one moved by the edit's length, so
    // typing into a long text lays out a few lines, not all of it.
    size_t prefix = 0, suffix = 0;
    size_t limit = std::min(old.size(), shown.size());
    while (prefix < limit && old[prefix] == shown[prefix]) ++prefix;
    while (suffix < limit - prefix &&
           old[old.size() - 1 - suffix] == shown[shown.size() - 1 - suffix])
        ++suffix;
    size_t laid = chainStarts_.empty() ? lines_.size() : chainStarts_.front();
    auto at =
        std::partition_point(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(laid),
                             [&](const Line& l) { return l.end < prefix; });
    size_t firstOld = std::min(static_cast<size_t>(at - lines_.begin()), laid - 1);
    firstOld -= std::min<size_t>(firstOld, 2);
    auto delta =
        static_cast<std::ptrdiff_t>(shown.size()) - static_cast<std::ptrdiff_t>(old.size());
    size_t from = lines_[firstOld].start;
    size_t unchangedFrom = shown.size() - suffix;  // where the text after the edit begins
    wrappedText_ = shown;
    flow(firstOld, from, delta, unchangedFrom, 0, 0);
}

void TextInput::layout() {
    if (!text_) return;
    float w = width(), h = height();
    background_->setSize(w, h);
    background_->isVisible = hasBackground_;
    hitArea_->setSize(w, h);
    float clipW = std::max(1.0f, w - 2 * padX);
    float clipH = std::max(1.0f, isMultiline() ? h - 2 * padY : h);
    clip_->setSize(clipW, clipH);
    clip_->x = padX;
    clip_->y = isMultiline() ? padY : 0;

    std::string shown = shownText();
    auto metrics = display::fontMetrics(font_, fontSize_);
    float lh = metrics.lineHeight;
    if (isMultiline()) {
        float wrapW = clipW - 2;
        bool sameLook = wrapFont_ == font_ && wrapSize_ == fontSize_ && wrapWidth_ == wrapW;
        if (!sameLook) {
            wordWidths_.clear();
            wrapFont_ = font_;
            wrapSize_ = fontSize_;
            wrapWidth_ = wrapW;
        }
        if (wordWidths_.size() > 4096) wordWidths_.clear();
        rewrap(shown, sameLook && !lines_.empty());
    } else {
        lines_ = {{0, shown.size()}};
        chainStarts_.clear();
        wrappedText_ = shown;
    }
    float top = isMultiline() ? 0 : (clipH - lh) / 2;
    bool focused = hasKeyboardFocus();

    // The caret's place, where it shows: its line, and so the lines before it, are laid out.
    size_t caretPos = buffer_.caret();
    if (!composition_.empty()) {
        size_t cut = 0;
        for (int i = 0; i < compositionCursor_ && cut < composition_.size(); ++i)
            cut = nextBoundary(composition_, cut);
        caretPos = buffer_.selectionStart() + cut;
    }
    size_t caretLine = focused ? lineOf(caretPos) : 0;
    float caretX = focused ? xOf(caretPos) : 0;

    // Keep the caret in sight: across a field, down a box. A box draws only the lines in sight,
    // laid out for the text as it is; the lines past them count for its height as they stand.
    size_t firstShown = 0, lastShown = 0;
    if (isMultiline()) {
        float caretTop = lh * static_cast<float>(caretLine);
        if (focused) {
            if (caretTop < scrollY_) scrollY_ = caretTop;
            if (caretTop + lh > scrollY_ + clipH) scrollY_ = caretTop + lh - clipH;
        }
        auto inSight = [&] {
            float total = lh * static_cast<float>(lines_.size());
            scrollY_ = std::clamp(scrollY_, 0.0f, std::max(0.0f, total - clipH));
            if (lh <= 0) return;
            firstShown = static_cast<size_t>(std::floor(scrollY_ / lh));
            lastShown = static_cast<size_t>(std::ceil((scrollY_ + clipH) / lh));
        };
        inSight();
        layOutUpTo(lastShown);
        inSight();
        lastShown = std::min(lastShown, lines_.size() - 1);
        firstShown = std::min(firstShown, lastShown);
        scrollX_ = 0;
    } else {
        float textW = display::measureText(font_, fontSize_, shown);
        if (focused) {
            if (caretX - scrollX_ > clipW - 2) scrollX_ = caretX - clipW + 2;
            if (caretX < scrollX_) scrollX_ = caretX;
        }
        scrollX_ = std::clamp(scrollX_, 0.0f, std::max(0.0f, textW - clipW + 2));
        scrollY_ = 0;
    }
    content_->x = -scrollX_;
    content_->y = -scrollY_;

    std::string joined;
    for (size_t i = firstShown; i <= lastShown; ++i) {
        if (i > firstShown) joined += '\n';
        joined += shown.substr(lines_[i].start, lines_[i].end - lines_[i].start);
    }
    // A field is one line: a line break the app put into its text shows as a space.
    text_->setText(isMultiline() ? joined : singleLine(joined));
    text_->fill = textColor_;
    text_->y = top + lh * static_cast<float>(firstShown);
    placeholderText_->setText(placeholder_);
    placeholderText_->y = top;
    placeholderText_->isVisible = shown.empty();
    if (isMultiline()) placeholderText_->setWrapWidth(clipW - 2);

    // The marks behind the lines in sight: the selection, or the composition's underline.
    marks_->clear();
    auto markRange = [&](size_t a, size_t b, bool underline) {
        for (size_t i = firstShown; i <= lastShown; ++i) {
            const Line& l = lines_[i];
            size_t s = std::max(a, l.start), e = std::min(b, l.end);
            bool spansBreak = b > l.end && i + 1 < lines_.size();
            if (s > e || (s == e && !spansBreak)) continue;
            float x0 = xIn(i, s), x1 = xIn(i, e) + (e == l.end && spansBreak ? 3 : 0);
            float y = top + lh * static_cast<float>(i);
            auto r = underline
                         ? display::newRect(marks_.get(), x0, y + metrics.ascent + 1, x1 - x0, 1)
                         : display::newRect(marks_.get(), x0, y, x1 - x0, lh);
            r->anchorX = r->anchorY = 0;
            r->fill = underline ? textColor_ : selectionBlue;
        }
    };
    if (!composition_.empty()) {
        markRange(buffer_.selectionStart(), buffer_.selectionStart() + composition_.size(), true);
    } else if (buffer_.hasSelection() && focused) {
        markRange(buffer_.selectionStart(), buffer_.selectionEnd(), false);
    }

    caret_->setSize(1.5f, lh);
    caret_->x = caretX;
    caret_->y = top + lh * static_cast<float>(caretLine);
    caret_->isVisible = focused && editable_ && caretOn_;
    display::markDirty();
}

void TextInput::emit(InputPhase phase, const Change* change, const std::string& oldText) {
    if (!listener_ || isRemoved()) return;
    InputEvent e;
    e.phase = phase;
    e.target = this;
    e.text = buffer_.text();
    if (change) {
        e.oldText = oldText;
        e.newCharacters = change->inserted;
        e.startPosition =
            static_cast<int>(codePointCount(std::string_view(oldText).substr(0, change->start)));
        e.numDeleted = static_cast<int>(codePointCount(change->deleted));
    }
    auto keep = shared_from_this();
    auto fn = listener_;
    fn(e);
}

void TextInput::edited(const std::optional<Change>& change, const std::string& oldText) {
    restartBlink();
    layout();
    if (change) emit(InputPhase::editing, &*change, oldText);
}

void TextInput::fill(std::string text) {
    std::string old = buffer_.text();
    composition_.clear();
    buffer_.selectAll();
    auto change = buffer_.insert(text);
    edited(change, old);
}

void TextInput::restartBlink() {
    caretOn_ = true;
    blink_.cancel();
    auto n = natives();
    if (!n || !hasKeyboardFocus()) return;
    std::weak_ptr<NativeObject> weak = weak_from_this();
    blink_ = n->engine().timers.after(
        blinkMs,
        [weak](const anim::TimerEvent&) {
            auto self = weak.lock();
            if (!self || self->isRemoved()) return;
            auto* in = static_cast<TextInput*>(self.get());
            in->caretOn_ = !in->caretOn_;
            in->caret_->isVisible = in->hasKeyboardFocus() && in->editable_ && in->caretOn_;
            display::markDirty();
        },
        0);
}

void TextInput::focusChanged(bool focused) {
    composition_.clear();
    if (focused) {
        restartBlink();
    } else {
        blink_.cancel();
    }
    layout();
    emit(focused ? InputPhase::began : InputPhase::ended);
}

size_t TextInput::offsetAt(float localX, float localY) const {
    if (lines_.empty()) return 0;
    auto lh = display::fontMetrics(font_, fontSize_).lineHeight;
    float contentX = localX - padX + scrollX_;
    float contentY = localY - (isMultiline() ? padY : 0) + scrollY_;
    size_t line = 0;
    if (isMultiline() && lh > 0) {
        line = static_cast<size_t>(std::max(0.0f, std::floor(contentY / lh)));
        layOutUpTo(line);
        line = std::min(line, lines_.size() - 1);
    }
    const Line& l = lines_[line];
    const std::string& t = buffer_.text();
    size_t best = l.start;
    float bestDist = std::fabs(contentX);
    for (size_t p = l.start; p < l.end;) {
        p = nextBoundary(t, p);
        float d = std::fabs(display::measureText(font_, fontSize_, t.substr(l.start, p - l.start)) -
                            contentX);
        if (d < bestDist) {
            bestDist = d;
            best = p;
        }
    }
    // A click past the end of a wrapped line puts the caret before its trailing space, so it
    // stays on that line.
    if (best == l.end && line + 1 < lines_.size() && l.end == lines_[line + 1].start &&
        best > l.start)
        best = previousBoundary(t, best);
    return best;
}

bool TextInput::onTouch(const input::TouchEvent& e) {
    auto n = natives();
    if (!n) return false;
    float lx = e.x - view_->x, ly = e.y - view_->y;
    switch (e.phase) {
        case input::Phase::began:
            n->engine().input.setFocus(hitArea_.get(), e.id);
            dragScrollStart_ = scrollY_;
            if (!editable_) return true;
            if (!hasKeyboardFocus()) n->setFocus(this);
            if (isRemoved()) return true;
            composition_.clear();
            layout();
            buffer_.moveTo(offsetAt(lx, ly));
            restartBlink();
            layout();
            return true;
        case input::Phase::moved:
            if (!editable_) {
                scrollY_ = dragScrollStart_ - (e.y - e.yStart);
                layout();
                return true;
            }
            if (hasKeyboardFocus()) {
                buffer_.moveTo(offsetAt(lx, ly), true);
                layout();
            }
            return true;
        case input::Phase::ended:
        case input::Phase::cancelled:
            n->engine().input.setFocus(nullptr, e.id);
            return true;
    }
    return true;
}

void TextInput::moveVertically(int direction, bool extend) {
    if (lines_.empty()) return;
    size_t line = lineOf(buffer_.caret());
    long target = static_cast<long>(line) + direction;
    if (target >= 0) layOutUpTo(static_cast<size_t>(target));
    if (target < 0) {
        buffer_.moveTo(0, extend);
        return;
    }
    if (target >= static_cast<long>(lines_.size())) {
        buffer_.moveTo(buffer_.text().size(), extend);
        return;
    }
    float x = xOf(buffer_.caret());
    auto lh = display::fontMetrics(font_, fontSize_).lineHeight;
    buffer_.moveTo(
        offsetAt(x + padX - scrollX_, padY + lh * (static_cast<float>(target) + 0.5f) - scrollY_),
        extend);
}

void TextInput::typeText(std::string utf8) {
    if (!isMultiline()) utf8 = singleLine(std::move(utf8));
    std::string old = buffer_.text();
    composition_.clear();
    edited(buffer_.insert(utf8), old);
}

void TextInput::paste() {
    typeText(clipboardText());
}

void TextInput::select(size_t anchor, size_t caret) {
    const std::string& t = buffer_.text();
    buffer_.moveTo(core::utf8::boundaryAtOrBefore(t, anchor));
    buffer_.moveTo(core::utf8::boundaryAtOrBefore(t, caret), true);
    restartBlink();
    layout();
}

bool TextInput::handleKey(const input::HostEvent& event) {
    auto keep = shared_from_this();
    if (auto* t = std::get_if<input::TextInput>(&event)) {
        if (!editable_) return true;
        typeText(t->utf8);
        return true;
    }
    if (auto* c = std::get_if<input::TextEditing>(&event)) {
        if (!editable_) return true;
        composition_ = c->composition;
        compositionCursor_ = c->cursor;
        restartBlink();
        layout();
        return true;
    }
    auto* k = std::get_if<input::KeyInput>(&event);
    if (!k) return false;
    // While an input method composes, it owns the keys.
    if (!composition_.empty()) return true;
    std::string old = buffer_.text();
    const std::string& t = buffer_.text();
    auto moved = [&] {
        restartBlink();
        layout();
    };
    using input::Key;
    switch (k->key) {
        case Key::backspace:
            if (editable_) edited(buffer_.backspace(), old);
            return true;
        case Key::del:
            if (editable_) edited(buffer_.deleteForward(), old);
            return true;
        case Key::left:
            buffer_.moveLeft(k->shift);
            moved();
            return true;
        case Key::right:
            buffer_.moveRight(k->shift);
            moved();
            return true;
        case Key::up:
        case Key::down:
            if (isMultiline())
                moveVertically(k->key == Key::up ? -1 : 1, k->shift);
            else
                buffer_.moveTo(k->key == Key::up ? 0 : t.size(), k->shift);
            moved();
            return true;
        case Key::home: {
            size_t line = lineOf(buffer_.caret());
            buffer_.moveTo(lines_.empty() ? 0 : lines_[line].start, k->shift);
            moved();
            return true;
        }
        case Key::end: {
            if (lines_.empty()) return true;
            size_t line = lineOf(buffer_.caret());
            layOutUpTo(line + 1);
            size_t end = lines_[line].end;
            bool wrapped = line + 1 < lines_.size() && lines_[line + 1].start == end;
            buffer_.moveTo(wrapped ? previousBoundary(t, end) : end, k->shift);
            moved();
            return true;
        }
        case Key::enter:
            if (isMultiline()) {
                if (editable_) typeText("\n");
            } else {
                emit(InputPhase::submitted);
            }
            return true;
        case Key::selectAll:
            buffer_.selectAll();
            moved();
            return true;
        case Key::copy:
            if (buffer_.hasSelection()) setClipboardText(buffer_.selectedText());
            return true;
        case Key::cut:
            if (buffer_.hasSelection()) {
                setClipboardText(buffer_.selectedText());
                if (editable_) edited(buffer_.eraseSelection(), old);
            }
            return true;
        case Key::paste:
            if (editable_) paste();
            return true;
        case Key::escape:
        case Key::tab:
        case Key::space:  // the space itself comes as text
            return false;
    }
    return false;
}

void TextInput::setUp(TextInput& input) {
    input.build();
    input.attach();
    // A field tells a screen reader its placeholder as its name and its text as its value;
    // focusing it gives it the keyboard, and a set value is typed into it as a person would.
    TextInput* self = &input;
    semantics::describe(*input.view_,
                        {.role = semantics::Role::textField,
                         .perform =
                             [self](semantics::Action action, std::string_view value) {
                                 if (self->isRemoved()) return false;
                                 // A field scrolled out of sight is scrolled back before it
                                 // takes the keyboard.
                                 if (action == semantics::Action::focus && self->isScrolledAway())
                                     revealPlace(*self);
                                 if (!self->isShown()) return false;
                                 if (action == semantics::Action::focus) {
                                     setKeyboardFocus(self);
                                     return true;
                                 }
                                 if (action == semantics::Action::setValue && self->isEditable()) {
                                     self->fill(std::string(value));
                                     return true;
                                 }
                                 return false;
                             },
                         .update =
                             [self](semantics::Info& info) {
                                 // A box that only shows a text reads as that text.
                                 bool editable = self->isEditable();
                                 info.role =
                                     editable ? semantics::Role::textField : semantics::Role::text;
                                 info.name = editable ? self->placeholder() : self->text();
                                 info.value = editable ? self->text() : "";
                             },
                         .outOfSight = [self] { return self->isScrolledAway(); }});
}

std::shared_ptr<TextField> newTextField(float x, float y, float w, float h) {
    auto f = std::make_shared<TextField>(x, y, w, h);
    TextInput::setUp(*f);
    return f;
}

std::shared_ptr<TextBox> newTextBox(float x, float y, float w, float h) {
    auto b = std::make_shared<TextBox>(x, y, w, h);
    TextInput::setUp(*b);
    return b;
}

}  // namespace engine::native
