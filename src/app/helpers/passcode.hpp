#pragma once
// The passcode lock: its rules (how long a passcode is, how long a wrong try waits), the hash
// that is kept instead of the passcode, and the lock's state for the running app: whether the
// lock screen covers the app and which screen it covers. Event thread only.
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "app/helpers/stores.hpp"
#include "engine/scene/Scene.hpp"

namespace engine {
class Engine;
}

namespace app::passcode {

/// A passcode is 4 to 6 digits.
inline constexpr size_t shortest = 4, longest = 6;
bool isWellFormed(std::string_view code);

/// Wrong tries that are free; from the next one on each wrong try waits.
inline constexpr int freeTries = 5;
/// Seconds before the next try is taken after `wrongTries` wrong ones in a row: none for the
/// first four, then 30 s, 1, 5 and 15 minutes.
int waitAfter(int wrongTries);
/// Seconds still to wait at wall-clock second `now` for the lock's row (0: a try is taken).
int secondsToWait(const stores::PasscodeRow& row, std::int64_t now);

/// How long the app may be away before it locks, in minutes; 0 locks at once.
inline constexpr std::array<int, 4> lockAfterChoices{0, 1, 5, 15};

/// The hash of a passcode as kept: Argon2id with the row's salt and limits.
struct Hashed {
    std::string hash, salt, opsLimit, memLimit;
};
/// Hashes `code` with `saltHex` (a new random salt when empty). Nothing when the library
/// could not (out of memory).
std::optional<Hashed> hash(std::string_view code, const std::string& saltHex);
/// Whether `code` is the passcode whose hash the row keeps.
bool matches(std::string_view code, const stores::PasscodeRow& row);

/// Whether a passcode is set.
bool isOn();
/// Whether the lock screen covers the app now.
bool isLocked();
/// Whether screen `key` may show while the app is locked: the lock screen and the crisis
/// screens, so help is one tap away without unlocking.
bool allowedWhileLocked(std::string_view key);

/// Hears the app go away and come back, and takes the keyboard's digits for the digit pad.
/// Called once at start-up; true when the app starts locked.
bool startUp(engine::Engine& engine);
/// Covers the app with the lock screen now, remembering the screen to come back to.
void lockNow(engine::Engine& engine);

/// What a try at the passcode came to.
enum class Outcome { right, wrong, waiting, unreadable };
/// Checks a passcode against the stored one, counting wrong tries in the store so their waits
/// hold across restarts; a try while a wait runs is not checked.
Outcome check(std::string_view code, std::time_t now);
/// Unlocks after a right try: the covered screen (home at start) shows again.
void unlock(engine::Engine& engine);

// What a reminder's notification says follows the lock: after each of the three below the
// caller schedules the reminders again (`calendar::rescheduleAll`).

/// Sets a new passcode (the lock turns on), keeping the device's salt and the lock's choices.
bool set(std::string_view code);
/// Removes the passcode (the lock turns off).
bool remove();
/// Keeps the lock's choices: minutes away before it locks, and whether reminders show their
/// text while locked.
bool saveChoices(int lockAfter, bool showText);
/// Erases the diary and every setting, cancels the reminders and starts afresh, unlocked.
void eraseEverything(engine::Engine& engine);

/// The message of a reminder's notification while the lock is on and hides reminder texts.
inline constexpr const char* hiddenReminderText = "You have a reminder";
/// What a reminder's notification may say now: its text, or `hiddenReminderText` while the
/// lock is on and the person has not allowed the text.
std::string reminderText(const std::string& text);

/// Takes a digit or a backspace typed on the keyboard; the digit pad on screen sets it.
struct KeyboardDigits {
    std::function<void(char digit)> digit;
    std::function<void()> erase;
    std::function<void()> enter;
};
void setKeyboardDigits(KeyboardDigits* target);
/// Stops `target` taking the keys, unless a newer pad has them already (the next screen's).
void releaseKeyboardDigits(KeyboardDigits* target);

}  // namespace app::passcode
