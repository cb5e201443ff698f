#pragma once
// The mood entry screen on the headless host: a fresh documents folder, a fixed local date, the
// log and the alerts captured, and the few touches the screen's tests need.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/App.hpp"
#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"

namespace wellbeingtest {

namespace fs = std::filesystem;
using engine::host::headless::Found;

using shelltest::march14;
using shelltest::TempDir;

struct MoodRun : shelltest::AppRun {
    /// Starts the app on `docs`; the tour counts as seen unless `tutorialSeen` is false.
    MoodRun(const fs::path& docs, const std::string& device = "phone", bool tutorialSeen = true,
            engine::system::DateTime now = march14())
        : AppRun(docs, device, false, true, engine::system::System::timeOf(now)) {
        if (tutorialSeen) app::stores::setTutorialShown();
    }

    /// Opens the screen as home does (index 1), with no transition, and lets it settle.
    void open(engine::scene::Params extra = {}) {
        app::openNamedScreen(engine(), "wellbeing", engine::scene::Effect::none, 1, extra, 0);
        host->advance(50);
    }

    Found one(const std::string& id) {
        auto f = host->findId(id);
        EXPECT_FALSE(f.empty()) << "no shown #" << id;
        return f.empty() ? Found{} : f.back();
    }
    bool shown(const std::string& id) { return !host->findId(id).empty(); }
    void tapId(const std::string& id) {
        auto f = one(id);
        host->tap(f.centerX(), f.centerY());
    }
    float alphaOf(const std::string& id) {
        auto f = one(id);
        return f.object ? f.object->worldAlpha() : -1;
    }

    /// The strip's offset from the middle of the slider.
    float strip() {
        auto f = one("strip");
        return f.object ? f.object->x : 1e9f;
    }
    /// A point on the slider's background above the faces, where a drag of the strip starts.
    std::pair<float, float> sliderPoint() {
        auto b = one("sliderBack").bounds;
        return {(b.xMin + b.xMax) / 2, b.yMin + 4};
    }
    /// Drags the strip by `dx` and waits for the snap.
    void swipe(float dx) {
        auto [x, y] = sliderPoint();
        host->drag(x, y, dx, 0, 100);
        host->advance(250);
    }

    /// Titles of the alerts shown so far, oldest first; pressing "OK" on each.
    std::vector<std::string> alertTitles;
    std::vector<std::string> alertMessages;
    void collectAlerts() {
        while (!engine().alerts.standing().empty()) {
            auto a = engine().alerts.standing().back();
            alertTitles.push_back(a->title);
            alertMessages.push_back(a->message);
            ASSERT_EQ(a->buttons, std::vector<std::string>{"OK"});
            engine().alerts.press("OK");
        }
    }
    /// Presses Save and returns the title of the alert it showed ("" for none).
    std::string save() {
        tapId("save");
        host->advance(20);
        size_t before = alertTitles.size();
        collectAlerts();
        return alertTitles.size() == before ? "" : alertTitles.back();
    }

    /// Opens prompt `n`'s editor (its invisible area lies over the preview), types `text` into
    /// it (unless null) and presses Done.
    void answer(int n, const char* text) {
        tapId("preview" + std::to_string(n));
        host->advance(250);
        if (text) {
            ASSERT_TRUE(host->typeInput(text));
        }
        tapId("done");
        host->advance(20);
    }
    std::string preview(int n) {
        auto f = one("preview" + std::to_string(n));
        auto* t = dynamic_cast<engine::display::Text*>(f.object);
        return t ? t->text() : "?";
    }
};

using apptest::plain;

}  // namespace wellbeingtest
