#pragma once
// The app on the headless host with a fresh documents folder (or a given one), its log
// captured, for the shell's tests.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "app/helpers/sideMenu.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"

namespace shelltest {

namespace fs = std::filesystem;

/// A temporary folder, removed with this.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-shell-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct AppRun {
    std::unique_ptr<engine::host::headless::HeadlessHost> host;
    std::vector<std::string> log;
    std::vector<std::string> scenes;
    engine::core::LogSink oldSink;

    /// Builds the host for a preset device on `docs`; `start` false leaves app::start to the test.
    AppRun(const fs::path& docs, const std::string& device = "phone", bool preview = false,
           bool start = true) {
        auto profile = *engine::system::presetProfile(device);
        profile.documentsDir = docs.string();
        profile.preview = preview;
        oldSink =
            engine::core::setLogSink([this](const std::string& line) { log.push_back(line); });
        // 2026-03-14 10:00 local time.
        engine::system::DateTime t;
        t.year = 2026;
        t.month = 3;
        t.day = 14;
        t.hour = 10;
        host = std::make_unique<engine::host::headless::HeadlessHost>(
            profile, engine::system::System::timeOf(t), 7);
        engine().scenes.onSceneChange = [this](const std::string& key) { scenes.push_back(key); };
        if (start) app::start(engine(), {});
    }
    ~AppRun() {
        host.reset();
        engine::core::setLogSink(std::move(oldSink));
    }

    engine::Engine& engine() { return host->engine(); }
    std::string current() { return engine().scenes.currentKey(); }
    bool logged(const std::string& line) const {
        for (auto& l : log)
            if (l == line) return true;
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
