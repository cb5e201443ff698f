#pragma once
// The display list: a tree of groups, clipping containers, rectangles, lines, images and texts,
// positioned in content units. Objects are shared: the parent holds them, and so may the app;
// an object taken off the tree is marked removed, which every timer, tween, listener and body
// that names it checks before it touches it again.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::semantics {
struct Info;
}

namespace engine::display {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

struct Bounds {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
    bool contains(float x, float y) const {
        return x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    }
};

/// A 2D affine transform: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Affine operator*(const Affine& o) const;
    std::array<float, 2> apply(float x, float y) const;
    Affine inverse() const;
};

enum class Kind { group, container, rect, line, image, text };
enum class Align { left, center, right };

class Group;
class Object;
using ObjectPtr = std::shared_ptr<Object>;

/// Marks the display list changed, so the next frame is drawn; event thread.
void markDirty();
/// True when something changed since the last `clearDirty`.
bool isDirty();
void clearDirty();
/// Counts every `markDirty` of the run: what reads the display list (the accessibility tree)
/// compares it to know whether anything may have changed.
std::uint64_t changeCount();

class Object : public std::enable_shared_from_this<Object> {
  public:
    explicit Object(Kind kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }

    // Placement: (x, y) is where the anchor point lies in the parent's coordinates.
    float x = 0, y = 0;
    float anchorX = 0.5f, anchorY = 0.5f;  ///< 0..1 across the object's own box
    float xScale = 1, yScale = 1;
    float rotation = 0;  ///< degrees, clockwise, about the anchor
    float alpha = 1;     ///< own opacity 0..1
    bool isVisible = true;
    /// Lets an invisible object (hidden or alpha 0) still receive touches.
    bool isHitTestable = false;
    /// The least width and height, in content units, of the area that takes its touches: a
    /// small picture's touch area grows about its middle to this, the picture stays as drawn.
    float touchMinimum = 0;
    std::string id;
    /// The fill colour of rectangles and texts, the tint of images, the stroke of lines.
    Color fill;
    Color stroke{0, 0, 0, 1};
    float strokeWidth = 0;

    Group* parent() const { return parent_; }
    /// Takes the object and all it holds off the tree for good.
    void removeSelf();
    bool isRemoved() const { return removed_; }

    /// The object's own box size before scaling (rect, image, text, container).
    virtual float width() const { return width_; }
    virtual float height() const { return height_; }
    void setSize(float w, float h);

    /// Local transform (position, rotation, scale) relative to the parent.
    Affine localTransform() const;
    /// Transform from this object's coordinates to content coordinates.
    Affine worldTransform() const;
    /// Axis-aligned bounds on screen, in content units.
    virtual Bounds contentBounds() const;
    /// Where a touch on screen reaches it: its bounds grown to `touchMinimum` about their middle.
    Bounds touchBounds() const;
    /// The own box in local coordinates (origin at the anchor point).
    Bounds localBox() const;
    /// Opacity on screen: own alpha times every ancestor's.
    float worldAlpha() const;
    /// Shown: visible with every ancestor visible and a non-zero opacity on screen.
    bool isShown() const;

    void toFront();
    void toBack();

    // Touch listeners live with the object; input/ dispatches to them.
    struct ListenerSlot;
    std::vector<std::shared_ptr<ListenerSlot>>& listeners() { return listeners_; }
    const std::vector<std::shared_ptr<ListenerSlot>>& listeners() const { return listeners_; }

    /// What the object says of itself to the accessibility tree (semantics/); null for most.
    std::shared_ptr<semantics::Info> semanticsInfo;
    /// The object's node id in the accessibility tree, given when it first appears there.
    std::uint64_t semanticsId = 0;

  protected:
    friend class Group;
    virtual void onRemoved() {}
    void markRemovedTree();
    float width_ = 0, height_ = 0;

  private:
    Kind kind_;
    Group* parent_ = nullptr;
    bool removed_ = false;
    std::vector<std::shared_ptr<ListenerSlot>> listeners_;
};

