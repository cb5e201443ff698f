// The how-to tour of the mood entry screen: four pages laid over it that follow the finger, each
// bringing forward the controls it explains while the rest of the screen fades back.
#include "app/scenes/WellbeingTour.hpp"

#include "app/config.hpp"
#include "app/helpers/moodDiary.hpp"
#include "app/helpers/stores.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/semantics/Semantics.hpp"

namespace app::scenes {

using namespace engine;
namespace md = app::moodDiary;

namespace {
constexpr float fadedAlpha = 0.06f;

// The tour's sizes on one device profile.
struct TourLayout {
    float closeSize, arrowSize, cogSize;
    float dotsAbove;  ///< the page dots' middle above the bottom inset
};
const TourLayout phoneTour{.closeSize = 32, .arrowSize = 50, .cogSize = 14, .dotsAbove = 22};
const TourLayout tabletTour{.closeSize = 24, .arrowSize = 40, .cogSize = 12, .dotsAbove = 14};

// Read anew at each use, so the pages, close button and dots take their sizes from the same
// profile.
const TourLayout& tourLayout() {
    return forDevice(phoneTour, tabletTour);
}
}  // namespace

WellbeingTour::WellbeingTour(scene::Scene& screen, Frame& frame) : screen_(screen), frame_(frame) {}

// Keeps a plain pointer without owning it: the object must live for as long as the tour may open,
// turn a page or close.
void WellbeingTour::fade(display::Object* object) {
    faded_.push_back(object);
}

// Pages count from 1 and the array from 0; p is not checked, so it must be 1 to 4. Being listed
// here only raises an object to full alpha. To fade on the other pages it must also be given to
// fade(), or belong to the header or bottom bar.
void WellbeingTour::page(int p, display::Object* object) {
    pageControls_[static_cast<size_t>(p - 1)].push_back(object);
}

void WellbeingTour::cover(std::shared_ptr<display::Rect> rect) {
    covers_.push_back(std::move(rect));
}

void WellbeingTour::open(const TourPlaces& places) {
    // A second call while open changes nothing, so the pages are not built twice.
    if (open_) return;
    stores::setTutorialShown();
    open_ = true;
    // Set before build(), which places the arrows and texts from these bounds; showPage() comes
    // last because it adds the dots to the group build() makes.
    places_ = places;
    frame_.ignorePresses = true;
    setBackground(rgb255(245, 252, 248));
    build();
    page_ = 1;
    showPage(1);
}

void WellbeingTour::setBackground(const Color& c) {
    // The frame may have no background; the covers are coloured either way.
    if (auto* bg = frame_.background()) bg->fill = c;
    for (auto& cover : covers_) cover->fill = c;
    display::markDirty();
}

// Sets one value on everything rather than restoring earlier ones, so closing leaves each of these
// objects at alpha 1.
void WellbeingTour::fadeAll(float alpha) {
    frame_.header()->alpha = alpha;
    frame_.bottomBar()->alpha = alpha;
    for (auto* o : faded_) o->alpha = alpha;
    display::markDirty();
}

void WellbeingTour::build() {
    const float w = contentWidth, h = contentHeight;
    group_ = display::newGroup(&screen_.view());

    // Spans the whole content area so that a swipe can start anywhere on it. Its listener holds a
    // plain pointer to the layer and so does not keep it alive.
    auto layer = display::newRect(group_.get(), w / 2, h / 2, w, h);
    layer->fill = {1, 1, 1, 1};
    layer->alpha = 0.2f;
    layer->id = "howtoLayer";
    input::addTouchListener(
        *layer, [this, l = layer.get()](const input::TouchEvent& e) { return onTourTouch(e, *l); });

    pages_ = display::newGroup(group_.get());
    // All the pages are built at once, side by side in one group, so turning a page only moves
    // that group.
    for (int p = 1; p <= md::tourPages; ++p) buildPage(p);

    float titleY = yTopSafe + headerHeight / 2;
    auto title = display::newText(group_.get(), "How to use", w / 2, titleY, thin, 22, 0,
                                  display::Align::center);
    title->fill = {0, 0, 0, 1};

    float closeSize = tourLayout().closeSize;
    auto close =
        display::newImageRect(group_.get(), "images/howto/closeBtn.png", closeSize, closeSize);
    close->x = w - 8 - closeSize / 2;
    close->y = titleY;
    close->id = "howtoClose";
    // The frame's buttons are all held still while the tour is open; the close button is
    // the tour's own.
    input::onRelease(screen_.engine().input, *close, [this] { this->close(); });
    semantics::label(*close, "Close");
    // The open tour holds the keyboard; Escape closes it.
    semantics::describe(*group_, {.modal = true,
                                  .perform =
                                      [this](semantics::Action, std::string_view) {
                                          // The action is not looked at: whichever one arrives
                                          // here closes the tour.
                                          this->close();
                                          return true;
                                      },
                                  .back = true});
}

std::shared_ptr<display::Text> WellbeingTour::tourText(display::Group& page,
                                                       const std::string& text, float x, float y,
                                                       float size) {
    auto t = display::newText(&page, text, x, y, thin, size, 0, display::Align::center);
    t->fill = {0, 0, 0, 1};
    return t;
}

std::shared_ptr<display::Image> WellbeingTour::tourArrow(display::Group& page, int n, float x,
                                                         float y) {
    float size = tourLayout().arrowSize;
    auto a =
        display::newImageRect(&page, "images/howto/arrow" + std::to_string(n) + ".png", size, size);
    a->x = x;
    a->y = y;
    return a;
}

void WellbeingTour::buildPage(int p) {
    const float w = contentWidth;
    auto pg = display::newGroup(pages_.get());
    // Page 3 stands two widths to the right and fills the screen when the group's x is minus two
    // widths.
    pg->x = static_cast<float>(p - 1) * w;
    pg->id = "howtoPage" + std::to_string(p);
    const float s = places_.textSize;
    // An estimate of the line height, 16.25 at size 13. Texts are placed by their middle, so the
    // offsets below are half a text's lines: one line for two, one and a half for three, two for
    // four.
    const float line = s * 1.25f;
    const float arrow = tourLayout().arrowSize;
    const auto& saveB = places_.save;
    const auto& calB = places_.viewCalendar;
    switch (p) {
        case 1: {
            float top = yTopSafe + headerHeight + 4;
            tourText(*pg, "This area of the app allows you to\nrecord and monitor your feelings.",
                     w / 2, top + line, s);
            tourArrow(*pg, 2, places_.slider.xMin + 40, places_.slider.yMax + arrow / 2 + 2);
            tourText(*pg,
                     "Simply scroll across and\nchoose the face that best\ndescribes your mood.",
                     w / 2 + 30, places_.slider.yMax + 10 + line * 1.5f, s);
            break;
        }
        case 2: {
            tourArrow(*pg, 1, places_.field.xMax - arrow / 2 - 20,
                      places_.field.yMin - arrow / 2 - 2);
            tourText(*pg,
                     "Use the prompts to describe what\nyou are looking forward to, "
                     "what\nyou've achieved or "
                     "what you are\ngrateful for.",
                     w / 2 - 20, places_.field.yMin - arrow - line * 2, s);
            break;
        }
        case 3:
            pointAt(*pg, 4, saveB, -1, {"When you are finished then\nclick on Save to Calendar."},
                    s);
            break;
        case 4: {
            // The second text leaves a run of spaces for the cog. placeCog() measures the words
            // before it and the run itself, so a change to that wording, its spaces or its line
            // breaks needs the same change there.
            auto texts = pointAt(
                *pg, 3, calB, +1,
                {"View Calendar allows you to see your\nentries and track your mood "
                 "through\nthe "
                 "coloured icons.",
                 "You can also add reminders to your\ncalendar using the       button. Try\n"
                 "scheduling in some activities to boost\nyour wellbeing, or events that "
                 "you're\n"
                 "looking forward to."},
                s - 1);
            placeCog(*pg, *texts[1]);
            break;
        }
        default:
            break;
    }
}

// An arrow at one corner of `target` (-1 left, +1 right) pointing at it, and the texts
// stacked beside the arrow: below the target where they fit above the bottom bar, otherwise
// above it with the arrow turned to point down.
std::vector<std::shared_ptr<display::Text>> WellbeingTour::pointAt(
    display::Group& pg, int arrowImage, const display::Bounds& target, int side,
    const std::vector<std::string>& texts, float size) {
    const float arrow = tourLayout().arrowSize;
    const float spacing = size * 0.8f;
    std::vector<std::shared_ptr<display::Text>> made;
    float height = 0;
    for (const auto& t : texts) {
        // The texts are made at y 0 first, since the choice of side needs their heights; anchoring
        // them at the top lets them be stacked by y afterwards.
        made.push_back(tourText(pg, t, contentWidth / 2, 0, size));
        made.back()->anchorY = 0;
        // Spacing counts only between texts: two of heights 40 and 60 at size 10 make 40 + 8 + 60
        // = 108.
        height += made.back()->height() + (made.size() > 1 ? spacing : 0);
    }
    // The arrow overlaps the target's corner by 6 units. At size 50 on the left, its middle is 19
    // units left of xMin and it spans from xMin - 44 to xMin + 6.
    float x = side < 0 ? target.xMin - arrow / 2 + 6 : target.xMax + arrow / 2 - 6;
    // Needs room for the arrow, a gap of 4, the texts and 4 units to spare: with yMax 300, arrow
    // 50 and height 60, the content must reach down to at least 418.
    bool below = target.yMax + arrow + 4 + height <= frame_.contentBottom() - 4;
    auto a = tourArrow(pg, arrowImage, x,
                       below ? target.yMax + arrow / 2 + 2 : target.yMin - arrow / 2 - 2);
    if (!below) a->yScale = -1;
    // Above the target the whole stack is moved up by its height, so its last line ends 4 units
    // clear of the arrow.
    float y = below ? target.yMax + arrow + 4 : target.yMin - arrow - 4 - height;
    for (auto& t : made) {
        t->y = y;
        y += t->height() + spacing;
    }
    return made;
}

// The cog sits in the blank run of the second line, between "the" and "button".
void WellbeingTour::placeCog(display::Group& page, const display::Text& text) {
    const auto& lines = text.lines();
    // Without a second line there is no gap to fill, and the page goes without its cog.
    if (lines.size() < 2) return;
    const float size = text.size();
    // In the page's own coordinates: the text is centred on its x, its top at its y.
    float left = text.x - text.width() / 2;
    float lineLeft = left + (text.width() - lines[1].width) / 2;
    float gapStart = lineLeft + display::measureText(thin, size, "calendar using the");
    float gapWidth = display::measureText(thin, size, "       ");
    float cog = tourLayout().cogSize;
    auto image = display::newImageRect(&page, "images/wellbeing/smallCog.png", cog, cog);
    image->x = gapStart + gapWidth / 2;
    // The text's y is its top, so one and a half line heights down is the middle of the second
    // line.
    image->y = text.y + text.lineHeight() * 1.5f;
}

void WellbeingTour::showPage(int p) {
    // The dots are one image for each page, so the old image is taken off before the next is
    // added.
    if (indicator_) indicator_->removeSelf();
    indicator_ = display::newImageRect(group_.get(),
                                       "images/howto/bulls" + std::to_string(p) + ".png", 60, 12);
    indicator_->x = contentWidth / 2;
    indicator_->y = contentHeight - yBotSafe - tourLayout().dotsAbove;
    indicator_->id = "howtoBulls";

    // Everything fades first and the page's own controls are raised after; the other way round
    // they would fade too. onPage follows both, so the screen can still adjust what it shows.
    fadeAll(fadedAlpha);
    for (auto* o : pageControls_[static_cast<size_t>(p - 1)]) o->alpha = 1;
    if (onPage) onPage(p);
}

bool WellbeingTour::onTourTouch(const input::TouchEvent& e, display::Object& layer) {
    auto& in = screen_.engine().input;
    switch (e.phase) {
        case input::Phase::began:
            // A press while the pages are settling is ignored: swiping_ stays false, so its later
            // moves and end do nothing either.
            if (pagesMoving_) break;
            // The layer keeps this finger until it lifts, even where it passes over the close
            // button.
            in.setFocus(&layer, e.id);
            swiping_ = true;
            tourPressX_ = e.x;
            pagesStart_ = pages_->x;
            // The page's controls fade too while the finger is down; showPage() brings them
            // forward again once the pages settle.
            fadeAll(fadedAlpha);
            break;
        case input::Phase::moved:
            if (!swiping_) break;
            // Measured from where the press began, so the pages stay under the finger: from 300 to
            // 180 on page 1 puts them at -120.
            pages_->x = pagesStart_ + (e.x - tourPressX_);
            display::markDirty();
            break;
        case input::Phase::ended:
        case input::Phase::cancelled: {
            if (!swiping_) break;
            swiping_ = false;
            in.setFocus(nullptr, e.id);
            // Positive when the finger moved left, which is onward. A cancelled touch counts as no
            // distance, however far it went.
            float dist = e.phase == input::Phase::ended ? tourPressX_ - e.x : 0;
            page_ = md::pageAfterSwipe(page_, dist);
            bool closing = e.phase == input::Phase::ended && md::closesTour(page_, dist);
            pagesMoving_ = true;
            pageTween_ = screen_.tween(pages_, {.time = md::settleTime,
                                                .x = -static_cast<float>(page_ - 1) * contentWidth,
                                                .ease = anim::Ease::outQuad,
                                                .onComplete = [this, closing] {
                                                    // Clearing the flag lets the next press in. close()
                                                    // comes last because it drops the group that
                                                    // showPage() adds the dots to.
                                                    pagesMoving_ = false;
                                                    showPage(page_);
                                                    if (closing) close();
                                                }});
            break;
        }
    }
    return true;
}

void WellbeingTour::close() {
    // Makes a repeated close harmless and keeps onClose to one call for each opening.
    if (!open_) return;
    // Its completion would otherwise call showPage() after the group is gone.
    pageTween_.cancel();
    pagesMoving_ = swiping_ = false;
    // The layer or the close button may still hold the finger; it goes nowhere now.
    group_->removeSelf();
    group_.reset();
    pages_.reset();
    indicator_.reset();
    open_ = false;
    frame_.ignorePresses = false;
    fadeAll(1);
    // The colour comes from the frame's definition, not from what was showing when the tour
    // opened.
    setBackground(frame_.def().colors.background);
    // Runs last, when the tour already counts as closed and the screen has its look back.
    if (onClose) onClose();
}

}  // namespace app::scenes
