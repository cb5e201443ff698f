#pragma once
// The safety plan on the headless host, filled as a person's would be, and the ways to bring
// what its scrolling pages hold into sight.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/helpers/stores.hpp"
#include "engine/widget/ScrollView.hpp"
#include "shell_fixture.hpp"

namespace plantest {

using shelltest::AppRun;

/// A plan in every section, with entries long enough to wrap and people and services with
/// numbers (which ring on phones).
inline const std::vector<app::stores::SafetyPlanRow> fullPlan = {
    {1, "Not sleeping and skipping meals for days on end", ""},
    {1, "Pulling away from friends", ""},
    {2, "A long walk by the river with music in my ears", ""},
    {3, "The library café on a Saturday morning", ""},
    {4, "Sam, my sister, who always picks up", "07700 900123"},
    {4, "Aunt Jo", ""},
    {5, "Samaritans", "116 123"},
    {5, "My GP practice", "0161 496 0000"},
    {6, "Give the pills to Sam to keep", ""},
    {7, "My dog Biscuit", ""},
};

/// The scroll view that `object` stands in, if any.
inline engine::widget::ScrollView* scrollOf(const engine::display::Object& object) {
    for (auto* p = object.parent(); p; p = p->parent())
        if (auto* s = dynamic_cast<engine::widget::ScrollView*>(p)) return s;
    return nullptr;
}

/// Taps the shown object `id`, once its scroll view has brought it into sight.
inline void tapInSight(AppRun& run, const std::string& id) {
    auto found = run.host->findId(id);
    ASSERT_FALSE(found.empty()) << id;
    if (auto* scroll = scrollOf(*found.back().object)) scroll->reveal(found.back().bounds);
    run.host->advance(100);
    ASSERT_TRUE(run.tapId(id)) << id;
    run.host->advance(300);
}

/// Runs `check` at each screenful of the first shown scroll view, from its top to its end,
/// naming the place; once when nothing scrolls.
inline void eachScreenful(AppRun& run, const std::function<void(const std::string&)>& check) {
    engine::widget::ScrollView* list = nullptr;
    for (const auto& f : run.host->shown())
        if (auto* s = dynamic_cast<engine::widget::ScrollView*>(f.object); s && !list) list = s;
    if (!list || list->scrollHeight() <= list->height()) return check("top");
    const float end = list->scrollHeight() - list->height();
    for (float at = 0;; at = std::min(end, at + list->height() * 0.75f)) {
        list->scrollToPosition(-at, 0);
        run.host->advance(100);
        check("scrolled " + std::to_string(static_cast<int>(at)));
        if (at >= end) break;
    }
}

}  // namespace plantest
