#pragma once
// The frame nearly every screen is built on: background, a header with the title and the menu
// button, a bottom bar with Back, a colour pair, and one press handling for every button; and
// the navigation between screens that goes with it. Event thread only.
//
// A screen builds it at create and keeps it as a member:
//
//     frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "My Calendar",
//                                                      .colors = topicColors(1),
//                                                      .whiteBackground = true,
//                                                      .backTarget = wellbeingKey,
//                                                      .backIndex = 1});
//     frame_->addLink(button, calendarKey, 1);               // opens "calendar" with index 1
//     frame_->addButton(save, [this] { save(); }, "save");   // an action of its own
//     frame_->onBack = [this] { return closeEditor(); };      // true: Back handled here
//     frame_->natives = {utilities::nativeOf(field)};        // hidden by the side menu
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/helpers/navigation.hpp"
#include "app/helpers/sideMenu.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/Engine.hpp"

namespace app {

using engine::display::Color;

/// A colour from red, green and blue out of 255.
Color rgb255(int r, int g, int b);

/// `color` as the colour of a text on `backdrop`: the same hue, darkened just enough that a
/// text of any size reads on it (4.5:1). Fills, bars and icons keep `color` itself.
Color textOn(const Color& color, const Color& backdrop);

/// A screen's background and foreground colour.
struct ColorPair {
    Color background;
    Color foreground;
    /// The foreground for texts: readable on the background and on white.
    Color text() const { return textOn(foreground, background); }
};
/// home, about and the game's screens.
ColorPair shellColors();
/// The trust's screens.
ColorPair trustColors();
/// The pair of topic `index` (1-based) of `menuInfo`; the shell pair when out of range.
ColorPair topicColors(int index);

/// A rectangle that draws and takes every touch on it, so nothing beneath acts (a panel, an
/// editor's cover); `onReleased` runs on a release on it.
std::shared_ptr<engine::display::Rect> newShield(engine::Engine& engine,
                                                 engine::display::Group* parent, float x, float y,
                                                 float w, float h, Color fill,
                                                 std::function<void()> onReleased = {});

/// The filled button most screens draw: `image` of `width` by `height` in `fill`, centred on
/// (`x`, `y`), with `label` over it in white at `size`. Made in `parent`; the caller wires it
/// (`Frame::addButton`, `Frame::addLink`).
std::shared_ptr<engine::display::Group> newFilledButton(
    engine::display::Group* parent, const std::string& label, float x, float y, float width,
    float height, Color fill, float size, const std::string& image = "images/snake/btnLarge.png");

/// The frame values of a screen.
struct FrameDef {
    std::string title;
    ColorPair colors = shellColors();
    /// Fill the whole screen white instead of the background colour (the bars keep it).
    bool whiteBackground = false;
    /// Fill the whole screen at all (off for screens that draw their own background).
    bool fillBackground = true;
    bool header = true;
    bool menuButton = true;
    bool bottomBar = true;
    /// Height of the bottom bar on tablets (phones take the navigation bar's height).
    float tabletBarHeight = 28;
    /// Back arrow, word and touch area in the bottom bar.
    bool backButton = true;
    ScreenKey backTarget = scenes::homeKey;
    int backIndex = 0;
};

/// Builds the frame into a screen's view at create; a member of the screen, so it ends with
/// it. Layers, back to front: background, `content()`, header, bottom bar; a screen's own
/// objects go into `content()` (or above, into the view).
class Frame {
  public:
    Frame(engine::scene::Scene& screen, FrameDef def);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    const FrameDef& def() const { return def_; }

    /// The screen the frame belongs to.

    engine::scene::Scene& screen() const { return screen_; }
    engine::display::Group& content() { return *content_; }
    /// The header group (add header buttons here), and the bottom bar group (null without one).
    engine::display::Group* header() { return header_.get(); }
    engine::display::Group* bottomBar() { return bar_.get(); }
    engine::display::Text* title() { return title_.get(); }
    engine::display::Object* menuButton() { return menuButton_.get(); }
    engine::display::Object* backButton() { return backArea_.get(); }
    engine::display::Rect* background() { return background_.get(); }

    /// Where the screen's own content lies between the bars, in content units.
    float contentTop() const;
    float contentBottom() const;

    /// Makes `object` a button under the one press rule (dims to 0.6 while held, acts when
    /// released inside its bounds, edges included): `action` runs on the release. Presses are
    /// taken and ignored while `ignorePresses` is set.
    void addButton(const engine::display::ObjectPtr& object, std::function<void()> action,
                   std::string id = "");
    /// A button that opens screen `key` with `sceneInfoIndex`, with `forwardEffect`.
    void addLink(const engine::display::ObjectPtr& object, ScreenKey key, int sceneInfoIndex = 0,
                 std::string id = "");
    /// As `addLink`, for a screen named by content ("scenes.help_menu").
    void addNamedLink(const engine::display::ObjectPtr& object, std::string name,
                      int sceneInfoIndex = 0, std::string id = "");
    /// What the Back button does: asks `onBack` first, then goes to the back target sliding
    /// right.
    void back();
    /// Asked first when Back is pressed; true means the screen handled it (closing an editor).
    std::function<bool()> onBack;

    /// While true every press is taken and nothing happens (an overlay covers the frame).
    bool ignorePresses = false;
    /// Native objects the side menu hides while it is open.
    std::vector<utilities::Native> natives;
    /// Effect of the links (slide left unless a screen says so).
    engine::scene::Effect forwardEffect = engine::scene::Effect::slideLeft;

  private:
    void buildHeader();
    void buildBottomBar();

    engine::scene::Scene& screen_;
    FrameDef def_;
    std::shared_ptr<engine::display::Rect> background_;
    std::shared_ptr<engine::display::Group> content_, header_, bar_;
    std::shared_ptr<engine::display::Text> title_;
    std::shared_ptr<engine::display::Image> menuButton_;
    std::shared_ptr<engine::display::Group> backArea_;
};

}  // namespace app
