#pragma once
// The how-to tour of "wellbeing": four pages over the screen, turned by a swipe of more than a
// hundred units, closed by the close button or a swipe on from the last page. While it is open
// the screen's own buttons hold still and everything but the page's controls fades back. A member
// of the screen; event thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/helpers/frame.hpp"
#include "app/helpers/moodDiary.hpp"
#include "engine/Engine.hpp"

namespace app::scenes {

/// Where the screen's controls stand, so the pages point at them.
struct TourPlaces {
    engine::display::Bounds slider, field, save, viewCalendar;
    /// The pages' text size.
    float textSize = 13;
};

class WellbeingTour {
  public:
    WellbeingTour(engine::scene::Scene& screen, Frame& frame);

    /// Faded back while the tour is open.
    void fade(engine::display::Object* object);
    /// Brought forward again on page `p` (1 to 4).
    void page(int p, engine::display::Object* object);
    /// Takes the tour's background colour with the screen's background.
    void cover(std::shared_ptr<engine::display::Rect> rect);

    bool isOpen() const { return open_; }
    /// Opens on page 1 and records that the tour was shown.
    void open(const TourPlaces& places);
    /// Closes and gives the screen back as it was.
    void close();

    /// Told each page as it is shown (the screen steps answers aside on the prompts' page).
    std::function<void(int page)> onPage;
    /// Told when the tour has closed.
    std::function<void()> onClose;

  private:
    void setBackground(const engine::display::Color& c);
    void fadeAll(float alpha);
    void build();
    std::shared_ptr<engine::display::Text> tourText(engine::display::Group& page,
                                                    const std::string& text, float x, float y,
                                                    float size);
    std::shared_ptr<engine::display::Image> tourArrow(engine::display::Group& page, int n, float x,
                                                      float y);
    void buildPage(int p);
    std::vector<std::shared_ptr<engine::display::Text>> pointAt(
        engine::display::Group& pg, int arrowImage, const engine::display::Bounds& target, int side,
        const std::vector<std::string>& texts, float size);
    void placeCog(engine::display::Group& page, const engine::display::Text& text);
    void showPage(int p);
    bool onTourTouch(const engine::input::TouchEvent& e, engine::display::Object& layer);

    engine::scene::Scene& screen_;
    Frame& frame_;
    TourPlaces places_;
    std::vector<engine::display::Object*> faded_;
    std::array<std::vector<engine::display::Object*>, moodDiary::tourPages> pageControls_;
    std::vector<std::shared_ptr<engine::display::Rect>> covers_;
    bool open_ = false, pagesMoving_ = false, swiping_ = false;
    int page_ = 1;
    float tourPressX_ = 0, pagesStart_ = 0;
    std::shared_ptr<engine::display::Group> group_, pages_;
    std::shared_ptr<engine::display::Image> indicator_;
    engine::anim::TweenHandle pageTween_;
};

}  // namespace app::scenes
