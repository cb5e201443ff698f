#include "app/helpers/passcode.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/scenes/Screens.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Notifications.hpp"

namespace app::passcode {

using namespace engine;

namespace {

// Argon2id's cost: two passes over 32 MiB takes a phone a fraction of a second and fits a
// browser page's memory, yet makes each guess at a stolen hash as dear.
constexpr unsigned long long opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t memLimit = 32u * 1024 * 1024;
constexpr size_t hashBytes = 32;

struct LockState {
    bool locked = false;
    /// The screen the lock covers, shown again on unlocking.
    std::string coveredKey;
    scene::Params coveredParams;
    /// When the app went away (loop ms), while it is away.
    std::optional<double> awaySince;
    KeyboardDigits* keyboard = nullptr;
    /// A lock that waits for a running transition to end.
    anim::TimerHandle retry;
};

LockState& state() {
    static LockState s;
    return s;
}

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string toHex(const unsigned char* bytes, size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

std::optional<std::vector<unsigned char>> fromHex(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> out(hex.size() / 2);
    size_t len = 0;
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &len, nullptr) !=
            0 ||
        len != out.size())
        return std::nullopt;
    return out;
}

std::optional<std::vector<unsigned char>> derive(std::string_view code,
                                                 const std::vector<unsigned char>& salt,
                                                 unsigned long long ops, size_t mem) {
    if (!sodiumReady() || salt.size() != crypto_pwhash_SALTBYTES) return std::nullopt;
    std::vector<unsigned char> out(hashBytes);
    if (crypto_pwhash(out.data(), out.size(), code.data(), code.size(), salt.data(), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        core::log("passcode: the hash could not be made");
        return std::nullopt;
    }
    return out;
}

// The lock's row as last read, and the file it was read from: every reminder's notification
// asks it, and a save of many occurrences should not open the file for each.
struct CachedRow {
    std::optional<stores::PasscodeRow> row;
    std::string file;
    void reset() { row.reset(); }
};
CachedRow& cachedRow() {
    static CachedRow cached;
    return cached;
}

stores::PasscodeRow readRow() {
    auto& cached = cachedRow();
    std::string file = stores::documentsPath(stores::appInfoFile);
    if (!cached.row || cached.file != file) {
        auto read = stores::readPasscode();
        if (!read) return {};
        cached.row = *read;
        cached.file = file;
    }
    return *cached.row;
}

bool writeRow(const stores::PasscodeRow& row) {
    cachedRow().reset();
    return stores::writePasscode(row);
}

// The screen to show again after unlocking: the covered one, unless it was a screen of the
// lock itself or the start, where home is meant.
void showCovered(Engine& engine) {
    auto& s = state();
    std::string key = s.coveredKey;
    scene::Params params = s.coveredParams;
    s.coveredKey.clear();
    s.coveredParams = {};
    if (key.empty() || allowedWhileLocked(key) || key == scenes::splashKey.name) {
        key = scenes::homeKey.str();
        params = {};
        params.set("sceneName", key).set("sceneInfoIndex", 0);
    }
    engine.scenes.gotoScene(key, {.effect = scene::Effect::fade, .time = 200, .params = params});
}

void onAway(Engine& e, bool away) {
    auto& s = state();
    if (away) {
        s.awaySince = e.now();
        // "At once" covers the app before it is out of sight, so the system's picture of the
        // app in its switcher shows the lock too.
        if (isOn() && readRow().lockAfter <= 0) lockNow(e);
        return;
    }
    if (!s.awaySince) return;
    double awayMs = e.now() - *s.awaySince;
    s.awaySince.reset();
    if (!s.locked && isOn() && awayMs >= readRow().lockAfter * 60000.0) lockNow(e);
}

}  // namespace

bool isWellFormed(std::string_view code) {
    return code.size() >= shortest && code.size() <= longest &&
           std::all_of(code.begin(), code.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

int waitAfter(int wrongTries) {
    constexpr int waits[] = {30, 60, 300, 900};
    if (wrongTries < freeTries) return 0;
    return waits[std::min(wrongTries - freeTries, 3)];
}

int secondsToWait(const stores::PasscodeRow& row, std::int64_t now) {
    int wait = waitAfter(row.wrongTries);
    if (wait == 0) return 0;
    std::int64_t until = row.lastWrong + wait;
    // A clock set back before the last wrong try still waits the whole time from now on.
    if (now < row.lastWrong) return wait;
    return now >= until ? 0 : static_cast<int>(until - now);
}

std::optional<Hashed> hash(std::string_view code, const std::string& saltHex) {
    if (!sodiumReady()) return std::nullopt;
    std::vector<unsigned char> salt(crypto_pwhash_SALTBYTES);
    if (auto given = fromHex(saltHex); given && given->size() == salt.size())
        salt = *given;
    else
        randombytes_buf(salt.data(), salt.size());
    auto out = derive(code, salt, opsLimit, memLimit);
    if (!out) return std::nullopt;
    return Hashed{toHex(out->data(), out->size()), toHex(salt.data(), salt.size()),
                  std::to_string(opsLimit), std::to_string(memLimit)};
}

bool matches(std::string_view code, const stores::PasscodeRow& row) {
    auto salt = fromHex(row.salt);
    auto stored = fromHex(row.hash);
    auto ops = stores::toNumber(row.opsLimit);
    auto mem = stores::toNumber(row.memLimit);
    if (!salt || !stored || stored->size() != hashBytes || !ops || !mem || *ops < 1 || *mem < 1)
        return false;
    auto out =
        derive(code, *salt, static_cast<unsigned long long>(*ops), static_cast<size_t>(*mem));
    return out && sodium_memcmp(out->data(), stored->data(), hashBytes) == 0;
}

bool isOn() {
    return !readRow().hash.empty();
}

bool isLocked() {
    return state().locked;
}

bool allowedWhileLocked(std::string_view key) {
    return key == scenes::lockKey.name || key == scenes::crisisKey.name ||
           key == scenes::crisiscardKey.name;
}

bool startUp(engine::Engine& engine) {
    auto& s = state();
    s.retry.cancel();
    s = {};
    cachedRow().reset();
    engine.system.awayListener = [&engine](bool away) { onAway(engine, away); };
    // One handler for the app's life; it hands the keys to whichever digit pad is on screen.
    engine.hostEventHandlers.push_back([](const input::HostEvent& event) {
        KeyboardDigits* target = state().keyboard;
        if (!target) return false;
        if (auto* text = std::get_if<input::TextInput>(&event)) {
            bool taken = false;
            for (char c : text->utf8)
                if (std::isdigit(static_cast<unsigned char>(c)) && target->digit) {
                    target->digit(c);
                    taken = true;
                }
            return taken;
        }
        if (auto* key = std::get_if<input::KeyInput>(&event)) {
            if ((key->key == input::Key::backspace || key->key == input::Key::del) &&
                target->erase) {
                target->erase();
                return true;
            }
            if (key->key == input::Key::enter && target->enter) {
                target->enter();
                return true;
            }
        }
        return false;
    });
    s.locked = isOn();
    return s.locked;
}

void lockNow(Engine& e) {
    auto& s = state();
    s.retry.cancel();
    // What stood in front of the screen goes with it: an alert may carry a reminder's text.
    e.alerts.cancelAll();
    if (!s.locked || !allowedWhileLocked(e.scenes.currentKey())) {
        if (!s.locked) {
            s.coveredKey = e.scenes.currentKey();
            s.coveredParams = e.scenes.currentParams();
        }
        s.locked = true;
    }
    if (e.scenes.currentKey() == scenes::lockKey.name) return;
    if (e.scenes.isTransitioning()) {
        // The scene manager takes no new screen mid-transition; the lock follows next frame.
        s.retry = e.timers.after(0, [&e] { lockNow(e); });
        return;
    }
    scene::Params p;
    p.set("sceneName", scenes::lockKey.str()).set("sceneInfoIndex", 0);
    e.scenes.gotoScene(scenes::lockKey.str(), {.params = p});
}

Outcome check(std::string_view code, std::time_t at) {
    auto read = stores::readPasscode();
    if (!read) return Outcome::unreadable;
    stores::PasscodeRow row = *read;
    auto now = static_cast<std::int64_t>(at);
    if (secondsToWait(row, now) > 0) return Outcome::waiting;
    if (matches(code, row)) {
        if (row.wrongTries != 0) {
            row.wrongTries = 0;
            row.lastWrong = 0;
            writeRow(row);
        }
        return Outcome::right;
    }
    row.wrongTries += 1;
    row.lastWrong = now;
    writeRow(row);
    return Outcome::wrong;
}

void unlock(Engine& engine) {
    state().locked = false;
    showCovered(engine);
}

bool set(std::string_view code) {
    if (!isWellFormed(code)) return false;
    auto read = stores::readPasscode();
    if (!read) return false;
    stores::PasscodeRow row = *read;
    auto made = hash(code, row.salt);
    if (!made) return false;
    row.hash = made->hash;
    row.salt = made->salt;
    row.opsLimit = made->opsLimit;
    row.memLimit = made->memLimit;
    row.wrongTries = 0;
    row.lastWrong = 0;
    if (!writeRow(row)) return false;
    return true;
}

bool remove() {
    auto read = stores::readPasscode();
    if (!read) return false;
    stores::PasscodeRow row = *read;
    row.hash.clear();
    row.opsLimit.clear();
    row.memLimit.clear();
    row.wrongTries = 0;
    row.lastWrong = 0;
    if (!writeRow(row)) return false;
    return true;
}

bool saveChoices(int lockAfter, bool showText) {
    auto read = stores::readPasscode();
    if (!read) return false;
    stores::PasscodeRow row = *read;
    row.lockAfter = lockAfter;
    row.showText = showText;
    return writeRow(row);
}

void eraseEverything(Engine& e) {
    if (e.notifications) e.notifications->cancelAll();
    e.system.setBadge(0);
    if (!stores::eraseAll()) core::log("passcode: not every file could be erased");
    cachedRow().reset();
    auto& s = state();
    s.locked = false;
    s.coveredKey.clear();
    s.coveredParams = {};
    showCovered(e);
}

std::string reminderText(const std::string& text) {
    auto row = readRow();
    if (row.hash.empty() || row.showText) return text;
    return hiddenReminderText;
}

void setKeyboardDigits(KeyboardDigits* target) {
    state().keyboard = target;
}

void releaseKeyboardDigits(KeyboardDigits* target) {
    if (state().keyboard == target) state().keyboard = nullptr;
}

}  // namespace app::passcode
