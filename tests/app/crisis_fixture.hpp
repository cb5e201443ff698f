#pragma once
// The crisis screens on the headless host: opening a screen as its callers do, stand-in screens
// that record the topic they were opened with, and an asset folder with some content files of
// a test's own.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/helpers/frame.hpp"
#include "engine/system/Assets.hpp"
#include "shell_fixture.hpp"

namespace crisistest {

namespace fs = std::filesystem;
using shelltest::AppRun;

/// Opens `key` with `index` and no transition, and lets it settle.
inline void open(AppRun& run, const std::string& key, int index) {
    app::openNamedScreen(run.engine(), key, engine::scene::Effect::none, index, {}, 0);
    run.host->advance(50);
}

/// A screen that only records the topic index it was opened with.
struct StandIn : engine::scene::Scene {
    std::vector<int>& opened;
    explicit StandIn(std::vector<int>& o) : opened(o) {}
    void create(const engine::scene::Params& p) override {
        opened.push_back(p.getInt("sceneInfoIndex", -1));
    }
    void enter(const engine::scene::Params&) override {
        engine::Engine::current().scenes.removeHidden();
    }
};

/// Replaces screen `key` of a running app by a stand-in that records into `opened`.
inline void standIn(AppRun& run, const std::string& key, std::vector<int>& opened) {
    run.engine().scenes.registerScene(key, [&opened] { return std::make_unique<StandIn>(opened); });
}

/// The shipped asset folder with content file `name` replaced by `text`, for as long as it
/// lives: every other entry links to the shipped one.
struct AssetsWith {
    shelltest::TempDir dir;
    std::string shipped = engine::system::assetRoot();

    AssetsWith(const std::string& name, const std::string& text) {
        for (const auto& entry : fs::directory_iterator(shipped)) {
            if (entry.path().filename() != "content")
                fs::create_symlink(entry.path(), dir.path / entry.path().filename());
        }
        fs::create_directories(dir.path / "content");
        for (const auto& entry : fs::directory_iterator(fs::path(shipped) / "content"))
            fs::copy_file(entry.path(), dir.path / "content" / entry.path().filename());
        std::ofstream(dir.path / "content" / name, std::ios::trunc) << text;
        engine::system::setAssetRoot(dir.path.string());
    }
    ~AssetsWith() { engine::system::setAssetRoot(shipped); }
};

}  // namespace crisistest
