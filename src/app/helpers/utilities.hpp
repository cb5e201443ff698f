#pragma once
// The module all screens share and what must outlive a screen: the content tables, the
// relaxation track player (trackPlayer.hpp), and small helpers for alerts,
// e-mail checking, sorted iteration, shuffling, time texts and debug dumps. Loaded with the
// engine at start-up and kept for the run; event thread only.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/content/Content.hpp"
#include "app/helpers/timeText.hpp"
#include "app/helpers/trackPlayer.hpp"
#include "engine/Engine.hpp"

namespace app::utilities {

/// What `utilities` holds for the whole run.
struct State {
    content::Content content;
    TrackPlayer player;
};

/// The track player's state (trackPlayer.hpp); loads the module on first use.
TrackPlayer& player();
/// The track list, in order.
const std::vector<content::Song>& songs();

/// Loads the module for the engine that runs the app, in place of any loaded before: the
/// content tables, one shuffle of the tips with the engine's random numbers, and the track
/// player with the stored volume and track, bound to that engine until it ends.
State& load(engine::Engine& engine);
/// The loaded module. Used before any load (a helper run without the app) it loads without an
/// engine: the tips in table order and a track player that stays silent.
State& state();
/// Forgets the module, so that the next `state()` loads it again (each start of the app).
void unload();
bool isLoaded();

/// The topics, in table order; topic index i is element i - 1.
const std::vector<content::Topic>& menuInfo();
/// The topic with a 1-based index, nothing when out of range.
const content::Topic* topic(int index);
/// The health tips, shuffled once per run.
const std::vector<std::string>& healthTip();
const std::vector<content::CrisisPage>& crisisCard();
/// The crisis screen's helplines in the order shown, each with a dial address that rings.
const std::vector<content::Helpline>& helplines();

/// A system alert with one button; `onClose` runs when it closes.
void showAlert(engine::Engine& engine, const std::string& title, const std::string& message,
               const std::string& button, std::function<void()> onClose = {});
/// A system alert with two buttons: the first answers false, the second true.
void showPrompt(engine::Engine& engine, const std::string& title, const std::string& message,
                const std::string& first, const std::string& second,
                std::function<void(bool)> answer);

/// True when the text holds an e-mail-like part anywhere; logs one line either way.
bool checkEmail(const std::string& text);

/// A keyed table's pairs in the order `before(table, a, b)` defines (true: a comes first). The
/// keys are taken when called; a vector's keys are its 1-based positions.
template <class Map, class Before>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> spairs(const Map& table,
                                                                                 Before before) {
    std::vector<typename Map::key_type> keys;
    for (const auto& kv : table) keys.push_back(kv.first);
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const auto& a, const auto& b) { return before(table, a, b); });
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> out;
    for (const auto& k : keys) out.emplace_back(k, table.at(k));
    return out;
}
template <class T, class Before>
std::vector<std::pair<int, T>> spairs(const std::vector<T>& list, Before before) {
    std::vector<int> keys;
    for (int i = 1; i <= static_cast<int>(list.size()); ++i) keys.push_back(i);
    std::stable_sort(keys.begin(), keys.end(), [&](int a, int b) { return before(list, a, b); });
    std::vector<std::pair<int, T>> out;
    for (int k : keys) out.emplace_back(k, list[static_cast<size_t>(k - 1)]);
    return out;
}

/// Uniform whole number in [1, high] from the app's one generator.
int randomUpTo(engine::system::System& system, int high);
/// Logs the message of a shuffle without a list.
void shuffleWithoutList();

/// Fisher-Yates from the end with the app's random numbers. Without a list it logs
/// "table.shuffle() expected a table, got nil" and returns false.
template <class T>
bool shuffle(engine::system::System& system, std::vector<T>* list) {
    if (!list) {
        shuffleWithoutList();
        return false;
    }
    for (int i = static_cast<int>(list->size()); i >= 2; --i) {
        int j = randomUpTo(system, i);
        std::swap((*list)[static_cast<size_t>(i - 1)], (*list)[static_cast<size_t>(j - 1)]);
    }
    return true;
}
template <class T>
bool shuffle(engine::system::System& system, std::vector<T>& list) {
    return shuffle(system, &list);
}

/// A value `print_r` can dump: nothing, a flag, a number, a text or a table.
struct DumpTable;
struct DumpValue {
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<DumpTable>> value;
    DumpValue() = default;
    DumpValue(bool b) : value(b) {}
    DumpValue(int n) : value(static_cast<double>(n)) {}
    DumpValue(double n) : value(n) {}
    DumpValue(const char* s) : value(std::string(s)) {}
    DumpValue(std::string s) : value(std::move(s)) {}
    DumpValue(std::shared_ptr<DumpTable> t) : value(std::move(t)) {}
};
/// Entries in iteration order; keys as text.
struct DumpTable {
    std::vector<std::pair<std::string, DumpValue>> entries;
};
/// Writes a readable dump to the log, one line at a time; tables met again print as "*" and
/// their identity, so cycles end. Returns the lines written.
std::vector<std::string> print_r(const DumpValue& value);
/// The identity text of a table ("table: 0x...").
std::string identity(const DumpTable& table);

}  // namespace app::utilities
