#pragma once
// The app's content tables (topics, health tips, crisis card, helplines, body areas, reminder
// sounds, repeat kinds, tracks), read once from assets/content/*.json. Plain records: every screen
// reads them, nothing writes them after loading.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::content {

/// A colour with red, green and blue from 0 to 1 (the files give them from 0 to 255).
struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

/// A width and a height in content units.
struct Size {
    float width = 0.0f;
    float height = 0.0f;
};

/// What a body-area coordinate is measured from; `imageTop` is the area picture's top edge.
enum class Origin { none, screenWidth, screenHeight, headerHeightSafe, bottomBarTop, imageTop };

/// A coordinate that follows the screen: origin's value × scale + offset (content units).
struct Coord {
    Origin origin = Origin::none;
    float scale = 1.0f;
    float offset = 0.0f;
};

/// A web link of an advice page: `link` has no scheme (the screen puts "http://" in front).
struct Link {
    std::string link;
    std::string text;
};

/// One page of a help topic's advice; empty texts and lists stand for absent fields.
struct AdvicePage {
    std::string title;
    std::string text;
    std::string textbold;
    bool boldLink = false;
    std::vector<Link> links;
    std::string pdfLink;
};

/// One entry of a help topic's steps: entries 1 to 5 are steps, any later one a closing page
/// (which has no title).
struct Step {
    std::string title;
    std::string text;
};

/// One part of a body area's texts; `textiPad` is empty when the part has no tablet variant.
struct BodyPart {
    std::string bold;
    std::string text;
    std::string textiPad;
};

/// A marked area of the body map: where its picture and heading go, and its texts.
struct BodyArea {
    std::string tag;
    Coord tagX;
    Coord tagY;
    std::vector<BodyPart> text;
    std::string image;
    Size wh;
    Coord imageX;
    Coord imageY;
    std::string align;  ///< "center" (imageY is the picture's vertical centre) or empty (bottom)
};

/// One entry of `menuInfo`; its position from 1 is the topic index that travels between screens.
struct Topic {
    std::string text;
    std::string sceneName;
    std::string image;
    std::string pageTitle;
    std::string pageTitleiPad;
    Rgb sceneBackgroundColor;
    Rgb sceneForegroundColor;
    std::vector<AdvicePage> selfHelp;  ///< help topics only
    std::vector<Step> steps;           ///< help topics only
    std::vector<BodyArea> body;        ///< help topics only, at most six, top of the body first
};

struct CrisisItem {
    std::string text;
    bool subtitle = false;
};

struct CrisisPage {
    std::string title;
    std::vector<CrisisItem> content;
};

/// A helpline of the crisis screen, as the trust last confirmed it.
struct Helpline {
    std::string name;    ///< in the "Call?" prompt: "The Samaritans"
    std::string label;   ///< before the number: "The Samaritans: "
    std::string number;  ///< as shown: "116 123"
    std::string hours;   ///< as shown: "(24 Hours)"
    /// The day the trust last confirmed number and hours, "YYYY-MM-DD".
    std::string confirmed;
    /// The address handed to the telephone, made from `number` when the table is read.
    std::string dial;
};

/// The "tel:" address that rings `number` as shown, or nothing when it is no number the
/// telephone can reach. Spaces are dropped; a number with a leading zero and nine or ten more
/// digits is dialled with "+44" in place of the zero; a national short number (three to six
/// digits, no leading zero, such as 116 123) is dialled as it stands.
std::optional<std::string> dialAddress(std::string_view number);

struct ReminderSound {
    std::string name;
    std::string file;
};

/// A repeat kind of reminders; `amount` is the number of occurrences after the first (0: never).
struct RepeatTime {
    std::string name;
    int amount = 0;
};

/// A relaxation track; `artist` holds the track's length as shown ("01:43").
struct Song {
    std::string song;
    std::string title;
    std::string artist;
    std::string desc;
};

struct Content {
    std::vector<Topic> menuInfo;
    std::vector<std::string> healthTip;
    std::vector<CrisisPage> crisisCard;
    std::vector<Helpline> helplines;
    std::vector<BodyArea> bodyAreas;  ///< the six areas' places, without texts
    std::vector<ReminderSound> reminderSounds;
    std::vector<RepeatTime> repeatTimes;
    std::vector<Song> songs;
};

/// Reads every table from contentDir, checking as it goes. Each fault (a missing or malformed
/// file, a missing, mistyped or unknown field, a count the screens cannot show) gives one log
/// line "content: FILE: ..."; a bad entry is left out and the rest kept, except that topics
/// keep their places (their positions are topic indices) with the bad field left empty.
/// Never throws.
Content loadContent(const std::string& contentDir,
                    const std::function<void(const std::string&)>& log);

/// The screen values a body area's coordinates are measured from, in content units.
struct Metrics {
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float headerHeightSafe = 0.0f;
    float navBarHeightSafe = 0.0f;
};

/// A coordinate's value on a screen; `imageTop` is only needed by `Origin::imageTop`.
float resolve(const Coord& coord, const Metrics& metrics, float imageTop = 0.0f);

/// Where a body area's picture and heading stand on a screen (top-left corners).
struct BodyAreaPlace {
    float imageLeft = 0.0f;
    float imageTop = 0.0f;
    float tagX = 0.0f;
    float tagY = 0.0f;
    /// The picture's size over its own: below 1 where the space between the bars is shorter.
    float scale = 1.0f;
};

BodyAreaPlace placeBodyArea(const BodyArea& area, const Metrics& metrics);

}  // namespace app::content
