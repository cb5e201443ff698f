#include "app/helpers/digitPad.hpp"

#include "app/config.hpp"

namespace app {

using namespace engine;

namespace {

// The pad's sizes on one device profile.
struct PadLayout {
    float key, gap;  ///< a key's side and the room between keys
    float digitSize, wordSize;
    float dot, dotGap, dotsAbove;  ///< the typed digits' dots, above the first row
};

const PadLayout phonePad{.key = 58,
                         .gap = 14,
                         .digitSize = 26,
                         .wordSize = 15,
                         .dot = 12,
                         .dotGap = 12,
                         .dotsAbove = 10};
const PadLayout tabletPad{
    .key = 40, .gap = 10, .digitSize = 18, .wordSize = 11, .dot = 9, .dotGap = 9, .dotsAbove = 6};

}  // namespace

DigitPad::DigitPad(Frame& frame, display::Group& parent, float top, Color keyColor, Color ink,
                   std::function<void(const std::string&)> done)
    : frame_(frame), done_(std::move(done)), ink_(ink) {
    const PadLayout& L = forDevice(phonePad, tabletPad);
    group_ = display::newGroup(&parent);
    dots_ = display::newGroup(group_.get());
    dotsY_ = top + L.dot / 2;
    float firstRow = top + L.dot + L.dotsAbove * 2 + L.key / 2;
    float step = L.key + L.gap;
    float middle = contentWidth / 2;

    // 1 2 3 / 4 5 6 / 7 8 9 / Delete 0 OK, as on a phone's own pad.
    const char* const labels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "Delete", "0", "OK"};
    for (int i = 0; i < 12; ++i) {
        float x = middle + static_cast<float>(i % 3 - 1) * step;
        float y = firstRow + static_cast<float>(i / 3) * step;
        std::string label = labels[i];
        bool isDigit = label.size() == 1;
        auto key = display::newGroup(group_.get());
        auto face = display::newImageRect(key.get(), "images/help/sqaure.png", L.key, L.key);
        face->x = x;
        face->y = y;
        const Color plain{0.9f, 0.9f, 0.9f, 1};
        face->fill = isDigit ? keyColor : plain;
        auto word = display::newText(key.get(), label, x, y, isDigit ? roman : thin,
                                     isDigit ? L.digitSize : L.wordSize, 0, display::Align::center);
        word->fill = isDigit ? Color{1, 1, 1, 1} : textOn(ink, plain);
        std::function<void()> action;
        if (isDigit)
            action = [this, d = label[0]] { type(d); };
        else if (label == "Delete")
            action = [this] { erase(); };
        else
            action = [this] { submit(); };
        frame_.addButton(key, std::move(action), isDigit ? "digit" + label : "pad" + label);
    }
    bottom_ = firstRow + 3 * step + L.key / 2;

    keyboard_.digit = [this](char d) { type(d); };
    keyboard_.erase = [this] { erase(); };
    keyboard_.enter = [this] { submit(); };
    passcode::setKeyboardDigits(&keyboard_);
    showDots();
}

DigitPad::~DigitPad() {
    passcode::releaseKeyboardDigits(&keyboard_);
}

void DigitPad::clear() {
    typed_.clear();
    showDots();
}

void DigitPad::setEnabled(bool enabled) {
    enabled_ = enabled;
    group_->alpha = enabled ? 1.0f : 0.4f;
}

void DigitPad::type(char digit) {
    if (!enabled_ || typed_.size() >= passcode::longest) return;
    typed_ += digit;
    showDots();
}

void DigitPad::erase() {
    if (!enabled_ || typed_.empty()) return;
    typed_.pop_back();
    showDots();
}

void DigitPad::submit() {
    if (!enabled_ || typed_.empty()) return;
    std::string code = typed_;
    // The digits leave the screen at once, before the check, so no later look at the pad
    // shows how many were typed.
    clear();
    if (done_) done_(code);
}

// One dark dot per typed digit over a row of faint ones as long as the shortest passcode, so the
// person sees how many they typed and never which.
void DigitPad::showDots() {
    const PadLayout& L = forDevice(phonePad, tabletPad);
    while (dots_->numChildren() > 0) dots_->children().front()->removeSelf();
    size_t shown = std::max(typed_.size(), passcode::shortest);
    float width = static_cast<float>(shown) * L.dot + static_cast<float>(shown - 1) * L.dotGap;
    float x = contentWidth / 2 - width / 2 + L.dot / 2;
    for (size_t i = 0; i < shown; ++i) {
        bool filled = i < typed_.size();
        auto dot = display::newRect(dots_.get(), x + static_cast<float>(i) * (L.dot + L.dotGap),
                                    dotsY_, L.dot, L.dot);
        dot->fill = ink_;
        // A place still to fill is the same dot, faint.
        dot->alpha = filled ? 1.0f : 0.25f;
        if (filled) dot->id = "typedDigit";
    }
}

}  // namespace app
