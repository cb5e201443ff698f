// The passcode lock: setting, changing and removing it on the Privacy screen, the lock screen
// at start and after the app was away, the waits after wrong tries, the crisis screen from the
// lock, erasing a forgotten passcode, and what a locked app lets be seen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/passcode.hpp"
#include "app/helpers/stores.hpp"
#include "engine/system/Notifications.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"

namespace {

using shelltest::AppRun;
using shelltest::TempDir;
namespace fs = std::filesystem;

const std::string code = "482916";

// Types digits on the pad and presses OK.
void typeOnPad(AppRun& run, const std::string& digits) {
    for (char d : digits) ASSERT_TRUE(run.tapId(std::string("digit") + d)) << d;
    ASSERT_TRUE(run.tapId("padOK"));
    run.host->advance(50);
}

// The text of the lock screen's prompt, or "" when it is not shown.
std::string lockPrompt(AppRun& run) {
    auto found = run.host->findId("lockPrompt");
    if (found.empty()) return "";
    auto* t = dynamic_cast<const engine::display::Text*>(found.back().object);
    return t ? t->text() : "";
}

// A run with the passcode already set, started anew on the same folder so it opens locked.
struct LockedRun {
    TempDir docs;
    std::unique_ptr<AppRun> run;
    explicit LockedRun(const std::string& device = "phone", int lockAfter = 0,
                       std::time_t now = engine::system::System::timeOf(shelltest::march14())) {
        {
            AppRun first(docs.path, device, true);
            EXPECT_TRUE(app::passcode::set(code));
            EXPECT_TRUE(app::passcode::saveChoices(lockAfter, false));
        }
        restart(device, now);
    }
    void restart(const std::string& device = "phone",
                 std::time_t now = engine::system::System::timeOf(shelltest::march14())) {
        run.reset();
        run = std::make_unique<AppRun>(docs.path, device, true, true, now);
        run->host->advance(300);
    }
    AppRun& operator*() { return *run; }
    AppRun* operator->() { return run.get(); }
};

TEST(PasscodeRules, LengthsAndWaits) {
    struct {
        const char* code;
        bool ok;
    } lengths[] = {{"", false},        {"123", false},  {"1234", true},   {"123456", true},
                   {"1234567", false}, {"12a4", false}, {"12 34", false}, {"000000", true}};
    for (auto& c : lengths) EXPECT_EQ(app::passcode::isWellFormed(c.code), c.ok) << c.code;

    const int waits[] = {0, 0, 0, 0, 0, 30, 60, 300, 900, 900, 900};
    for (int tries = 0; tries < 11; ++tries)
        EXPECT_EQ(app::passcode::waitAfter(tries), waits[tries]) << tries;

    app::stores::PasscodeRow row;
    row.wrongTries = 6;
    row.lastWrong = 1000;
    EXPECT_EQ(app::passcode::secondsToWait(row, 1000), 60);
    EXPECT_EQ(app::passcode::secondsToWait(row, 1045), 15);
    EXPECT_EQ(app::passcode::secondsToWait(row, 1060), 0);
    // A clock put back before the last wrong try does not shorten the wait.
    EXPECT_EQ(app::passcode::secondsToWait(row, 10), 60);
}

TEST(PasscodeLock, PrivacySetsChangesAndRemovesThePasscode) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    run.engine().scenes.gotoScene("privacy");
    run.host->advance(100);
    ASSERT_FALSE(run.host->findText("Passcode lock is off").empty());

    // Typed twice; a second typing that differs starts again, and too short is refused.
    ASSERT_TRUE(run.tapText("Turn Passcode On"));
    run.host->advance(50);
    typeOnPad(run, "123");
    EXPECT_FALSE(run.host->findText("A passcode has 4 to 6 digits. Please choose again.").empty());
    typeOnPad(run, "1111");
    typeOnPad(run, "2222");
    EXPECT_FALSE(run.host->findText("The passcodes did not match. Please choose again.").empty());
    EXPECT_FALSE(app::passcode::isOn());
    typeOnPad(run, code);
    typeOnPad(run, code);
    ASSERT_TRUE(app::passcode::isOn());
    ASSERT_TRUE(run.engine().alerts.press("OK"));
    run.host->advance(50);
    ASSERT_FALSE(run.host->findText("Passcode lock is on").empty());

