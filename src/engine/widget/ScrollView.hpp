#pragma once
// A vertically scrolling view: its children sit in a clipping container and move with the
// finger, keep moving after a fling until friction stops them, and stop at the scroll limits.
// Horizontal scrolling is always off.
#include <functional>
#include <memory>
#include <optional>

#include "engine/anim/Anim.hpp"
#include "engine/display/Display.hpp"
#include "engine/input/Input.hpp"

namespace engine::widget {

class ScrollView;

enum class ScrollPhase { began, moved, ended, limitReached };
enum class ScrollLimit { none, top, bottom };

struct ScrollEvent {
    ScrollPhase phase = ScrollPhase::moved;
    ScrollLimit limit = ScrollLimit::none;  ///< which limit, with limitReached
    ScrollView* target = nullptr;
    float x = 0, y = 0;  ///< the finger, in content units (touch phases)
};

struct ScrollViewDef {
    float left = 0, top = 0, width = 320, height = 480;
    /// The view's own background; none when hidden.
    display::Color backgroundColor{1, 1, 1, 1};
    bool hideBackground = false;
    bool hideScrollBar = false;
    /// Empty space after the last child, in content units.
    float bottomPadding = 0;
    /// How much speed a fling keeps each 1/60 s frame (0..1).
    float friction = 0.972f;
    std::function<void(const ScrollEvent&)> listener;
};

class ScrollView : public display::Container {
  public:
    explicit ScrollView(const ScrollViewDef& def);
    ~ScrollView() override;

    /// Adds a child to the scrolled content; (x, y) of children are from the content's top left.
    void insert(const display::ObjectPtr& child);
    display::Group& content() { return *content_; }

    /// Where the content is: (0, 0) at the top, y negative once scrolled down.
    std::pair<float, float> contentPosition() const { return {0, content_->y}; }
    /// The content's current speed, in content units per ms (positive moves the content down);
    /// exactly 0 when it is at rest.
    float velocity() const { return velocity_; }
    /// Moves the content to `y` over `timeMs` (quadratic ease-out), landing on it exactly.
    void scrollToPosition(float y, double timeMs, std::function<void()> onComplete = {});
    /// Hands a touch that a child began to the view, which scrolls with it from now on; the
    /// child gets a cancelled phase.
    void takeFocus(const input::TouchEvent& event);

    /// Scrolls, at once, just far enough that `bounds` (content units on screen) are in sight.
    void reveal(const display::Bounds& bounds);
    /// The content's height with the bottom padding.
    float scrollHeight() const;
    void setListener(std::function<void(const ScrollEvent&)> listener) {
        listener_ = std::move(listener);
    }
    float friction() const { return friction_; }

  protected:
    void onRemoved() override;

  private:
    friend std::shared_ptr<ScrollView> newScrollView(display::Group* parent,
                                                     const ScrollViewDef& def);
    bool onTouch(const input::TouchEvent& event);
    void startDrag(const input::TouchEvent& event);
    void setOffset(float y);
    void tick(double nowMs);
    void ensureTicking();
    void stopMotion();
    void emit(ScrollPhase phase, ScrollLimit limit = ScrollLimit::none, float x = 0, float y = 0);
    float bottomLimit() const;
    void updateBar();

    std::shared_ptr<display::Group> content_;
    std::shared_ptr<display::Rect> background_, bar_;
    std::function<void(const ScrollEvent&)> listener_;
    float bottomPadding_, friction_;
    bool hideScrollBar_;

    bool touching_ = false, dragging_ = false;
    float dragOriginY_ = 0, dragStartOffset_ = 0;
    bool reportedTop_ = false, reportedBottom_ = false;
    struct Sample {
        double t;
        float y;
    };
    std::vector<Sample> samples_;
    float velocity_ = 0;
    double lastTick_ = -1;
    // A timed move (scrollToPosition or the spring back from past a limit).
    struct Glide {
        float from = 0, to = 0;
        double start = -1, time = 0;
        std::function<void()> done;
        ScrollLimit limit = ScrollLimit::none;
    };
    std::optional<Glide> glide_;
    anim::FrameHandle frame_;
};

/// A scroll view at (left, top), added to `parent` when given.
std::shared_ptr<ScrollView> newScrollView(display::Group* parent, const ScrollViewDef& def);

}  // namespace engine::widget