class Group : public Object {
  public:
    Group() : Object(Kind::group) { anchorX = anchorY = 0; }
    /// Adds a child at the front (drawn last); takes it off any previous parent.
    void insert(const ObjectPtr& child);
    void insertAt(size_t index, const ObjectPtr& child);
    const std::vector<ObjectPtr>& children() const { return children_; }
    size_t numChildren() const { return children_.size(); }
    Bounds contentBounds() const override;
    float width() const override { return contentBounds().width(); }
    float height() const override { return contentBounds().height(); }
    /// Removes every child.
    void clear();

  protected:
    explicit Group(Kind kind) : Object(kind) {}
    friend class Object;
    void detach(Object* child);
    std::vector<ObjectPtr> children_;
};

/// A group that clips what it holds to its own box; its children are placed relative to its
/// anchor point.
class Container : public Group {
  public:
    Container(float w, float h) : Group(Kind::container) { setSize(w, h); }
    Bounds contentBounds() const override { return Object::contentBounds(); }
    float width() const override { return width_; }
    float height() const override { return height_; }
};

class Rect : public Object {
  public:
    Rect(float w, float h) : Object(Kind::rect) {
        width_ = w;
        height_ = h;
    }
};

/// A polyline: points in the line's own coordinates, the first at (0, 0); its position is the
/// first point. Drawn with `strokeWidth` in `stroke`.
class Line : public Object {
  public:
    Line() : Object(Kind::line) { anchorX = anchorY = 0; }
    std::vector<std::array<float, 2>> points;
    Bounds contentBounds() const override;
};

class Image : public Object {
  public:
    Image(std::string path, float w, float h) : Object(Kind::image), path_(std::move(path)) {
        width_ = w;
        height_ = h;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

/// One laid-out line of a text, in content units.
struct TextLine {
    std::string text;
    float width = 0;
};

class Text : public Object {
  public:
    /// `wrapWidth` 0 keeps each "\n"-separated line whole.
    Text(std::string text, std::string font, float size, float wrapWidth = 0,
         Align align = Align::left);
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& font() const { return font_; }
    void setFont(std::string font);
    float size() const { return size_; }
    void setFontSize(float size);
    float wrapWidth() const { return wrapWidth_; }
    void setWrapWidth(float w);
    Align align() const { return align_; }
    void setAlign(Align a);
    const std::vector<TextLine>& lines() const { return lines_; }
    float lineHeight() const { return lineHeight_; }
    float ascent() const { return ascent_; }

  private:
    void layout();
    std::string text_, font_;
    float size_, wrapWidth_;
    Align align_;
    std::vector<TextLine> lines_;
    float lineHeight_ = 0, ascent_ = 0;
    std::string laidFont_;  ///< the font and size `lines_` were measured with
    float laidSize_ = 0;
};

/// The root of the display tree: content size and the default background colour.
class Stage : public Group {
  public:
    Stage() = default;
    float contentWidth = 320, contentHeight = 480;
    Color background{1, 1, 1, 1};
};

// Factories in the style of the app: each adds the new object to `parent` (when given) and
// places it at (x, y).
std::shared_ptr<Group> newGroup(Group* parent = nullptr);
std::shared_ptr<Container> newContainer(Group* parent, float w, float h);
std::shared_ptr<Rect> newRect(Group* parent, float x, float y, float w, float h);
/// A rectangle that is never drawn but takes touches: the touch area of a button, centred on
/// (x, y).
std::shared_ptr<Rect> newTouchArea(Group* parent, float x, float y, float w, float h);
std::shared_ptr<Line> newLine(Group* parent, float x1, float y1, float x2, float y2);
/// An image of the given size in content units; path as the app names it ("images/menu.png").
std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, float w, float h);
/// An image at its file's own size (the plain 1x file).
std::shared_ptr<Image> newImage(Group* parent, const std::string& path);
std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y,
                              const std::string& font, float size, float wrapWidth = 0,
                              Align align = Align::left);

/// Calls `fn` for the object and everything it holds, parents first, back to front.
void walk(Object& root, const std::function<void(Object&, int depth)>& fn, int depth = 0);

}  // namespace engine::display