    // Changing asks for the current one first; a wrong one changes nothing.
    ASSERT_TRUE(run.tapText("Change Passcode"));
    run.host->advance(50);
    typeOnPad(run, "9999");
    EXPECT_FALSE(run.host->findText("Wrong passcode. Try again.").empty());
    typeOnPad(run, code);
    typeOnPad(run, "5555");
    typeOnPad(run, "5555");
    ASSERT_TRUE(run.engine().alerts.press("OK"));
    run.host->advance(50);
    auto row = *app::stores::readPasscode();
    EXPECT_TRUE(app::passcode::matches("5555", row));
    EXPECT_FALSE(app::passcode::matches(code, row));
    EXPECT_EQ(row.wrongTries, 0);

    // Turning it off takes the current one too.
    ASSERT_TRUE(run.tapText("Turn Passcode Off"));
    run.host->advance(50);
    typeOnPad(run, code);
    EXPECT_TRUE(app::passcode::isOn());
    typeOnPad(run, "5555");
    EXPECT_FALSE(app::passcode::isOn());
    EXPECT_FALSE(run.host->findText("Passcode lock is off").empty());
}

TEST(PasscodeLock, TheStoredHashVerifiesAndThePasscodeIsInNoFile) {
    TempDir docs;
    {
        AppRun run(docs.path, "phone", true);
        ASSERT_TRUE(app::passcode::set(code));
        auto row = *app::stores::readPasscode();
        EXPECT_TRUE(app::passcode::matches(code, row));
        EXPECT_FALSE(app::passcode::matches("482917", row));
        EXPECT_FALSE(app::passcode::matches("", row));
        EXPECT_EQ(row.salt.size(), 32u);  // 16 random bytes, in hex
        EXPECT_EQ(row.hash.size(), 64u);
        // The same passcode on another device (another salt) hashes differently.
        auto other = app::passcode::hash(code, "");
        ASSERT_TRUE(other);
        EXPECT_NE(other->salt, row.salt);
        EXPECT_NE(other->hash, row.hash);
        // A change keeps the device's salt.
        ASSERT_TRUE(app::passcode::set("7777"));
        EXPECT_EQ(app::stores::readPasscode()->salt, row.salt);
        ASSERT_TRUE(app::passcode::set(code));
    }
    auto rows = apptest::plain(docs.path / "appInfo.db3",
                               "SELECT opsLimit, memLimit, length(hash) FROM passcodeLock");
    EXPECT_EQ(rows, (std::vector<std::string>{"2|33554432|64"}));
    for (const auto& entry : fs::recursive_directory_iterator(docs.path)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(code), std::string::npos) << entry.path();
    }
}

