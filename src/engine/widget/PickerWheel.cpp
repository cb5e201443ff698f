/*
 * Builds each column as a clipped group of labels and moves that whole group up or down to bring a
 * row into the middle. Row i is in the band when the group's y is -rowHeight * (i - 1), and the
 * layout, the touch handling and the snapping all rest on this. onTouch turns a drag into an
 * offset and, on release, into a row for snapTo, which screen reader actions also use. The
 * selected index changes when the snap settles, and that is when onChange is told; selectRow sets
 * it directly and tells no one.
 */
#include "engine/widget/PickerWheel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Engine.hpp"
#include "engine/semantics/Describe.hpp"

namespace engine::widget {
namespace {
constexpr double snapMs = 200;
// Only drag positions from this last stretch count towards the speed at release, so an early quick
// movement does not make a slow ending a fling.
constexpr double sampleWindowMs = 100;
// A fling carries the wheel on by its speed over this long before it snaps.
constexpr double flingMs = 120;
// Slower than this (units per ms) the finger was placing the row, not flinging it.
constexpr float flingSpeed = 0.25f;
const display::Color selectedColour{0, 0, 0, 1};
// Dark enough to read on the white wheel (4.7:1).
const display::Color otherColour{0.45f, 0.45f, 0.45f, 1};
}  // namespace

// The row height is held to at least 1 because onTouch divides by it. The columns are left to
// build(), as shared_from_this() does not work before a shared_ptr owns the object.
PickerWheel::PickerWheel(const PickerWheelDef& def)
    : display::Container(def.width, def.height),
      rowHeight_(std::max(1.0f, def.rowHeight)),
      onChange_(def.onChange) {
    anchorX = anchorY = 0;
    x = def.left;
    y = def.top;
}

void PickerWheel::build(const PickerWheelDef& def) {
    float w = width(), h = height();
    auto bg = display::newRect(this, 0, 0, w, h);
    bg->anchorX = bg->anchorY = 0;
    bg->fill = {1, 1, 1, 1};
    float fixed = 0;
    int shared = 0;
    for (auto& c : def.columns) {
        if (c.width > 0)
            fixed += c.width;
        else
            ++shared;
    }
    // Columns without a width split what the fixed ones leave: in a wheel 320 wide with one column
    // of 100 and two of 0, each of the two gets 110. It stops at 0 when the fixed widths already
    // fill the wheel.
    float share = shared ? std::max(0.0f, w - fixed) / static_cast<float>(shared) : 0;
    float left = 0;
    auto self = std::static_pointer_cast<PickerWheel>(shared_from_this());
    // The handlers below are held by the wheel's own children, so a strong pointer in them would
    // keep the wheel alive for good. They also take the column's number, not its address, since
    // the Column is moved into columns_ later.
    std::weak_ptr<PickerWheel> weak = self;
    columns_.reserve(def.columns.size());
    for (size_t ci = 0; ci < def.columns.size(); ++ci) {
        Column c;
        c.def = def.columns[ci];
        c.left = left;
        c.width = c.def.width > 0 ? c.def.width : share;
        left += c.width;
        c.clip = display::newContainer(this, c.width, h);
        c.clip->anchorX = c.clip->anchorY = 0;
        c.clip->x = c.left;
        c.rows = display::newGroup(c.clip.get());
        float pad = 10;
        for (size_t r = 0; r < c.def.labels.size(); ++r) {
            // Row 1 sits at mid-height and the others follow below it. With h = 222 and rows of
            // 32, row 3 is centred at 111 + 64 = 175, and a group y of -64 lifts it to 111.
            float rowCentre = h / 2 + rowHeight_ * static_cast<float>(r);
            auto t = display::newText(c.rows.get(), c.def.labels[r], 0, rowCentre, def.font,
                                      def.fontSize, 0, c.def.align);
            t->anchorY = 0.5f;
            switch (c.def.align) {
                case display::Align::left:
                    t->anchorX = 0;
                    t->x = pad;
                    break;
                case display::Align::right:
                    t->anchorX = 1;
                    t->x = c.width - pad;
                    break;
                case display::Align::center:
                    t->anchorX = 0.5f;
                    t->x = c.width / 2;
                    break;
            }
            c.labels.push_back(t);
        }
        // The upper bound is at least 1 because std::clamp needs its low bound not above its high
        // one; an empty column therefore has index 1 and no label.
        c.index = std::clamp(c.def.startIndex, 1, std::max(1, static_cast<int>(c.labels.size())));
        c.rows->y = -rowHeight_ * static_cast<float>(c.index - 1);
        colourRows(c);
        input::addTouchListener(*c.clip, [weak, ci](const input::TouchEvent& e) {
            auto p = weak.lock();
            return p && !p->isRemoved() && Engine::exists() ? p->onTouch(ci, e) : false;
        });
        // Each column is a slider to a screen reader and the arrow keys: a row up or down, or
        // straight to a row by its label.
        semantics::describe(
            *c.clip,
            {.role = semantics::Role::slider,
             .name = c.def.name.empty() ? "Picker" : c.def.name,
             .minimum = 1,
             .maximum = static_cast<double>(c.labels.size()),
             .perform =
                 [weak, ci](semantics::Action a, std::string_view value) {
                     auto p = weak.lock();
                     if (!p || p->isRemoved()) return false;
                     auto& col = p->columns_[ci];
                     int to = col.index;
                     if (a == semantics::Action::increase) to = col.index + 1;
                     if (a == semantics::Action::decrease) to = col.index - 1;
                     if (a == semantics::Action::setValue) {
                         // The first matching label wins when several are equal; a text that
                         // matches none is refused and the column stays put.
                         auto at = std::find(col.def.labels.begin(), col.def.labels.end(), value);
                         if (at == col.def.labels.end()) return false;
                         to = static_cast<int>(at - col.def.labels.begin()) + 1;
                     }
                     // Stepping past the first or last row is harmless here, as snapTo clamps the
                     // index.
                     p->snapTo(ci, to, true);
                     return true;
                 },
             .update =
                 [weak, ci](semantics::Info& info) {
                     auto p = weak.lock();
                     if (!p || p->isRemoved()) return;
                     const auto& col = p->columns_[ci];
                     info.current = col.index;
                     info.value =
                         col.index >= 1 && col.index <= static_cast<int>(col.def.labels.size())
                             ? col.def.labels[static_cast<size_t>(col.index - 1)]
                             : "";
                 }});
        columns_.push_back(std::move(c));
    }
    // The selection band: a line above and below the middle row.
    for (float dy : {-rowHeight_ / 2, rowHeight_ / 2}) {
        auto line = display::newLine(this, 0, h / 2 + dy, w, h / 2 + dy);
        line->stroke = {0.8f, 0.8f, 0.8f, 1};
    }
}

void PickerWheel::colourRows(Column& c) {
    for (size_t r = 0; r < c.labels.size(); ++r)
        c.labels[r]->fill = static_cast<int>(r) + 1 == c.index ? selectedColour : otherColour;
    display::markDirty();
}

std::vector<PickerValue> PickerWheel::selectedValues() const {
    std::vector<PickerValue> out;
    for (auto& c : columns_) {
        std::string label = c.index >= 1 && c.index <= static_cast<int>(c.def.labels.size())
                                ? c.def.labels[static_cast<size_t>(c.index - 1)]
                                : "";
        out.push_back({label, c.index});
    }
    return out;
}

float PickerWheel::columnOffset(int column) const {
    if (column < 1 || column > static_cast<int>(columns_.size())) return 0;
    return columns_[static_cast<size_t>(column - 1)].rows->y;
}

void PickerWheel::selectRow(int column, int index) {
    if (column < 1 || column > static_cast<int>(columns_.size())) return;
    auto& c = columns_[static_cast<size_t>(column - 1)];
    // A snap still running would go on moving the rows away from the place set here.
    c.snap.cancel();
    c.index = std::clamp(index, 1, std::max(1, static_cast<int>(c.labels.size())));
    c.rows->y = -rowHeight_ * static_cast<float>(c.index - 1);
    colourRows(c);
}

// Clamps the index and brings the column to it. The selection, the colours and the change event
// wait in `settle` until the rows have arrived, so during the animation selectedValues() still
// gives the old row.
void PickerWheel::snapTo(size_t ci, int index, bool animate) {
    auto& c = columns_[ci];
    index = std::clamp(index, 1, std::max(1, static_cast<int>(c.labels.size())));
    float target = -rowHeight_ * static_cast<float>(index - 1);
    std::weak_ptr<PickerWheel> weak = std::static_pointer_cast<PickerWheel>(shared_from_this());
    auto settle = [weak, ci, index] {
        auto p = weak.lock();
        if (!p || p->isRemoved()) return;
        auto& col = p->columns_[ci];
        bool changed = col.index != index;
        col.index = index;
        p->colourRows(col);
        // An empty column keeps index 1 and so is not seen as changed, which keeps the label
        // lookup below within range. `p` holds the wheel alive while the handler runs.
        if (changed && p->onChange_) {
            auto fn = p->onChange_;
            fn({static_cast<int>(ci) + 1, {col.def.labels[static_cast<size_t>(index - 1)], index}});
        }
    };
    c.snap.cancel();
    if (!animate || !Engine::exists()) {
        c.rows->y = target;
        settle();
        return;
    }
    c.snap = Engine::current().tweens.to(
        c.rows, {.time = snapMs, .y = target, .ease = anim::Ease::outQuad, .onComplete = settle});
}

bool PickerWheel::onTouch(size_t ci, const input::TouchEvent& e) {
    // Holds the wheel until this call ends, even if something called from here lets go of it.
    auto keep = shared_from_this();
    auto& c = columns_[ci];
    auto& in = Engine::current().input;
    // The offset with the last row in the band: five rows of 32 give -128. Taking at least 1 keeps
    // the unsigned subtraction from wrapping on an empty column.
    float lowest = -rowHeight_ * static_cast<float>(std::max<size_t>(1, c.labels.size()) - 1);
    switch (e.phase) {
        case input::Phase::began:
            in.setFocus(c.clip.get(), e.id);
            // A touch catches a wheel that is still snapping, and the drag goes on from where the
            // rows stand.
            c.snap.cancel();
            c.dragStart = c.rows->y;
            c.samples = {{e.time, c.rows->y}};
            return true;
        case input::Phase::moved: {
            float offset = c.dragStart + (e.y - e.yStart);
            // Past either end the column follows the finger at half the rate.
            if (offset > 0) offset *= 0.5f;
            // With lowest at -128, a drag to -148 is shown at -138.
            if (offset < lowest) offset = lowest + (offset - lowest) * 0.5f;
            c.rows->y = offset;
            display::markDirty();
            c.samples.push_back({e.time, offset});
            std::erase_if(c.samples, [&](auto& s) { return s.t < e.time - sampleWindowMs; });
            return true;
        }
        case input::Phase::ended:
        case input::Phase::cancelled: {
            in.setFocus(nullptr, e.id);
            float offset = c.rows->y, speed = 0;
            // Pruned again because a finger that rests before lifting may send no moves: its old
            // samples drop out and the speed stays 0. The time test below also avoids dividing by
            // zero.
            std::erase_if(c.samples, [&](auto& s) { return s.t < e.time - sampleWindowMs; });
            if (!c.samples.empty() && e.time > c.samples.front().t)
                speed = static_cast<float>((offset - c.samples.front().offset) /
                                           (e.time - c.samples.front().t));
            // With rows of 32, a release at -70 moving at -0.5 per ms rests at -70 - 60 = -130,
            // and 130 / 32 rounds to 4, so row 5. At -0.1 it counts as placed: 70 / 32 rounds to
            // 2, so row 3.
            float resting = std::fabs(speed) < flingSpeed
                                ? offset
                                : offset + speed * static_cast<float>(flingMs);
            int index = 1 + static_cast<int>(std::lround(-resting / rowHeight_));
            snapTo(ci, index, true);
            return true;
        }
    }
    return true;
}

std::shared_ptr<PickerWheel> newPickerWheel(display::Group* parent, const PickerWheelDef& def) {
    auto p = std::make_shared<PickerWheel>(def);
    p->build(def);
    if (parent) parent->insert(p);
    return p;
}

}  // namespace engine::widget
