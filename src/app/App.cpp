#include "app/App.hpp"

#include "engine/core/Log.hpp"

namespace app {
namespace {

// A stand-in screen until the app's own screens arrive: a button that logs its taps and a
// strip that logs how far it was dragged.
class Demo : public engine::scene::Scene {
public:
    void create(const engine::scene::Params&) override {
        using namespace engine;
        auto bg = display::newRect(&view(), 160, 240, 320, 480);
        bg->fill = {0.91f, 0.96f, 0.96f, 1};
        auto title = display::newText(&view(), "Brivolen", 160, 60, "HelveticaNeueLTStd-Roman.otf", 20);
        title->fill = {0.09f, 0.63f, 0.6f, 1};
        auto button = display::newRect(&view(), 160, 200, 200, 44);
        button->fill = {0.09f, 0.63f, 0.6f, 1};
        button->id = "button";
        display::newText(&view(), "Press me", 160, 200, "HelveticaNeueLTStd-Roman.otf", 16)->fill = {1, 1, 1, 1};
        input::addTouchListener(*button, [this, b = button.get()](const input::TouchEvent& e) {
            auto& in = Engine::current().input;
            if (e.phase == input::Phase::began) {
                in.setFocus(b, e.id);
                b->alpha = 0.6f;
            } else if (e.phase == input::Phase::ended || e.phase == input::Phase::cancelled) {
                in.setFocus(nullptr, e.id);
                b->alpha = 1;
                if (e.phase == input::Phase::ended && b->contentBounds().contains(e.x, e.y))
                    core::log("pressed " + std::to_string(++presses_));
            }
            return true;
        });
        auto strip = display::newRect(&view(), 160, 320, 300, 60);
        strip->fill = {0.8f, 0.9f, 0.9f, 1};
        strip->id = "strip";
        input::addTouchListener(*strip, [](const input::TouchEvent& e) {
            if (e.phase == input::Phase::ended)
                core::log("dragged " + std::to_string(static_cast<int>(e.x - e.xStart)));
            return true;
        });
    }

private:
    int presses_ = 0;
};

}  // namespace

void start(engine::Engine& engine, const engine::host::Settings&) {
    engine.scenes.registerScene("demo", [] { return std::make_unique<Demo>(); });
    engine.scenes.gotoScene("demo");
}

}  // namespace app