// A settings file from before the lock gains its table at start and keeps its row.
TEST(PasscodeLock, AnOlderSettingsFileGainsTheLocksTable) {
    TempDir docs;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((docs.path / "appInfo.db3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, tutorial, "
                               "rate, info, volume, song); INSERT INTO info VALUES "
                               "(1, 'true', '0', '0', '0.4', '1')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    AppRun run(docs.path, "phone", true);
    EXPECT_FALSE(app::passcode::isOn());
    ASSERT_TRUE(app::passcode::set(code));
    EXPECT_TRUE(app::passcode::isOn());
    EXPECT_EQ(apptest::plain(docs.path / "appInfo.db3", "SELECT tutorial, volume FROM info"),
              std::vector<std::string>{"true|0.4"});
}

TEST(PasscodeLock, AWrongPasscodeNeverUnlocksAndTheWaitsGrowAcrossRestarts) {
    LockedRun run;
    EXPECT_EQ(run->current(), "lock");
    for (int i = 1; i <= 4; ++i) {
        typeOnPad(*run, "0000");
        EXPECT_EQ(run->current(), "lock");
        EXPECT_EQ(lockPrompt(*run), "Wrong passcode. Try again.");
    }
    typeOnPad(*run, "0000");
    EXPECT_EQ(lockPrompt(*run), "Too many wrong tries. Try again in 30 seconds.");
    // While the wait runs even the right passcode is not taken.
    typeOnPad(*run, code);
    EXPECT_EQ(run->current(), "lock");
    EXPECT_EQ(app::stores::readPasscode()->wrongTries, 5);

    // A restart 10 s after the fifth wrong try still waits the rest.
    run.restart("phone", static_cast<std::time_t>(app::stores::readPasscode()->lastWrong) + 10);
    EXPECT_EQ(run->current(), "lock");
    EXPECT_EQ(lockPrompt(*run), "Too many wrong tries. Try again in 20 seconds.");
    run->host->advance(20500);
    EXPECT_EQ(lockPrompt(*run), "Enter your passcode");

    // The sixth wrong try waits a minute, the seventh five.
    typeOnPad(*run, "1111");
    EXPECT_EQ(lockPrompt(*run), "Too many wrong tries. Try again in 1 minute.");
    run->host->advance(60500);
    typeOnPad(*run, "1111");
    EXPECT_EQ(lockPrompt(*run), "Too many wrong tries. Try again in 5 minutes.");
    run->host->advance(300500);
    typeOnPad(*run, code);
    run->host->advance(400);
    EXPECT_EQ(run->current(), "home");
    EXPECT_EQ(app::stores::readPasscode()->wrongTries, 0);
}

TEST(PasscodeLock, TheCrisisScreenOpensFromTheLockAndBackReturnsToIt) {
    LockedRun run;
    ASSERT_TRUE(run->tapText("Need help now?"));
    run->host->advance(600);
    EXPECT_EQ(run->current(), "crisis");
    // Nothing there leads into the app: no side menu, and the card's pages are help too.
    EXPECT_TRUE(run->host->findImage("images/menu.png").empty());
    ASSERT_TRUE(run->tapText("Advice in a Crisis"));
    run->host->advance(600);
    EXPECT_EQ(run->current(), "crisiscard");
    ASSERT_TRUE(run->tapText("Back"));
    run->host->advance(600);
    EXPECT_EQ(run->current(), "crisis");
    ASSERT_TRUE(run->tapText("Back"));
    run->host->advance(600);
    EXPECT_EQ(run->current(), "lock");
    EXPECT_TRUE(app::passcode::isLocked());
}

TEST(PasscodeLock, TheAppLocksAfterTheChosenTimeAway) {
    for (int minutes : app::passcode::lockAfterChoices) {
        SCOPED_TRACE(minutes);
        LockedRun run("phone", minutes);
        typeOnPad(*run, code);
        run->host->advance(400);
        ASSERT_EQ(run->current(), "home");
        auto& system = run->engine().system;
        // Back a second before the time: still open (at once has no such second).
        if (minutes > 0) {
            system.setAway(true);
            run->host->advance(minutes * 60000.0 - 1000);
            system.setAway(false);
            run->host->advance(50);
            EXPECT_EQ(run->current(), "home");
        }
        system.setAway(true);
        run->host->advance(minutes * 60000.0);
        system.setAway(false);
        run->host->advance(50);
        EXPECT_EQ(run->current(), "lock");
    }
}

TEST(PasscodeLock, UnlockingShowsTheCoveredScreenAndDigitsComeFromTheKeyboard) {
    LockedRun run("phone", 1);
    typeOnPad(*run, code);
    run->host->advance(400);
    run->engine().scenes.gotoScene(
        "help_menu",
        {.params = engine::scene::Params{}.set("sceneName", "help_menu").set("sceneInfoIndex", 3)});
    run->host->advance(100);
    run->engine().system.setAway(true);
    run->host->advance(61000);
    run->engine().system.setAway(false);
    run->host->advance(50);
    ASSERT_EQ(run->current(), "lock");
    // A slip put right with backspace, as on a keyboard.
    auto& e = run->engine();
    e.offerHostEvent(engine::input::TextInput{code.substr(0, 3) + "9"});
    e.offerHostEvent(engine::input::KeyInput{engine::input::Key::backspace});
    e.offerHostEvent(engine::input::TextInput{code.substr(3)});
    e.offerHostEvent(engine::input::KeyInput{engine::input::Key::enter});
    run->host->advance(400);
    EXPECT_EQ(run->current(), "help_menu");
    EXPECT_EQ(run->engine().scenes.currentParams().getInt("sceneInfoIndex"), 3);

    // The keys go to the lock's pad even when the covered screen had a pad of its own open.
    run->engine().scenes.gotoScene("privacy");
    run->host->advance(100);
    ASSERT_TRUE(run->tapText("Change Passcode"));
    run->host->advance(100);
    run->engine().system.setAway(true);
    run->host->advance(61000);
    run->engine().system.setAway(false);
    run->host->advance(100);
    ASSERT_EQ(run->current(), "lock");
    e.offerHostEvent(engine::input::TextInput{code});
    e.offerHostEvent(engine::input::KeyInput{engine::input::Key::enter});
    run->host->advance(400);
    EXPECT_EQ(run->current(), "privacy");
}

TEST(PasscodeLock, ForgotPasscodeErasesOnlyAfterTwoConfirmations) {
    LockedRun run;
    ASSERT_TRUE(
        app::stores::insertMoodEntry(2026, 3, 13, app::stores::Mood::happy, "a walk", "", ""));
    auto diaryRows = [&] {
        return apptest::plain(run.docs.path / "calendarInfo.db3", "SELECT count(*) FROM info");
    };
    auto& alerts = run->engine().alerts;
    // Each "Cancel" leaves everything as it was.
    for (int confirmations = 0; confirmations < 2; ++confirmations) {
        ASSERT_TRUE(run->tapText("Forgot passcode?"));
        run->host->advance(50);
        if (confirmations == 1) {
            ASSERT_TRUE(alerts.press("Erase"));
        }
        ASSERT_TRUE(alerts.press("Cancel"));
        run->host->advance(50);
        EXPECT_EQ(diaryRows(), std::vector<std::string>{"1"});
        EXPECT_TRUE(app::passcode::isOn());
        EXPECT_EQ(run->current(), "lock");
    }
    ASSERT_TRUE(run->tapText("Forgot passcode?"));
    run->host->advance(50);
    ASSERT_TRUE(alerts.press("Erase"));
    ASSERT_TRUE(alerts.press("Erase Everything"));
    run->host->advance(400);
    EXPECT_EQ(diaryRows(), std::vector<std::string>{"0"});
    EXPECT_FALSE(app::passcode::isOn());
    EXPECT_FALSE(app::passcode::isLocked());
    EXPECT_EQ(run->current(), "home");
    // A fresh app: the settings row is back as on a first start.
    EXPECT_EQ(apptest::plain(run.docs.path / "appInfo.db3", "SELECT tutorial FROM info"),
              std::vector<std::string>{"false"});
    // And a restart opens unlocked.
    run.restart();
    EXPECT_NE(run->current(), "lock");
}

TEST(PasscodeLock, NothingOfTheDiaryShowsWhileLocked) {
    LockedRun run("phone", 0);
    typeOnPad(*run, code);
    run->host->advance(400);
    ASSERT_TRUE(
        app::stores::insertMoodEntry(2026, 3, 14, app::stores::Mood::sad, "secret worry", "", ""));
    run->engine().scenes.gotoScene(
        "wellbeing",
        {.params = engine::scene::Params{}.set("sceneName", "wellbeing").set("sceneInfoIndex", 1)});
    run->host->advance(600);
    // An alert with a reminder's text stands over the screen when the app goes away.
    run->host->deliverNotification("see the secret doctor", std::nullopt, true);
    run->host->step();
    ASSERT_EQ(run->engine().alerts.standing().size(), 1u);
    run->engine().system.setAway(true);
    run->host->advance(100);
    EXPECT_EQ(run->current(), "lock");
    EXPECT_TRUE(run->engine().alerts.standing().empty());
    std::string dump = run->host->dump();
    EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("field"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("box"), std::string::npos) << dump;

    // A reminder that arrives while locked says only that it is there.
    run->engine().system.setAway(false);
    run->host->deliverNotification("see the secret doctor", std::nullopt, true);
    run->host->step();
    ASSERT_EQ(run->engine().alerts.standing().size(), 1u);
    EXPECT_EQ(run->engine().alerts.standing()[0]->message, "You have a reminder");
    ASSERT_TRUE(run->engine().alerts.press("OK"));
    // ...unless the person allowed the text.
    ASSERT_TRUE(app::passcode::saveChoices(0, true));
    run->host->deliverNotification("see the secret doctor", std::nullopt, true);
    run->host->step();
    EXPECT_EQ(run->engine().alerts.standing()[0]->message, "see the secret doctor");
}

TEST(PasscodeLock, RemindersScheduledWhileTheLockIsOnKeepTheirTextFromTheSystem) {
    LockedRun run;
    auto content = app::calendar::reminderContent("take my tablets", 1);
    EXPECT_EQ(content.alert, std::optional<std::string>("You have a reminder"));
    EXPECT_EQ(content.custom.at("text"), "take my tablets");
    EXPECT_EQ(content.custom.at("msg"), "Reminder");

    // Unlocked, the app shows the text the system did not.
    typeOnPad(*run, code);
    run->host->advance(400);
    engine::system::NotificationEvent event;
    event.alert = content.alert;
    event.custom = content.custom;
    run->engine().notifications->deliver(event);
    run->host->step();
    ASSERT_EQ(run->engine().alerts.standing().size(), 1u);
    EXPECT_EQ(run->engine().alerts.standing()[0]->message, "take my tablets");

    ASSERT_TRUE(app::passcode::saveChoices(0, true));
    EXPECT_TRUE(app::calendar::rescheduleAll(run.run->engine()));
    EXPECT_EQ(app::calendar::reminderContent("take my tablets", 1).alert,
              std::optional<std::string>("take my tablets"));
    ASSERT_TRUE(app::passcode::remove());
    EXPECT_EQ(app::calendar::reminderContent("take my tablets", 1).custom.count("text"), 0u);
}

// The shot of a locked app is the same picture whatever the diary holds and whatever screen
// the lock covers.
TEST(PasscodeLock, TheLockScreensShotShowsNothingOfWhatItCovers) {
    TempDir out;
    auto shotOf = [&](const std::string& name, const std::string& diaryText,
                      const std::string& screen) {
        TempDir docs;
        {
            AppRun first(docs.path, "phone", true);
            EXPECT_TRUE(app::passcode::set(code));
            if (!diaryText.empty()) {
                EXPECT_TRUE(app::stores::insertMoodEntry(2026, 3, 14, app::stores::Mood::sad,
                                                         diaryText, "", ""));
            }
        }
        std::string file = (out.path / (name + ".png")).string();
        std::string script = "wait 300\n";
        for (char d : code) script += std::string("tap \"") + d + "\"\n";
        script += "tap \"OK\"\nwait 500\ngoto " + screen + " 1\nwait 600\naway 100\nwait 300\n" +
                  "shot " + file + "\n";
        auto r = testsupport::runDriver({"--headless", "--device", "phone", "--seed", "7", "--docs",
                                         docs.path.string(), "--now", "2026-03-14 10:00"},
                                        app::start, &script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("scene: lock"), std::string::npos) << r.out;
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    std::string empty = shotOf("empty", "", "home");
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(shotOf("diary", "a very private thought", "calendar"), empty);
}

}  // namespace
