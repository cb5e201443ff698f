/*
 * Owns the app's one `State` and answers content and player requests from it, next to helpers for
 * alerts, address checks and table dumps. The accessors go through `state()`, which loads without
 * an engine if nothing is loaded yet, so `load` has to come first for the tips to be shuffled and
 * the player to sound. A reload or `unload` destroys the old `State`, and references or pointers
 * taken from it earlier then dangle. `print_r` collects its lines through the recursive `dumpInto`
 * and logs them afterwards.
 */
#include "app/helpers/utilities.hpp"

#include <cmath>
#include <cstdio>

#include "app/config.hpp"
#include "app/helpers/stores.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Assets.hpp"

namespace app::utilities {

using namespace engine;

namespace {

std::unique_ptr<State>& loaded() {
    static std::unique_ptr<State> s;
    return s;
}

State& loadFor(Engine* engine) {
    auto& s = loaded();
    // What an earlier run loaded goes first, its track player with it.
    s.reset();
    // In place before it is filled, so the player that `loadPlayer` receives is the one `player()`
    // returns.
    s = std::make_unique<State>();
    s->content = content::loadContent(system::assetPath("content"),
                                      [](const std::string& line) { engine::core::log(line); });
    // One new order of tips per run, the same for the whole run, from the app's random numbers.
    if (engine) shuffle(engine->system, s->content.healthTip);
    // The track player, with the stored volume and track.
    loadPlayer(s->player, s->content.songs, engine);
    return *s;
}

}  // namespace

State& load(Engine& engine) {
    return loadFor(&engine);
}

State& state() {
    auto& s = loaded();
    return s ? *s : loadFor(nullptr);
}

void unload() {
    loaded().reset();
}

bool isLoaded() {
    return loaded() != nullptr;
}

TrackPlayer& player() {
    return state().player;
}

const std::vector<content::Song>& songs() {
    return state().content.songs;
}

const std::vector<content::Topic>& menuInfo() {
    return state().content.menuInfo;
}

const content::Topic* topic(int index) {
    const auto& topics = menuInfo();
    // With five topics, 1 to 5 map to elements 0 to 4, while 0 and 6 give null.
    if (index < 1 || index > static_cast<int>(topics.size())) return nullptr;
    return &topics[static_cast<size_t>(index - 1)];
}

const std::vector<std::string>& healthTip() {
    return state().content.healthTip;
}

const std::vector<content::CrisisPage>& crisisCard() {
    return state().content.crisisCard;
}

const std::vector<content::Helpline>& helplines() {
    return state().content.helplines;
}

void showAlert(Engine& engine, const std::string& title, const std::string& message,
               const std::string& button, std::function<void()> onClose) {
    engine.alerts.show(title, message, {button}, [onClose = std::move(onClose)](int) {
        if (onClose) onClose();
    });
}

void showPrompt(Engine& engine, const std::string& title, const std::string& message,
                const std::string& first, const std::string& second,
                std::function<void(bool)> answer) {
    engine.alerts.show(title, message, {first, second}, [answer = std::move(answer)](int index) {
        if (!answer) return;
        // Button indexes count from 1; with any other index `answer` is not called at all.
        if (index == 1)
            answer(false);
        else if (index == 2)
            answer(true);
    });
}

namespace {
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool inAddressSet(char c) {
    return isAlnum(c) || c == '.' || c == '%' || c == '+' || c == '-';
}

// Somewhere in the text: set characters, "@", set characters, ".", then two to four letters or
// digits. An at sign qualifies when a set character stands before it and, in the run of set
// characters after it, some dot has at least one set character before it and two letters or
// digits after it.
bool holdsAddress(const std::string& t) {
    for (size_t at = 1; at < t.size(); ++at) {
        if (t[at] != '@' || !inAddressSet(t[at - 1])) continue;
        size_t end = at + 1;
        while (end < t.size() && inAddressSet(t[end])) ++end;
        for (size_t dot = at + 2; dot + 2 < end; ++dot)
            if (t[dot] == '.' && isAlnum(t[dot + 1]) && isAlnum(t[dot + 2])) return true;
    }
    return false;
}
}  // namespace

bool checkEmail(const std::string& text) {
    bool ok = holdsAddress(text);
    engine::core::log(text + (ok ? " IS formatted properly." : " is NOT formatted properly."));
    return ok;
}

int randomUpTo(system::System& system, int high) {
    return system.random(1, high);
}

void shuffleWithoutList() {
    engine::core::log("table.shuffle() expected a table, got nil");
}

std::string identity(const DumpTable& table) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "table: %p", static_cast<const void*>(&table));
    return buf;
}

namespace {

std::string valueText(const DumpValue& v) {
    struct Visit {
        std::string operator()(std::monostate) const { return "nil"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(double n) const {
            // Whole numbers print without a fraction, 3.0 as "3", and the 1e15 limit keeps the
            // cast within `long long`; 2.5, infinities and NaN take the "%.14g" path, as does 1e15
            // itself, giving "1e+15".
            if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15)
                return std::to_string(static_cast<long long>(n));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.14g", n);
            return buf;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::shared_ptr<DumpTable>& t) const {
            return t ? identity(*t) : "nil";
        }
    };
    return std::visit(Visit{}, v.value);
}

const DumpTable* tableOf(const DumpValue& v) {
    auto* t = std::get_if<std::shared_ptr<DumpTable>>(&v.value);
    // A null table pointer counts as no table here and later prints as "nil".
    return t && *t ? t->get() : nullptr;
}

void dumpInto(const DumpValue& v, const std::string& indent, std::vector<const void*>& seen,
              std::vector<std::string>& out) {
    const DumpTable* table = tableOf(v);
    const void* key = table ? static_cast<const void*>(table) : nullptr;
    // Tables are never taken off `seen`, so one shared by two branches is dumped in full the first
    // time and as "*" the second, even without a cycle.
    if (key && std::find(seen.begin(), seen.end(), key) != seen.end()) {
        out.push_back(indent + "*" + identity(*table));
        return;
    }
    if (!table) {
        out.push_back(indent + valueText(v));
        return;
    }
    seen.push_back(key);
    for (const auto& [k, val] : table->entries) {
        if (tableOf(val)) {
            out.push_back(indent + "[" + k + "] => " + identity(*table) + " {");
            // The key with its brackets and arrow is the key's length plus 6 wide: for "ab" that
            // is 8 columns, so the closing brace is indented by 8 more and the nested entries by
            // 10.
            dumpInto(val, indent + std::string(k.size() + 8, ' '), seen, out);
            out.push_back(indent + std::string(k.size() + 6, ' ') + "}");
        } else if (auto* s = std::get_if<std::string>(&val.value)) {
            // Quotes tell the text "1" from the number 1 inside a table; a text passed to
            // `print_r` directly prints without them.
            out.push_back(indent + "[" + k + "] => \"" + *s + "\"");
        } else {
            out.push_back(indent + "[" + k + "] => " + valueText(val));
        }
    }
}

}  // namespace

std::vector<std::string> print_r(const DumpValue& value) {
    std::vector<std::string> out;
    std::vector<const void*> seen;
    if (const DumpTable* t = tableOf(value)) {
        out.push_back(identity(*t) + " {");
        dumpInto(value, "  ", seen, out);
        out.push_back("}");
    } else {
        dumpInto(value, "  ", seen, out);
    }
    // The closing blank line is logged and is part of the returned lines too.
    out.push_back("");
    for (const auto& line : out) engine::core::log(line);
    return out;
}

}  // namespace app::utilities
