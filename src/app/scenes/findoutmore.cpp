// "findoutmore" ("About Our Trust"): the trust's website in a web view between the bars. A load
// that fails says "Error!" with the web view's message; the view stays open.
#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/native/WebView.hpp"

namespace app::scenes {
namespace {

using namespace engine;

class FindOutMore : public scene::Scene {
  public:
    void create(const scene::Params&) override {
        frame_ = std::make_unique<Frame>(*this, FrameDef{.title = "About Our Trust",
                                                         .colors = trustColors(),
                                                         .whiteBackground = true,
                                                         .backTarget = ferrowdaleKey,
                                                         .backIndex = 0});
        // The page takes every touch that falls on it.
        float top = frame_->contentTop(), bottom = frame_->contentBottom();
        auto cover = display::newTouchArea(&frame_->content(), contentWidth / 2, (top + bottom) / 2,
                                           contentWidth, bottom - top);
        input::addTouchListener(*cover, [](const input::TouchEvent&) { return true; });
    }

    void enter(const scene::Params&) override {
        engine().scenes.removeHidden();
        float top = frame_->contentTop(), bottom = frame_->contentBottom();
        web_ = native::newWebView(contentWidth / 2, (top + bottom) / 2, contentWidth, bottom - top);
        web_->follow(viewPtr());
        web_->setListener([&engine = engine()](const native::WebEvent& e) {
            if (e.phase == native::WebPhase::loaded && e.errorCode != 0)
                utilities::showAlert(engine, "Error!", e.errorMessage, "OK");
        });
        frame_->natives = {utilities::nativeOf(web_)};
        web_->request(settings.trustWebsite);
    }

    void exit() override {
        if (web_) web_->removeSelf();
        web_.reset();
        frame_->natives.clear();
    }

  private:
    std::unique_ptr<Frame> frame_;
    std::shared_ptr<native::WebView> web_;
};

}  // namespace

std::unique_ptr<scene::Scene> makeFindoutmore() {
    return std::make_unique<FindOutMore>();
}

}  // namespace app::scenes
