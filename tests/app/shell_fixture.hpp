#pragma once
// The app on the headless host with a fresh documents folder (or a given one), its log
// captured: the shell's tests use it as it is, the screens' fixtures build on it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "app/helpers/navigation.hpp"
#include "app/helpers/sideMenu.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "support/testSupport.hpp"

namespace shelltest {

namespace fs = std::filesystem;

using testsupport::TempDir;

/// 2026-03-14 10:00 local time, when the app's tests run unless they say otherwise.
inline engine::system::DateTime march14() {
    engine::system::DateTime t;
    t.year = 2026;
    t.month = 3;
    t.day = 14;
    t.hour = 10;
    return t;
}

/// The index a screen is opened with: the first topic of the menu whose screen it is, else 0.
inline int topicIndexOf(const std::string& key) {
    const auto& topics = app::utilities::menuInfo();
    for (size_t i = 0; i < topics.size(); ++i)
        if (app::screenKey(topics[i].sceneName) == key) return static_cast<int>(i) + 1;
    return 0;
}

/// The app on the headless host: a preset device on a documents folder, the log and the screen
/// changes captured. The screens' own fixtures build on it.
struct AppRun {
    std::unique_ptr<engine::host::headless::HeadlessHost> host;
    std::vector<std::string> log;
    std::vector<std::string> scenes;
    engine::core::LogSink oldSink;

    /// Builds the host for a preset device on `docs` at local time `now`; `start` false leaves
    /// app::start to the test.
    AppRun(const fs::path& docs, const std::string& device = "phone", bool preview = false,
           bool start = true, std::time_t now = engine::system::System::timeOf(march14())) {
        auto profile = *engine::system::presetProfile(device);
        profile.documentsDir = docs.string();
        profile.preview = preview;
        oldSink =
            engine::core::setLogSink([this](const std::string& line) { log.push_back(line); });
        host = std::make_unique<engine::host::headless::HeadlessHost>(profile, now, 7);
        engine().scenes.onSceneChange = [this](const std::string& key) { scenes.push_back(key); };
        if (start) app::start(engine(), {});
    }
    ~AppRun() {
        host.reset();
        engine::core::setLogSink(std::move(oldSink));
    }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    engine::Engine& engine() { return host->engine(); }
    std::string current() { return engine().scenes.currentKey(); }
    /// How many log lines are exactly `line`.
    int logged(const std::string& line) const {
        int n = 0;
        for (auto& l : log) n += l == line;
        return n;
    }
    /// Whether some log line holds `part`.
    bool loggedPart(const std::string& part) const {
        for (auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    /// The centre of the top-most shown text `text`; fails the test when absent.
    bool tapText(const std::string& text) {
        auto found = host->findText(text);
        if (found.empty()) return false;
        host->tap(found.back().centerX(), found.back().centerY());
        return true;
    }
    /// Taps the side menu's label `text`, once the labels have slid in.
    bool tapMenuItem(const std::string& text) {
        auto* menu = app::utilities::menuGroup();
        if (!menu) return false;
        for (auto& child : menu->children()) {
            auto* t = dynamic_cast<engine::display::Text*>(child.get());
            if (t && t->text() == text) {
                auto b = t->contentBounds();
                host->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
                return true;
            }
        }
        return false;
    }
    /// The labels of the open side menu, top to bottom.
    std::vector<std::string> menuLabels() {
        std::vector<std::string> out;
        if (auto* menu = app::utilities::menuGroup())
            for (auto& child : menu->children())
                if (auto* t = dynamic_cast<engine::display::Text*>(child.get()))
                    out.push_back(t->text());
        return out;
    }
    bool tapId(const std::string& id) {
        auto found = host->findId(id);
        if (found.empty()) return false;
        host->tap(found.back().centerX(), found.back().centerY());
        return true;
    }
    bool tapImage(const std::string& path) {
        auto found = host->findImage(path);
        if (found.empty()) return false;
        host->tap(found.back().centerX(), found.back().centerY());
        return true;
    }
};

}  // namespace shelltest
