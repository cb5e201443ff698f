/*
 * Builds the shared parts of a screen into its view and sends button presses on to actions, beside
 * some colour and shape helpers that need no frame. The constructor reads the `FrameDef` once and
 * builds from back to front; parts the def leaves out stay null. Sizes that differ between tablet
 * and phone come from one layout value, which the bars and `contentBottom` share so that they
 * agree. The Menu and Back buttons and the links are wired through `addButton`, and their handlers
 * hold the frame's address, so the frame must live as long as its buttons can be pressed.
 */
#include "app/helpers/frame.hpp"

#include "app/config.hpp"
#include "app/helpers/passcode.hpp"
#include "engine/core/Log.hpp"
#include "engine/display/Contrast.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app {

using namespace engine;

Color rgb255(int r, int g, int b) {
    // The float divisor matters: in integers every channel below 255 would become 0, while here 24
    // gives about 0.094.
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

Color textOn(const Color& color, const Color& backdrop) {
    return display::darkenedFor(color, backdrop, 4.5f);
}

ColorPair shellColors() {
    return {rgb255(232, 246, 245), rgb255(24, 161, 154)};
}

ColorPair trustColors() {
    return {rgb255(236, 234, 242), rgb255(60, 46, 122)};
}

ColorPair topicColors(int index) {
    const content::Topic* t = utilities::topic(index);
    if (!t) return shellColors();
    // Unlike in `rgb255` the channels are passed on undivided, so topic content has to hold them
    // on the 0 to 1 scale already.
    auto c = [](const content::Rgb& v) { return Color{v.r, v.g, v.b, 1}; };
    return {c(t->sceneBackgroundColor), c(t->sceneForegroundColor)};
}

std::shared_ptr<display::Group> newFilledButton(display::Group* parent, const std::string& label,
                                                float x, float y, float width, float height,
                                                Color fill, float size, const std::string& image) {
    // The position goes to the face and the word, not to the group, so a later move of the group
    // shifts both from where they stand here.
    auto g = display::newGroup(parent);
    auto face = display::newImageRect(g.get(), image, width, height);
    face->x = x;
    face->y = y;
    face->fill = fill;
    auto word = display::newText(g.get(), label, x, y, roman, size, 0, display::Align::center);
    word->fill = {1, 1, 1, 1};
    return g;
}

std::shared_ptr<display::Rect> newShield(Engine& engine, display::Group* parent, float x, float y,
                                         float w, float h, Color fill,
                                         std::function<void()> onReleased) {
    auto r = display::newRect(parent, x, y, w, h);
    r->fill = fill;
    // A pressed alpha of 1 keeps the cover from dimming while held, which would let what lies
    // beneath show through.
    input::onRelease(engine.input, *r, std::move(onReleased), {.pressedAlpha = 1});
    // A cover, not a control: a screen reader passes over it.
    semantics::hide(*r);
    return r;
}

Frame::Frame(scene::Scene& screen, FrameDef def) : screen_(screen), def_(std::move(def)) {
    auto& view = screen_.view();
    if (def_.fillBackground) {
        background_ = display::newRect(&view, contentWidth / 2, contentHeight / 2, contentWidth,
                                       contentHeight);
        background_->fill = def_.whiteBackground ? Color{1, 1, 1, 1} : def_.colors.background;
    }
    // Its place in the view is settled here, before the bars, so objects a screen adds to it later
    // still draw beneath them.
    content_ = display::newGroup(&view);
    if (def_.header) buildHeader();
    if (def_.bottomBar) buildBottomBar();
}

Frame::~Frame() {
    // The menu opens over this screen's view. Closing it in the destructor's body happens while
    // `natives` and the groups still exist, since members are destroyed afterwards.
    utilities::closeMenuOf(screen_.view());
}

namespace {

// The frame's sizes on one device profile: the tablet's smaller bars and type, or the phone's.
struct FrameLayout {
    float barHeight;  ///< the bottom bar
    float titleSize;
    float menuSize, menuInset;  ///< the menu button and its left edge
    /// The Back button's arrow, its left edge and the word; its centre line stands this far
    /// above the bottom safe inset.
    float arrowSize, arrowInset, backWordSize, backAbove;
    /// The Back button's touch area: a fixed width, or (0) as wide as the word reaches; a
    /// fixed height, or (0) the bar's.
    float backWidth, backHeight;
};

FrameLayout frameLayout(const FrameDef& def) {
    if (isTablet)
        return {.barHeight = def.tabletBarHeight,
                .titleSize = 12,
                .menuSize = 25,
                .menuInset = 6,
                .arrowSize = 18,
                .arrowInset = 4,
                .backWordSize = 12,
                .backAbove = def.tabletBarHeight / 2,
                .backWidth = 0,
                .backHeight = 0};
    // `barHeight` takes the safe height but `backAbove` the plain one, because `buildBottomBar`
    // subtracts the bottom inset itself before it applies `backAbove`.
    return {.barHeight = navBarHeightSafe,
            .titleSize = 20,
            .menuSize = 44,
            .menuInset = 0,
            .arrowSize = 44,
            .arrowInset = 0,
            .backWordSize = 22,
            .backAbove = navBarHeight / 2,
            .backWidth = 100,
            .backHeight = 44};
}

}  // namespace

float Frame::contentTop() const {
    return def_.header ? headerHeightSafe : yTopSafe;
}

float Frame::contentBottom() const {
    if (!def_.bottomBar) return contentHeight - yBotSafe;
    // The same sum as `top` in `buildBottomBar`; if one changes alone, content runs under the bar
    // or leaves a gap.
    return contentHeight - frameLayout(def_).barHeight;
}

// The lock state is read once, here, so a header built while locked gets no menu button after
// unlocking either, and `menuButton()` stays null.
void Frame::buildHeader() {
    header_ = display::newGroup(&screen_.view());
    header_->id = "header";
    const Color& bg = def_.colors.background;
    const Color& fg = def_.colors.foreground;
    auto bar = display::newRect(header_.get(), contentWidth / 2, headerHeightSafe / 2, contentWidth,
                                headerHeightSafe);
    bar->fill = bg;
    // Half a stroke in from the edge, so the line lies within the bar instead of straddling its
    // border.
    auto divider = display::newLine(header_.get(), 0, headerHeightSafe - 0.5f, contentWidth,
                                    headerHeightSafe - 0.5f);
    divider->stroke = fg;
    divider->strokeWidth = 1;

    const FrameLayout L = frameLayout(def_);
    // The centre of the part below the top inset, not of the whole bar, which also reaches behind
    // the inset.
    float middle = yTopSafe + headerHeight / 2;
    title_ = display::newText(header_.get(), def_.title, contentWidth / 2, middle, roman,
                              L.titleSize, 0, display::Align::center);
    title_->fill = def_.colors.text();
    semantics::describe(*title_, {.role = semantics::Role::heading, .headingLevel = 1});

    // The side menu leads into the app, so a screen shown over the lock has none.
    if (def_.menuButton && !passcode::isLocked()) {
        float size = L.menuSize;
        menuButton_ = display::newImageRect(header_.get(), "images/menu.png", size, size);
        menuButton_->x = L.menuInset + size / 2;
        menuButton_->y = middle;
        menuButton_->fill = fg;
        // `natives` is read at the press, so a screen may fill it after the frame is built.
        addButton(
            menuButton_, [this] { utilities::showMenu(screen_.engine(), screen_.view(), natives); },
            "menu");
        semantics::label(*menuButton_, "Menu");
    }
}

void Frame::buildBottomBar() {
    bar_ = display::newGroup(&screen_.view());
    bar_->id = "bottomBar";
    const Color& bg = def_.colors.background;
    const Color& fg = def_.colors.foreground;
    const FrameLayout L = frameLayout(def_);
    float height = L.barHeight;
    float top = contentHeight - height;
    auto bar =
        display::newRect(bar_.get(), contentWidth / 2, top + height / 2, contentWidth, height);
    bar->fill = bg;
    auto divider = display::newLine(bar_.get(), 0, top + 0.5f, contentWidth, top + 0.5f);
    divider->stroke = fg;
    divider->strokeWidth = 1;
    // Without Back the bar is still drawn, `backButton()` returns null, and `back()` can still be
    // called directly.
    if (!def_.backButton) return;

    float middle = contentHeight - yBotSafe - L.backAbove;
    // Arrow, word and an invisible touch area in one group, so the whole button dims while
    // held and its bounds are the touch area's.
    backArea_ = display::newGroup(bar_.get());
    float arrowSize = L.arrowSize;
    auto arrow = display::newImageRect(backArea_.get(), "images/back.png", arrowSize, arrowSize);
    arrow->x = L.arrowInset + arrowSize / 2;
    arrow->y = middle;
    arrow->fill = fg;
    auto word = display::newText(backArea_.get(), "Back", arrow->x + arrowSize / 2, middle, thin,
                                 L.backWordSize);
    // With the left edge as anchor the word starts where the arrow ends: at 44 on phones (22 +
    // 22), at 22 on tablets (13 + 9).
    word->anchorX = 0;
    word->fill = def_.colors.text();

    // The area starts at the screen's left edge, so the word's right edge serves directly as its
    // width.
    float w = L.backWidth > 0 ? L.backWidth : word->contentBounds().xMax;
    float h = L.backHeight > 0 ? L.backHeight : height;
    // The touch area is a full finger high, kept on the screen; the arrow and word stay put.
    h = std::max(h, 44.0f);
    // On a tablet with a 28 bar and no inset, `h` is 44 and `middle` lies 14 above the screen's
    // end. Centred there the area would hang 8 below the screen, so `min` lifts its centre to 22
    // above the end.
    display::newTouchArea(backArea_.get(), w / 2, std::min(middle, contentHeight - h / 2), w, h);
    addButton(
        backArea_, [this] { back(); }, "back");
    semantics::describe(*backArea_,
                        {.role = semantics::Role::button, .name = "Back", .back = true});
    backArea_->touchMinimum = 44;
}

void Frame::addButton(const display::ObjectPtr& object, std::function<void()> action,
                      std::string id) {
    // An id the object already has wins over the one passed in.
    if (!id.empty() && object->id.empty()) object->id = std::move(id);
    // The flag is asked for through a function, not copied, so setting `ignorePresses` later also
    // reaches buttons wired before.
    input::onRelease(screen_.engine().input, *object, std::move(action),
                     {.enabled = [this] { return !ignorePresses; }});
}

void Frame::addLink(const display::ObjectPtr& object, ScreenKey key, int sceneInfoIndex,
                    std::string id) {
    addButton(
        object,
        [this, key, sceneInfoIndex] {
            // Key and index are fixed when the link is made, but `forwardEffect` is read at the
            // press, so a change to it affects existing links.
            openScreen(screen_.engine(), key, forwardEffect, sceneInfoIndex);
        },
        std::move(id));
}

void Frame::addNamedLink(const display::ObjectPtr& object, std::string name, int sceneInfoIndex,
                         std::string id) {
    addButton(
        object,
        [this, name = std::move(name), sceneInfoIndex] {
            openNamedScreen(screen_.engine(), name, forwardEffect, sceneInfoIndex);
        },
        std::move(id));
}

void Frame::back() {
    // An empty `onBack` is tested first because calling an empty `std::function` throws. A false
    // answer falls through to the back target.
    if (onBack && onBack()) return;
    openScreen(screen_.engine(), def_.backTarget, scene::Effect::slideRight, def_.backIndex);
}

}  // namespace app
