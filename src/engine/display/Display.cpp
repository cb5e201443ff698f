/*
 * Keeps a tree of shared display objects whose parents own their children, and works out from it
 * where each object lies, how opaque it is and how its text breaks into lines. Changes made
 * through the methods here end in `markDirty`, which sets a flag and advances a counter. World
 * position and opacity are not stored: each query climbs the `parent_` chain, so moving a group
 * needs no update of its children. Text is the exception, since its lines and size are computed by
 * `layout` whenever content, font or wrap width changes. Detaching leaves an object reusable,
 * while removal marks its whole subtree for good.
 */
#include "engine/display/Display.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>

#include "engine/core/Log.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/display/Files.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/display/LineBreak.hpp"

namespace engine::display {
namespace {
// Starts true, so the first look at the flag finds something to do. Neither variable has a lock,
// so the tree has to be changed and read on one thread.
bool dirtyFlag = true;
std::uint64_t changes = 0;
}  // namespace

void markDirty() {
    dirtyFlag = true;
    ++changes;
}
// The count is not reset by `clearDirty`, so a reader can compare it with a value it kept, whoever
// clears the flag.
std::uint64_t changeCount() {
    return changes;
}
bool isDirty() {
    return dirtyFlag;
}
void clearDirty() {
    dirtyFlag = false;
}

// The right operand applies first: `(A * B).apply(p)` equals `A.apply(B.apply(p))`. Swapping the
// operands changes the result as soon as rotation, scale and offset mix.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

std::array<float, 2> Affine::apply(float x, float y) const {
    return {a * x + c * y + tx, b * x + d * y + ty};
}

// The offset is the original one sent through the inverted 2x2 part and negated. With scale 2 on
// both axes and tx 10, ia is 0.5 and the new tx is -5, so 3 maps to 16 and 16 back to 3. A zero
// determinant, such as from a zero scale, gives a default Affine instead of a division by zero.
Affine Affine::inverse() const {
    float det = a * d - b * c;
    if (det == 0) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Object::Object(Kind kind) : kind_(kind) {
    markDirty();
}
Object::~Object() = default;

void Object::setSize(float w, float h) {
    width_ = w;
    height_ = h;
    markDirty();
}

void Object::removeSelf() {
    // A second call does nothing. Past this point the object must be owned by a shared_ptr, or
    // `shared_from_this` throws.
    if (removed_) return;
    // Keep ourselves alive while the parent lets go of its reference.
    auto self = shared_from_this();
    if (parent_) parent_->detach(this);
    markRemovedTree();
    markDirty();
}

// Goes down the subtree, the object before its children. Descendants stay in their groups'
// `children_`; only the root of the removal was detached. `onRemoved` runs when `removed_` is set
// and the listeners are gone.
void Object::markRemovedTree() {
    removed_ = true;
    // Listeners often capture the object they sit on; dropping them breaks those cycles.
    listeners_.clear();
    semanticsInfo.reset();  // its actions may hold the object too
    onRemoved();
    if (auto* group = dynamic_cast<Group*>(this)) {
        for (auto& child : group->children_) child->markRemovedTree();
    }
}

// Scales first, then rotates by degrees about the object's origin, then moves to x, y. With
// rotation 90 and xScale 2, the local point (1, 0) lands at (x, y + 2).
Affine Object::localTransform() const {
    float rad = rotation * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    return {cs * xScale, sn * xScale, -sn * yScale, cs * yScale, x, y};
}

Affine Object::worldTransform() const {
    Affine t = localTransform();
    // Each ancestor multiplies from the left, so a point passes through the innermost transform
    // first.
    for (const Group* p = parent_; p; p = p->parent()) t = p->localTransform() * t;
    return t;
}

// The anchor is the fraction of the size lying before the origin: width 100 with anchorX 0.5 spans
// -50 to 50, with anchorX 0 it spans 0 to 100.
Bounds Object::localBox() const {
    float w = width(), h = height();
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

namespace {
// All four corners are needed, because under rotation any of them may become an extreme. The
// result is the upright box around the turned one.
Bounds transformBox(const Affine& t, const Bounds& box) {
    auto p1 = t.apply(box.xMin, box.yMin), p2 = t.apply(box.xMax, box.yMin);
    auto p3 = t.apply(box.xMin, box.yMax), p4 = t.apply(box.xMax, box.yMax);
    return {std::min({p1[0], p2[0], p3[0], p4[0]}), std::min({p1[1], p2[1], p3[1], p4[1]}),
            std::max({p1[0], p2[0], p3[0], p4[0]}), std::max({p1[1], p2[1], p3[1], p4[1]})};
}
}  // namespace

Bounds Object::contentBounds() const {
    return transformBox(worldTransform(), localBox());
}

// Each axis grows about its own centre, in world units after scaling. With `touchMinimum` 44, a
// box 20 wide lacks 24 and gains 12 on either side; one already 44 or wider is unchanged.
Bounds Object::touchBounds() const {
    Bounds b = contentBounds();
    auto grow = [this](float& lo, float& hi) {
        float missing = touchMinimum - (hi - lo);
        if (missing <= 0) return;
        lo -= missing / 2;
        hi += missing / 2;
    };
    grow(b.xMin, b.xMax);
    grow(b.yMin, b.yMax);
    return b;
}

float Object::worldAlpha() const {
    float a = alpha;
    for (const Group* p = parent_; p; p = p->parent()) a *= p->alpha;
    return a;
}

bool Object::isShown() const {
    // Checking the object's own flag is enough, as `markRemovedTree` sets it on every descendant
    // of a removed group.
    if (removed_) return false;
    for (const Object* o = this; o; o = o->parent()) {
        if (!o->isVisible || o->alpha <= 0) return false;
    }
    return true;
}

void Object::toFront() {
    if (!parent_) return;
    // A separate reference keeps the object alive while it is out of the list, and gives
    // `std::remove` a value that does not shift with the elements it moves.
    auto self = shared_from_this();
    auto& kids = parent_->children_;
    kids.erase(std::remove(kids.begin(), kids.end(), self), kids.end());
    kids.push_back(self);
    markDirty();
}

void Object::toBack() {
    if (!parent_) return;
    auto self = shared_from_this();
    auto& kids = parent_->children_;
    kids.erase(std::remove(kids.begin(), kids.end(), self), kids.end());
    kids.insert(kids.begin(), self);
    markDirty();
}

void Group::insert(const ObjectPtr& child) {
    insertAt(children_.size(), child);
}

void Group::insertAt(size_t index, const ObjectPtr& child) {
    if (!child || child.get() == this) return;
    auto keep = child;
    if (child->parent_) child->parent_->detach(child.get());
    // Clamped only after the detach, which may have shortened this same list. Re-inserting one of
    // three children through `insert` passes index 3; two remain, so it goes in at 2, the end.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<long>(index), child);
    child->parent_ = this;
    // A removed group takes no live children: what is put into it is marked removed at once.
    if (isRemoved()) child->markRemovedTree();
    markDirty();
}

// Only unlinks: the child is not marked removed, so `insertAt` can use this to move it between
// groups. The erase may drop the last reference, so a caller that needs the child afterwards must
// hold its own.
void Group::detach(Object* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const ObjectPtr& p) { return p.get() == child; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
    markDirty();
}

void Group::clear() {
    while (!children_.empty()) children_.back()->removeSelf();
}

Bounds Group::contentBounds() const {
    bool any = false;
    Bounds out;
    for (auto& child : children_) {
        Bounds b = child->contentBounds();
        if (!any) {
            out = b;
            any = true;
        } else {
            out = {std::min(out.xMin, b.xMin), std::min(out.yMin, b.yMin),
                   std::max(out.xMax, b.xMax), std::max(out.yMax, b.yMax)};
        }
    }
    // A group without children is a single point at its own world origin. As a child of another
    // group, it still stretches that group's bounds to this point.
    if (!any) {
        auto p = worldTransform().apply(0, 0);
        return {p[0], p[1], p[0], p[1]};
    }
    return out;
}

Bounds Line::contentBounds() const {
    if (points.empty()) return Object::contentBounds();
    Affine t = worldTransform();
    float half = strokeWidth / 2;
    // Starts inside out, so the first point replaces all four sides.
    Bounds out{1e30f, 1e30f, -1e30f, -1e30f};
    for (auto& p : points) {
        auto q = t.apply(p[0], p[1]);
        out = {std::min(out.xMin, q[0] - half), std::min(out.yMin, q[1] - half),
               std::max(out.xMax, q[0] + half), std::max(out.yMax, q[1] + half)};
    }
    return out;
}

Text::Text(std::string text, std::string font, float size, float wrapWidth, Align align)
    : Object(Kind::text),
      text_(std::move(text)),
      font_(std::move(font)),
      size_(size),
      wrapWidth_(wrapWidth),
      align_(align) {
    fill = {0, 0, 0, 1};
    layout();
}

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layout();
}
void Text::setFont(std::string font) {
    font_ = std::move(font);
    layout();
}
void Text::setFontSize(float size) {
    size_ = size;
    layout();
}
void Text::setWrapWidth(float w) {
    wrapWidth_ = w;
    layout();
}
// Alignment changes neither line breaks nor widths, so no new layout is needed.
void Text::setAlign(Align a) {
    align_ = a;
    markDirty();
}

namespace {
// Splits a paragraph into lines no wider than `width`, breaking at spaces; a word wider than
// the width is broken between characters so nothing runs past the edge.
void wrapParagraph(const std::string& font, float size, float width, const std::string& para,
                   std::vector<TextLine>& out,
                   const std::function<float(const std::string&)>& measureWhole) {
    float whole = measureWhole(para);
    if (width <= 0 || whole <= width) {
        out.push_back({para, whole});
        return;
    }
    std::string line;
    size_t i = 0;
    // The bound includes `para.size()`, so a trailing space yields one last empty word and is
    // kept. At 10 units a character and width 50, "hello world" measures 110: "hello" fits, adding
    // "world" does not, so "hello" is pushed and "world" becomes the open line.
    while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        if (sp == std::string::npos) sp = para.size();
        std::string word = para.substr(i, sp - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (measureText(font, size, candidate) <= width) {
            line = candidate;
        } else {
            if (!line.empty()) out.push_back({line, measureText(font, size, line)});
            line.clear();
            // Break an over-long word at code-point boundaries, each piece as wide as fits.
            auto measure = [&](std::string_view run) {
                return measureText(font, size, std::string(run));
            };
            size_t k = 0;
            while (true) {
                // Takes at least one whole character even when none fits the width; without that
                // `k` would stand still and the loop would not end.
                size_t cut = std::max(fitPrefix(word, k, word.size(), width, measure),
                                      core::utf8::nextBoundary(word, k));
                if (cut >= word.size()) break;
                out.push_back(
                    {word.substr(k, cut - k), measure(std::string_view(word).substr(k, cut - k))});
                k = cut;
            }
            // The tail of a broken word stays open as the current line, so the next word may still
            // join it.
            std::string piece = word.substr(std::min(k, word.size()));
            line = piece;
        }
        i = sp + 1;
    }
    out.push_back({line, measureText(font, size, line)});
}
}  // namespace

void Text::layout() {
    // Lines that were already measured in this font keep their width: a long text that changes
    // in one line (a text box being typed into) measures that line only.
    std::unordered_map<std::string_view, float> known;
    // The keys of `known` are views into these strings, so `old` has to stay unchanged for as long
    // as the map is looked up.
    std::vector<TextLine> old = std::move(lines_);
    if (laidFont_ == font_ && laidSize_ == size_)
        for (const auto& l : old) known.emplace(l.text, l.width);
    laidFont_ = font_;
    laidSize_ = size_;
    auto measureWhole = [&](const std::string& para) {
        auto it = known.find(para);
        return it != known.end() ? it->second : measureText(font_, size_, para);
    };
    lines_.clear();
    size_t start = 0;
    // Each newline starts another paragraph, even an empty one: "a\n" gives two lines, and empty
    // text gives one, so its height is still one line.
    while (true) {
        size_t nl = text_.find('\n', start);
        std::string para =
            text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        wrapParagraph(font_, size_, wrapWidth_, para, lines_, measureWhole);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    FontMetrics m = fontMetrics(font_, size_);
    lineHeight_ = m.lineHeight;
    ascent_ = m.ascent;
    float widest = 0;
    for (auto& l : lines_) widest = std::max(widest, l.width);
    // A wrapped text takes the full wrap width however short its lines are; an unwrapped one is as
    // wide as its longest line.
    width_ = wrapWidth_ > 0 ? wrapWidth_ : widest;
    height_ = lineHeight_ * static_cast<float>(lines_.size());
    markDirty();
}

std::shared_ptr<Group> newGroup(Group* parent) {
    auto g = std::make_shared<Group>();
    if (parent) parent->insert(g);
    return g;
}

std::shared_ptr<Container> newContainer(Group* parent, float w, float h) {
    auto c = std::make_shared<Container>(w, h);
    if (parent) parent->insert(c);
    return c;
}

// Hidden but hit-testable, so `isShown` is false for it and hit testing cannot rely on that alone.
std::shared_ptr<Rect> newTouchArea(Group* parent, float x, float y, float w, float h) {
    auto r = newRect(parent, x, y, w, h);
    r->isVisible = false;
    r->isHitTestable = true;
    return r;
}

std::shared_ptr<Rect> newRect(Group* parent, float x, float y, float w, float h) {
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    if (parent) parent->insert(r);
    return r;
}

std::shared_ptr<Line> newLine(Group* parent, float x1, float y1, float x2, float y2) {
    auto l = std::make_shared<Line>();
    l->x = x1;
    l->y = y1;
    // Points are relative to the first end, which becomes the position: (10, 20) to (40, 60) is
    // stored as x 10, y 20 and points (0, 0), (30, 40).
    l->points = {{0, 0}, {x2 - x1, y2 - y1}};
    l->strokeWidth = 1;
    if (parent) parent->insert(l);
    return l;
}

std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, float w, float h) {
    auto img = std::make_shared<Image>(path, w, h);
    if (parent) parent->insert(img);
    return img;
}

// An unreadable image is logged and still returned and inserted, with size 0 by 0, so callers get
// no null.
std::shared_ptr<Image> newImage(Group* parent, const std::string& path) {
    auto size = files().imageSize(path);
    if (!size) core::log("display: cannot read image " + path);
    auto img = std::make_shared<Image>(path, size ? static_cast<float>(size->first) : 0,
                                       size ? static_cast<float>(size->second) : 0);
    if (parent) parent->insert(img);
    return img;
}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y,
                              const std::string& font, float size, float wrapWidth, Align align) {
    auto t = std::make_shared<Text>(text, font, size, wrapWidth, align);
    t->x = x;
    t->y = y;
    if (parent) parent->insert(t);
    return t;
}

// Visits a parent before its children and reads the child list after `fn` ran on the parent, so
// children added there are visited too. The copied list also keeps a child alive if a callback
// removes it, and it is then still visited.
void walk(Object& root, const std::function<void(Object&, int)>& fn, int depth) {
    fn(root, depth);
    if (auto* g = dynamic_cast<Group*>(&root)) {
        // Copy: a callback may change the tree.
        auto kids = g->children();
        for (auto& child : kids) walk(*child, fn, depth + 1);
    }
}

}  // namespace engine::display
