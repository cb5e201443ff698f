#pragma once
// What native views share (text fields, text boxes, the web view): a place on screen, visibility
// and removal. They draw above the app's screens, in the engine's overlay, and take touches before
// them. Each is made by a factory that returns a shared handle; dropping the last handle removes
// it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Anim.hpp"
#include "engine/display/Display.hpp"
#include "engine/input/HostEvents.hpp"

namespace engine {
class Engine;
}

namespace engine::native {

enum class NativeKind { field, box, web };

class Natives;
class TextInput;

class NativeObject : public std::enable_shared_from_this<NativeObject> {
  public:
    virtual ~NativeObject();
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;

    NativeKind kind() const { return kind_; }

    /// The centre, in content units (in the followed group's coordinates when it follows one).
    float x() const { return x_; }
    float y() const { return y_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setPosition(float x, float y);
    void setSize(float w, float h);

    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    /// On screen: not removed, visible, and the followed group (if any) is shown with the view
    /// wholly inside every clipping container (a scroll view) the group stands in.
    bool isShown() const;
    /// Hidden only because its place is scrolled out of sight: not removed, visible, the
    /// followed group shown, but the view not wholly inside a clipping container it stands in.
    bool isScrolledAway() const;
    /// The group it follows; null when it follows none or the group is gone.
    std::shared_ptr<display::Group> followed() const {
        return following_ ? followed_.lock() : nullptr;
    }
    /// Where the view stands on screen while it follows a group, shown or not.
    display::Bounds placeOnScreen() const;

    /// Moves with `group` from now on: the position is read in its coordinates, the view hides
    /// while the group is hidden and is removed when the group is removed (a screen's view).
    void follow(const std::shared_ptr<display::Group>& group);

    /// Takes the view off the screen for good; safe to call twice.
    void removeSelf();
    bool isRemoved() const { return removed_; }
    /// A handle names a live view until it is removed.
    bool isValid() const { return !removed_; }

    /// Bounds on screen, in content units.
    display::Bounds bounds() const;
    /// The overlay group that draws the view.
    display::Group& view() { return *view_; }

  protected:
    NativeObject(NativeKind kind, float x, float y, float w, float h);
    /// Puts the view into the engine's overlay; called once by the factory.
    void attach();
    /// The view's size changed: lay out what it draws.
    virtual void layout() = 0;
    virtual void onRemove() {}
    /// Follows the followed group's place; event thread, once a frame and after each change.
    void sync();
    std::shared_ptr<Natives> natives() const { return natives_.lock(); }

    std::shared_ptr<display::Group> view_;

  private:
    friend class Natives;
    NativeKind kind_;
    float x_, y_, width_, height_;
    bool visible_ = true, removed_ = false;
    std::weak_ptr<display::Group> followed_;
    bool following_ = false;
    std::weak_ptr<Natives> natives_;
};

/// The engine-wide record of native views: the overlay layers they draw in, the keyboard focus
/// and the host-event handler that feeds the focused input. The engine holds it; it ends with
/// the engine, so a new engine never sees an old one's views. The keyboard focus and the keys
/// are kept in TextInput.cpp, beside the inputs they drive.
class Natives {
  public:
    explicit Natives(Engine& engine);
    ~Natives();
    /// The engine's record (its member `natives`), made on first use; event thread.
    static std::shared_ptr<Natives> of(Engine& engine);
    static std::shared_ptr<Natives> current();

    Engine& engine() { return engine_; }
    display::Group& inputs() { return *inputs_; }
    display::Group& alerts() { return *alerts_; }

    void add(const std::shared_ptr<NativeObject>& object);
    void forget(const NativeObject* object);
    std::vector<std::shared_ptr<NativeObject>> objects() const;

    TextInput* focus() const;
    void setFocus(TextInput* input);

  private:
    bool handle(const input::HostEvent& event);
    void step();

    Engine& engine_;
    std::shared_ptr<display::Group> inputs_, alerts_;
    std::vector<std::weak_ptr<NativeObject>> objects_;
    std::weak_ptr<NativeObject> focus_;
    anim::FrameHandle step_;
};

/// Gives the keyboard to `input` (nullptr takes it away from whichever input has it). The
/// input that loses it gets "ended", the one that gains it "began"; event thread.
void setKeyboardFocus(TextInput* input);
/// The input that has the keyboard, if any.
TextInput* keyboardFocus();
/// Tells the platform whether text is wanted, so an input method opens only over a focused
/// input.
void showKeyboard(bool shown);

/// The native views of the running engine, in the order they were made.
std::vector<std::shared_ptr<NativeObject>> nativeObjects(Engine& engine);

/// The overlay layer that on-screen alerts draw into: above every native view.
display::Group& alertLayerGroup(Engine& engine);

/// The system clipboard (SDL's when a video system runs, else one kept in the process).
void setClipboardText(const std::string& text);
std::string clipboardText();

}  // namespace engine::native
