// "splash": the turning cogs, the name sliding in, the strapline and credit fading up, then
// a fade to home about 4.2 s after it was built. Takes no touches and cannot be skipped.
#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/display/Contrast.hpp"

namespace app::scenes {
namespace {

using namespace engine;

// The cogs' sizes on one device profile, and the name's place below the small one.
struct SplashLayout {
    float largeCog, smallCog, nameBelow;
};
const SplashLayout phoneSplash{.largeCog = 90, .smallCog = 60, .nameBelow = 40};
const SplashLayout tabletSplash{.largeCog = 80, .smallCog = 54, .nameBelow = 34};

class Splash : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        const float w = contentWidth, h = contentHeight;
        auto bg = display::newRect(&view(), w / 2, h / 2, w, h);
        // The splash teal, darkened in its hue just enough that the white texts on it read.
        bg->fill = display::darkenedFor(rgb255(0, 161, 156), {1, 1, 1, 1}, 4.5f);

        auto logo = display::newImage(&view(), "images/splash/zudLogo.png");
        logo->anchorX = 1;
        logo->anchorY = 0;
        logo->x = w - 12;
        logo->y = yTopSafe + 12;

        const float middle = h * 0.52f;
        const SplashLayout& L = forDevice(phoneSplash, tabletSplash);
        const float large = L.largeCog, small = L.smallCog;
        cog2_ = cog(w / 2, middle, small);
        cog1_ = cog(w / 2 - 0.58f * large, middle - 0.56f * large, large);
        cog3_ = cog(w / 2 + 0.58f * large, middle - 0.56f * large, large);
        turn(cog1_, 360, 8000);
        turn(cog3_, 360, 8000);
        turn(cog2_, -360, 4750);

        nameY_ = middle + small / 2 + L.nameBelow;
        timer(1200, [this] { slideName(); });
    }

    void enter(const scene::Params&) override { engine().scenes.removeHidden(); }

    void exit() override {
        for (auto& t : turns_) t.cancel();
        turns_.clear();
    }

  private:
    std::shared_ptr<display::Image> cog(float x, float y, float size) {
        auto c = display::newImageRect(&view(), "images/help/cog.png", size, size);
        c->x = x;
        c->y = y;
        c->fill = {1, 1, 1, 0.92f};
        return c;
    }

    // One full turn, then back to 0 and the next, for as long as the splash stands; with
    // motion reduced the cogs stand still.
    void turn(const std::shared_ptr<display::Image>& c, float degrees, double ms) {
        if (engine().tweens.motion.reduced()) return;
        c->rotation = 0;
        turns_.push_back(
            tween(c, {.time = ms, .rotation = degrees, .onComplete = [this, c, degrees, ms] {
                          turn(c, degrees, ms);
                      }}));
        std::erase_if(turns_, [](auto& t) { return !t.isValid(); });
    }

    void slideName() {
        auto name = display::newText(&view(), "Brivolen", -100, nameY_, roman, 24, 0,
                                     display::Align::center);
        name->fill = {1, 1, 1, 1};
        tween(name, {.time = 800, .x = contentWidth / 2, .onComplete = [this] { fadeInTexts(); }});
    }

    void fadeInTexts() {
        auto strap =
            display::newText(&view(), "Your mental health & wellbeing app", contentWidth / 2,
                             nameY_ + 30, italic, 18, 0, display::Align::center);
        strap->fill = {1, 1, 1, 1};
        strap->alpha = 0.01f;
        tween(strap, {.time = 400, .alpha = 1.0f});

        auto credit =
            display::newText(&view(), "Designed by " + settings.designerDomain, contentWidth / 2,
                             contentHeight - yBotSafe - 20, roman, 14, 0, display::Align::center);
        credit->fill = {1, 1, 1, 1};
        credit->alpha = 0.01f;
        tween(credit, {.time = 410, .alpha = 1.0f, .onComplete = [this] {
                           timer(1750,
                                 [this] { openScreen(engine(), homeKey, scene::Effect::fade); });
                       }});
    }

    std::shared_ptr<display::Image> cog1_, cog2_, cog3_;
    std::vector<anim::TweenHandle> turns_;
    float nameY_ = 0;
};

}  // namespace

std::unique_ptr<scene::Scene> makeSplash() {
    return std::make_unique<Splash>();
}

}  // namespace app::scenes
