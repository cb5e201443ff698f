// "loading": shows nothing; it lets a screen be opened again while it is the current one (a
// help topic chosen from the side menu on a help menu) by standing in between for a moment.
#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/scenes/Screens.hpp"

namespace app::scenes {
namespace {

class Loading : public engine::scene::Scene {
  public:
    void create(const engine::scene::Params& params) override {
        sceneName_ = params.get("sceneName", sceneName_);
        sceneInfoIndex_ = params.getInt("sceneInfoIndex", sceneInfoIndex_);
    }

    void enter(const engine::scene::Params&) override {
        // The screen being reopened is hidden now; removing it lets it be built afresh.
        engine().scenes.removeHidden();
        engine::scene::Params p;
        p.set("sceneName", sceneName_).set("sceneInfoIndex", sceneInfoIndex_);
        engine().scenes.gotoScene(screenKey(sceneName_),
                                  {.effect = engine::scene::Effect::fromRight,
                                   .time = static_cast<double>(sceneTransSpeed),
                                   .params = p});
    }

  private:
    std::string sceneName_ = "scenes." + helpMenuKey.str();
    int sceneInfoIndex_ = 1;
};

}  // namespace

std::unique_ptr<engine::scene::Scene> makeLoading() {
    return std::make_unique<Loading>();
}

}  // namespace app::scenes
