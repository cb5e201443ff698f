/*
 * Reads the app's texts and tables from JSON files in one folder into a Content, and turns stored
 * numbers and coordinates into dial addresses and screen positions. loadContent opens a file with
 * readListFile, which must yield a list, and readEach hands each element to a reader for that kind
 * of entry. Readers report faults through a Place, which carries the file name and the position
 * inside it down to the log, and their return value decides whether the entry is kept; topics are
 * the exception and stay in the list whatever is wrong. The body areas must be loaded before the
 * topics, because a topic names an area by tag and receives a copy of it. dialAddress also serves
 * the helpline reader, while placeBodyArea works on loaded areas, calling resolve for each
 * coordinate.
 */
#include "app/content/Content.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace app::content {
namespace {

using nlohmann::json;
using Log = std::function<void(const std::string&)>;

// Decides only whether an absent field is a fault. A field that is present with the wrong type is
// logged under either value.
enum class Need { required, optional };

// Where a value sits in a file ("topic 2, selfHelp 3"), so that every log line names the file
// and the entry a content editor has to look at.
class Place {
  public:
    // Keeps a reference to the log function, so that function has to outlive the Place and every
    // copy made by at().
    Place(std::string file, const Log& log) : file_(std::move(file)), log_(log) {}

    // Returns a longer copy and leaves this one as it was, so one Place can be used for all the
    // elements of a list without their positions piling up.
    Place at(const std::string& part) const {
        Place inner = *this;
        inner.where_ = where_.empty() ? part : where_ + ", " + part;
        return inner;
    }
    // Turns a zero-based index into a count from one: "tip" with index 0 is logged as "tip 1".
    Place at(const std::string& what, std::size_t index) const {
        return at(what + " " + std::to_string(index + 1));
    }

    // A full line reads: content: topics.json: topic 2, selfHelp 3: "text" is missing. An empty
    // log function is accepted and silences the reports; without the test, calling it would throw.
    void fault(const std::string& what) const {
        if (!log_) return;
        log_("content: " + file_ + ": " + (where_.empty() ? "" : where_ + ": ") + what);
    }

  private:
    std::string file_;
    // Empty at the top level of a file, in which case fault() leaves out the position and its
    // colon.
    std::string where_;
    // A reference, not a copy: a temporary function passed to the constructor would be left
    // dangling.
    const Log& log_;
};

std::string inQuotes(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// Words a JSON type for the log. The three number types share one wording, because the difference
// between them means nothing to someone editing the file.
std::string kindOf(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return "text";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        case json::value_t::null:
            return "null";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        default:
            return "something else";
    }
}

void mistyped(const Place& place, std::string_view key, std::string_view want, const json& got) {
    place.fault(inQuotes(key) + " should be " + std::string(want) + " but is " + kindOf(got));
}

// An entry must be an object; anything else is logged and the entry left out.
bool isObject(const json& value, const Place& place) {
    // Readers call this before checkKeys: iterating over a list there would give its indices as
    // keys and log each one as an unknown field.
    if (value.is_object()) return true;
    place.fault("should be an object but is " + kindOf(value));
    return false;
}

// Typos in field names would otherwise drop a text without a word, so unknown names are logged.
void checkKeys(const json& object, std::initializer_list<std::string_view> known,
               const Place& place) {
    // Logs and nothing more, so an entry with an unknown field is still read. A field added to a
    // reader must be added to its list of known names too, or every use of it is reported.
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            place.fault("unknown field " + inQuotes(key));
        }
    }
}

// Finds a field; a missing required field is logged. Null when absent.
const json* field(const json& object, std::string_view key, Need need, const Place& place) {
    // The pointer leads into the parsed document and holds only while that document lives
    // unchanged. A field written as null counts as present, so the readers then refuse it for its
    // type.
    auto it = object.find(key);
    if (it == object.end()) {
        if (need == Need::required) place.fault(inQuotes(key) + " is missing");
        return nullptr;
    }
    return &*it;
}

// The readers below return false when the field is at fault (missing though required, or of
// the wrong type); an optional field that is absent is not a fault and leaves `out` alone.
bool readText(const json& object, std::string_view key, std::string& out, Need need,
              const Place& place) {
    // An empty text passes, since only the type is checked. Callers that need some content test
    // for that themselves, as readTopic does for step titles.
    const json* value = field(object, key, need, place);
    if (value == nullptr) return need == Need::optional;
    if (!value->is_string()) {
        mistyped(place, key, "text", *value);
        return false;
    }
    out = value->get<std::string>();
    return true;
}

bool readBool(const json& object, std::string_view key, bool& out, Need need, const Place& place) {
    const json* value = field(object, key, need, place);
    if (value == nullptr) return need == Need::optional;
    if (!value->is_boolean()) {
        mistyped(place, key, "true or false", *value);
        return false;
    }
    out = value->get<bool>();
    return true;
}

// The type is tested first because asking a text or a list for a double throws.
bool finiteNumber(const json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

// Accepts whole numbers from low to high, both ends included. A value written as 3.0 is refused,
// because the parser stores it as a floating-point number.
bool readInt(const json& object, std::string_view key, int& out, Need need, int low, int high,
             const Place& place) {
    const json* value = field(object, key, need, place);
    if (value == nullptr) return need == Need::optional;
    // The range is compared as long long, before the narrowing to int below, so a number such as
    // 5000000000 is refused instead of being cut to something that might fit.
    if (!value->is_number_integer() || value->get<long long>() < low ||
        value->get<long long>() > high) {
        place.fault(inQuotes(key) + " should be a whole number from " + std::to_string(low) +
                    " to " + std::to_string(high));
        return false;
    }
    out = static_cast<int>(value->get<long long>());
    return true;
}

// Turns three parts from 0 to 255 into the range 0 to 1: [255, 51, 0] becomes 1.0, 0.2, 0.0.
// Fractions are allowed, and one bad part refuses the whole colour and leaves `out` untouched.
bool readColour(const json& object, std::string_view key, Rgb& out, const Place& place) {
    const json* value = field(object, key, Need::required, place);
    if (value == nullptr) return false;
    bool ok = value->is_array() && value->size() == 3;
    // The loop runs only while `ok` holds, so a value that is not a list of three is never
    // indexed. Indexing a const JSON list past its end is undefined.
    for (std::size_t i = 0; ok && i < 3; ++i) {
        const json& part = (*value)[i];
        ok = finiteNumber(part) && part.get<double>() >= 0.0 && part.get<double>() <= 255.0;
    }
    if (!ok) {
        place.fault(inQuotes(key) + " should be three numbers from 0 to 255 (red, green, blue)");
        return false;
    }
    out = {static_cast<float>((*value)[0].get<double>() / 255.0),
           static_cast<float>((*value)[1].get<double>() / 255.0),
           static_cast<float>((*value)[2].get<double>() / 255.0)};
    return true;
}

bool readSize(const json& object, std::string_view key, Size& out, const Place& place) {
    const json* value = field(object, key, Need::required, place);
    if (value == nullptr) return false;
    // The length is tested before the elements are touched, and the order of the conditions
    // matters for that. Zero is refused along with negative numbers, so a size that passes has a
    // real height to scale.
    if (!value->is_array() || value->size() != 2 || !finiteNumber((*value)[0]) ||
        !finiteNumber((*value)[1]) || (*value)[0].get<double>() <= 0.0 ||
        (*value)[1].get<double>() <= 0.0) {
        place.fault(inQuotes(key) + " should be two positive numbers (width, height)");
        return false;
    }
    out = {static_cast<float>((*value)[0].get<double>()),
           static_cast<float>((*value)[1].get<double>())};
    return true;
}

// Matches the exact spelling, capitals included. A new origin needs a row here, a case in
// resolve() and a mention in the message that readCoord logs.
std::optional<Origin> originNamed(const std::string& name) {
    static const std::pair<std::string_view, Origin> names[] = {
        {"screenWidth", Origin::screenWidth},
        {"screenHeight", Origin::screenHeight},
        {"headerHeightSafe", Origin::headerHeightSafe},
        {"bottomBarTop", Origin::bottomBarTop},
        {"imageTop", Origin::imageTop},
    };
    for (const auto& [text, origin] : names) {
        if (text == name) return origin;
    }
    return std::nullopt;
}

// A coordinate is a plain number, or {"of": ORIGIN, "times": SCALE, "plus": OFFSET} with
// "times" 1 and "plus" 0 when left out.
bool readCoord(const json& object, std::string_view key, Coord& out, const Place& place) {
    const json* value = field(object, key, Need::required, place);
    if (value == nullptr) return false;
    // A plain number becomes an offset from nothing: 20 is stored with Origin::none, scale 1 and
    // offset 20, and resolve() gives 20 on any screen.
    if (finiteNumber(*value)) {
        out = {Origin::none, 1.0f, static_cast<float>(value->get<double>())};
        return true;
    }
    // Built once because two different checks below end in the same message.
    const std::string shape = inQuotes(key) +
                              " should be a number or {\"of\": screenWidth, screenHeight, "
                              "headerHeightSafe, bottomBarTop or imageTop, \"times\", \"plus\"}";
    if (!value->is_object()) {
        place.fault(shape);
        return false;
    }
    // Adds the field's name to the position, so a typo inside the object is logged under, say,
    // "area 1, tagX".
    const Place inner = place.at(std::string(key));
    checkKeys(*value, {"of", "times", "plus"}, inner);
    Coord coord;
    auto of = value->find("of");
    // An absent "of", one that is not text and an unknown name all leave this empty, so the single
    // check on `ok` covers the three cases.
    std::optional<Origin> origin;
    if (of != value->end() && of->is_string()) origin = originNamed(of->get<std::string>());
    bool ok = origin.has_value();
    // Both parts may be absent, but a wrong type has to be caught here: value() further down would
    // throw on it and end the whole load.
    for (const char* part : {"times", "plus"}) {
        auto it = value->find(part);
        if (it != value->end() && !finiteNumber(*it)) ok = false;
    }
    if (!ok) {
        place.fault(shape);
        return false;
    }
    coord.origin = *origin;
    // The defaults are written as doubles on purpose, since value() returns the type of its
    // default. With a plain 1, a "times" of 0.5 would be read as an integer and become 0.
    coord.scale = static_cast<float>(value->value("times", 1.0));
    coord.offset = static_cast<float>(value->value("plus", 0.0));
    out = coord;
    return true;
}

// Reads each element of a list with readOne, keeping those it accepts.
template <class T, class ReadOne>
std::vector<T> readEach(const json& list, const std::string& what, const Place& place,
                        ReadOne readOne) {
    // Refused elements leave no gap, so later ones move up: if the second of four is refused, the
    // fourth ends at index 2. The logged position still counts by the place in the file.
    std::vector<T> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        T item;
        // A refused item may be half filled. It is a fresh object on each turn, so nothing of it
        // reaches the next one.
        if (readOne(list[i], place.at(what, i), item)) out.push_back(std::move(item));
    }
    return out;
}

// Returns true once the field is a list, even if the list is empty or some of its elements were
// refused. Callers that need a certain number of entries check the size afterwards.
template <class T, class ReadOne>
bool readListField(const json& object, std::string_view key, std::vector<T>& out, Need need,
                   const Place& place, ReadOne readOne) {
    const json* value = field(object, key, need, place);
    if (value == nullptr) return need == Need::optional;
    if (!value->is_array()) {
        mistyped(place, key, "a list", *value);
        return false;
    }
    out = readEach<T>(*value, std::string(key), place, readOne);
    return true;
}

// Reports a difference and changes nothing: the list is neither cut nor padded.
void expectCount(std::size_t count, std::size_t expected, const std::string& what,
                 const Place& place) {
    if (count != expected) {
        place.fault(std::to_string(count) + " " + what + ", the screens show " +
                    std::to_string(expected));
    }
}

bool readLink(const json& value, const Place& place, Link& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"link", "text"}, place);
    bool ok = readText(value, "link", out.link, Need::required, place);
    // The read stands before `&& ok` so that it runs even after an earlier failure. The other way
    // round, the first bad field would hide the faults in those after it. The readers below follow
    // the same pattern.
    ok = readText(value, "text", out.text, Need::required, place) && ok;
    // The screen opens "http://" + link, so a stored scheme would give a broken address.
    for (std::string_view scheme : {"http://", "https://"}) {
        // A link with a scheme is logged and repaired, not refused. If "link" could not be read,
        // the text is empty and neither scheme matches.
        if (out.link.starts_with(scheme)) {
            place.fault("\"link\" should have no scheme: " + out.link);
            out.link.erase(0, scheme.size());
        }
    }
    return ok;
}

// Only "text" decides whether the page is kept. Faults in the other fields are logged, and the
// field stays at its default.
bool readAdvicePage(const json& value, const Place& place, AdvicePage& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"title", "text", "textbold", "boldLink", "links", "pdfLink"}, place);
    bool ok = readText(value, "text", out.text, Need::required, place);
    readText(value, "title", out.title, Need::optional, place);
    readText(value, "textbold", out.textbold, Need::optional, place);
    out.boldLink = value.contains("boldLink");  // only its presence counts
    readListField(value, "links", out.links, Need::optional, place, readLink);
    // "pdfLink" is looked at only when at least one link was accepted, and then it is required.
    // Unlike "link", it must carry its scheme; a fault in it is logged but does not cost the page.
    if (!out.links.empty()) {
        if (readText(value, "pdfLink", out.pdfLink, Need::required, place) &&
            !out.pdfLink.starts_with("http://") && !out.pdfLink.starts_with("https://")) {
            place.fault("\"pdfLink\" should be a complete web address: " + out.pdfLink);
        }
    }
    return ok;
}

bool readBodyPart(const json& value, const Place& place, BodyPart& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"bold", "text", "textiPad"}, place);
    bool ok = readText(value, "bold", out.bold, Need::required, place);
    readText(value, "text", out.text, Need::optional, place);
    readText(value, "textiPad", out.textiPad, Need::optional, place);
    return ok;
}

// Reads where an area's tag and picture go, not its texts, which come from the topics. Any fault
// in a required field drops the area, and topics that name its tag then log that they cannot find
// it.
bool readAreaPlace(const json& value, const Place& place, BodyArea& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"tag", "tagX", "tagY", "image", "wh", "imageX", "imageY", "align"}, place);
    bool ok = readText(value, "tag", out.tag, Need::required, place);
    ok = readCoord(value, "tagX", out.tagX, place) && ok;
    ok = readCoord(value, "tagY", out.tagY, place) && ok;
    ok = readText(value, "image", out.image, Need::required, place) && ok;
    ok = readSize(value, "wh", out.wh, place) && ok;
    ok = readCoord(value, "imageX", out.imageX, place) && ok;
    ok = readCoord(value, "imageY", out.imageY, place) && ok;
    // The picture's own top is worked out from imageY, so it cannot be measured from itself.
    if (out.imageX.origin == Origin::imageTop || out.imageY.origin == Origin::imageTop) {
        place.fault("\"imageX\" and \"imageY\" cannot be measured from imageTop");
        ok = false;
    }
    if (readText(value, "align", out.align, Need::optional, place) && !out.align.empty() &&
        out.align != "center") {
        place.fault("\"align\" should be \"center\" or left out, not " + inQuotes(out.align));
        // Cleared so that placeBodyArea takes the case without alignment, where imageY marks the
        // bottom edge of the picture, not its middle.
        out.align.clear();
    }
    return ok;
}

constexpr std::size_t maxBodyAreas = 6;  // the body screen has six pairs of tap regions

// A topic's body entry names an area of bodyAreas.json by its tag and gives that area's texts.
bool readTopicArea(const json& value, const Place& place, const std::vector<BodyArea>& areas,
                   BodyArea& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"tag", "text"}, place);
    std::string tag;
    std::vector<BodyPart> parts;
    bool ok = readText(value, "tag", tag, Need::required, place);
    ok = readListField(value, "text", parts, Need::required, place, readBodyPart) && ok;
    // Stops before the search, so an entry without a readable tag is not also reported as an
    // unknown area.
    if (!ok) return false;
    // Where two areas share a tag, the first in the file is taken.
    auto found = std::find_if(areas.begin(), areas.end(),
                              [&](const BodyArea& area) { return area.tag == tag; });
    if (found == areas.end()) {
        place.fault("no body area " + inQuotes(tag) + " in bodyAreas.json");
        return false;
    }
    // The whole area is copied first and the texts are set after it; in the other order the copy
    // would overwrite them. Each topic holds its own copy, so several topics can give the same
    // area different texts.
    out = *found;
    out.text = std::move(parts);
    return true;
}

bool readStep(const json& value, const Place& place, Step& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"title", "text"}, place);
    bool ok = readText(value, "text", out.text, Need::required, place);
    // Optional here so that a step without a title is kept; readTopic reports the gap for the
    // first five steps.
    readText(value, "title", out.title, Need::optional, place);
    return ok;
}

// Topics keep their places whatever is wrong with them, since their positions are the topic
// indices that screens pass on (the crisis card returns to topic 5); a bad field stays empty.
Topic readTopic(const json& value, const Place& place, const std::vector<BodyArea>& areas) {
    Topic topic;
    // Something that is not an object still yields an empty topic, which holds the position for
    // those after it.
    if (!isObject(value, place)) return topic;
    checkKeys(value,
              {"text", "sceneName", "image", "pageTitle", "pageTitleiPad", "sceneBackgroundColor",
               "sceneForegroundColor", "selfHelp", "steps", "body"},
              place);
    // The results of these reads are ignored on purpose: the fault is logged and the topic goes
    // on.
    readText(value, "text", topic.text, Need::required, place);
    readText(value, "sceneName", topic.sceneName, Need::required, place);
    readText(value, "image", topic.image, Need::required, place);
    readText(value, "pageTitle", topic.pageTitle, Need::required, place);
    // Set before the optional read, which leaves the value alone when the field is absent or of
    // the wrong type, so the phone title serves as the fallback.
    topic.pageTitleiPad = topic.pageTitle;
    readText(value, "pageTitleiPad", topic.pageTitleiPad, Need::optional, place);
    readColour(value, "sceneBackgroundColor", topic.sceneBackgroundColor, place);
    readColour(value, "sceneForegroundColor", topic.sceneForegroundColor, place);

    // Every topic that opens the help menu needs all three help screens' tables.
    const Need help = topic.sceneName == "help_menu" ? Need::required : Need::optional;
    // The count is checked only after a successful read, so a missing "selfHelp" gives one log
    // line, not a second one about 0 pages. Topics that do not open the help menu may have any
    // number.
    if (readListField(value, "selfHelp", topic.selfHelp, help, place, readAdvicePage) &&
        help == Need::required) {
        expectCount(topic.selfHelp.size(), 4, "advice pages", place);
    }
    // Five is a minimum here: a sixth step is kept without a log line.
    if (readListField(value, "steps", topic.steps, help, place, readStep) &&
        help == Need::required && topic.steps.size() < 5) {
        place.fault(std::to_string(topic.steps.size()) + " steps, the screen needs five");
    }
    for (std::size_t i = 0; i < topic.steps.size() && i < 5; ++i) {
        if (topic.steps[i].title.empty()) place.at("steps", i).fault("a step needs a \"title\"");
    }
    // Binds the areas, so that readTopicArea fits the three-argument form that readEach calls.
    auto readArea = [&areas](const json& v, const Place& p, BodyArea& out) {
        return readTopicArea(v, p, areas, out);
    };
    if (readListField(value, "body", topic.body, help, place, readArea)) {
        if (topic.body.size() > maxBodyAreas) {
            place.fault(std::to_string(topic.body.size()) +
                        " body areas, the body map has places for six; the rest are left out");
            // Unlike the other counts, this one is enforced. It applies to every topic with a body
            // list, whether or not it opens the help menu.
            topic.body.resize(maxBodyAreas);
        } else if (help == Need::required && topic.body.empty()) {
            place.fault("no body areas, the body map would be empty");
        }
    }
    return topic;
}

bool readCrisisItem(const json& value, const Place& place, CrisisItem& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"text", "subtitle"}, place);
    bool ok = readText(value, "text", out.text, Need::required, place);
    // A "subtitle" of the wrong type is logged and the item stays, with the flag at its default.
    readBool(value, "subtitle", out.subtitle, Need::optional, place);
    return ok;
}

bool readCrisisPage(const json& value, const Place& place, CrisisPage& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"title", "content"}, place);
    bool ok = readText(value, "title", out.title, Need::required, place);
    // A refused item shortens the page but does not drop it; the page is lost only when the title
    // or the list itself is at fault.
    ok = readListField(value, "content", out.content, Need::required, place, readCrisisItem) && ok;
    return ok;
}

// "YYYY-MM-DD" with a month and a day that exist (any February may have a 29th).
bool isCalendarDate(std::string_view text) {
    // The length comes first because the fixed positions read after it need all ten characters.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    static constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it is used as an index: "2024-00-10" would otherwise read in
    // front of the table. "2023-02-29" passes, while "2023-02-30" fails because 30 is more than
    // 29.
    return month >= 1 && month <= 12 && day >= 1 && day <= longest[month - 1];
}

// A line that would not ring is left out, so the screen never offers it; a confirmed date
// that cannot be read is logged but keeps the line, which is still worth showing.
bool readHelpline(const json& value, const Place& place, Helpline& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"name", "label", "number", "hours", "confirmed"}, place);
    bool ok = readText(value, "name", out.name, Need::required, place);
    ok = readText(value, "label", out.label, Need::required, place) && ok;
    ok = readText(value, "number", out.number, Need::required, place) && ok;
    ok = readText(value, "hours", out.hours, Need::required, place) && ok;
    // The result does not go into `ok`, which is what keeps a line with a bad date.
    if (readText(value, "confirmed", out.confirmed, Need::required, place) &&
        !isCalendarDate(out.confirmed)) {
        place.fault("\"confirmed\" should be a date as YYYY-MM-DD, not " + inQuotes(out.confirmed));
    }
    if (!ok) return false;
    // Reached only when the required texts were read. `number` stays as written for display, and
    // `dial` receives the form to call.
    std::optional<std::string> dial = dialAddress(out.number);
    if (!dial) {
        place.fault("\"number\" " + inQuotes(out.number) +
                    " cannot be dialled: it should be 0 and nine or ten more digits, or a short "
                    "number of three to six digits; the line is left out");
        return false;
    }
    out.dial = std::move(*dial);
    return true;
}

bool readTip(const json& value, const Place& place, std::string& out) {
    // The type is tested before get(), which would throw on anything but a text.
    if (!value.is_string() || value.get<std::string>().empty()) {
        place.fault("should be a non-empty text but is " + kindOf(value));
        return false;
    }
    out = value.get<std::string>();
    return true;
}

bool readReminderSound(const json& value, const Place& place, ReminderSound& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"name", "file"}, place);
    bool ok = readText(value, "name", out.name, Need::required, place);
    ok = readText(value, "file", out.file, Need::required, place) && ok;
    return ok;
}

bool readRepeatTime(const json& value, const Place& place, RepeatTime& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"name", "amount"}, place);
    bool ok = readText(value, "name", out.name, Need::required, place);
    // An absent "amount" is accepted and keeps its default, but one that is not a whole number
    // from 0 to 1000 drops the entry.
    ok = readInt(value, "amount", out.amount, Need::optional, 0, 1000, place) && ok;
    return ok;
}

bool readSong(const json& value, const Place& place, Song& out) {
    if (!isObject(value, place)) return false;
    checkKeys(value, {"song", "title", "artist", "desc"}, place);
    bool ok = readText(value, "song", out.song, Need::required, place);
    ok = readText(value, "title", out.title, Need::required, place) && ok;
    ok = readText(value, "artist", out.artist, Need::required, place) && ok;
    ok = readText(value, "desc", out.desc, Need::required, place) && ok;
    return ok;
}

// Reads one file as a JSON list; a missing or unreadable file, malformed JSON or another top
// level gives one log line and nothing.
std::optional<json> readListFile(const std::filesystem::path& dir, const std::string& name,
                                 const Log& log) {
    const Place place(name, log);
    const std::filesystem::path path = dir / name;
    std::error_code error;
    // This overload reports trouble through `error` and returns false, where the other would
    // throw. A folder of that name is not a regular file either, so it too is logged as missing.
    if (!std::filesystem::is_regular_file(path, error)) {
        place.fault("missing (looked for " + path.string() + ")");
        return std::nullopt;
    }
    // Binary mode hands the bytes to the parser as they are stored, without any translation of
    // line ends.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a file that exists but could not be opened, for which the stream is in a failed
    // state without having reached its end.
    if (!in && !in.eof()) {
        place.fault("cannot be read");
        return std::nullopt;
    }
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& e) {
        // The library's message starts with its own error code in brackets; the position and
        // the reason after it are what an editor needs.
        std::string_view message = e.what();
        if (auto end = message.find("] "); message.starts_with("[") && end != message.npos) {
            message.remove_prefix(end + 2);
        }
        place.fault("not valid JSON: " + std::string(message));
        return std::nullopt;
    }
    if (!document.is_array()) {
        place.fault("should hold a list but holds " + kindOf(document));
        return std::nullopt;
    }
    return document;
}

// Gives an empty table both for a file that failed and for one without usable entries. Callers
// that must tell the two apart use readListFile and readEach directly.
template <class T, class ReadOne>
std::vector<T> loadTable(const std::filesystem::path& dir, const std::string& name,
                         const std::string& what, const Log& log, ReadOne readOne) {
    std::optional<json> list = readListFile(dir, name, log);
    if (!list) return {};
    return readEach<T>(*list, what, Place(name, log), readOne);
}

}  // namespace

// Reads the files one after another, each on its own: a fault in one leaves its table empty or
// shorter and the next is still read. Faults go to the log, and the result can be used however
// many there were.
Content loadContent(const std::string& contentDir, const Log& log) {
    Content content;
    const std::filesystem::path dir(contentDir);
    // Nothing below is meant to throw; the guard keeps a fault in the loader itself (memory
    // aside) from stopping the app, which then starts with what it has.
    try {
        // Has to come before the topics, since readTopicArea looks up its tags in this table.
        content.bodyAreas = loadTable<BodyArea>(dir, "bodyAreas.json", "area", log, readAreaPlace);
        // Skipped for an empty table, so a missing file is logged once and not again as 0 areas.
        if (!content.bodyAreas.empty()) {
            expectCount(content.bodyAreas.size(), maxBodyAreas, "body areas",
                        Place("bodyAreas.json", log));
        }

        if (std::optional<json> topics = readListFile(dir, "topics.json", log)) {
            const Place place("topics.json", log);
            for (std::size_t i = 0; i < topics->size(); ++i) {
                // Every element is added, whatever its faults, so index i here is index i in the
                // file.
                content.menuInfo.push_back(
                    readTopic((*topics)[i], place.at("topic", i), content.bodyAreas));
            }
            if (content.menuInfo.size() < 6) {
                place.fault(std::to_string(content.menuInfo.size()) +
                            " topics, the screens rely on six");
            }
        }

        content.healthTip = loadTable<std::string>(dir, "healthTips.json", "tip", log, readTip);
        // The file is opened apart from reading its entries, so the count is checked only when
        // there was a list to count. The tables below do the same.
        if (std::optional<json> card = readListFile(dir, "crisisCard.json", log)) {
            const Place place("crisisCard.json", log);
            content.crisisCard = readEach<CrisisPage>(*card, "page", place, readCrisisPage);
            expectCount(content.crisisCard.size(), 4, "pages", place);
        }
        if (std::optional<json> lines = readListFile(dir, "helplines.json", log)) {
            const Place place("helplines.json", log);
            content.helplines = readEach<Helpline>(*lines, "helpline", place, readHelpline);
            if (content.helplines.empty()) place.fault("no helpline left to show");
        }
        if (std::optional<json> sounds = readListFile(dir, "reminderSounds.json", log)) {
            const Place place("reminderSounds.json", log);
            content.reminderSounds =
                readEach<ReminderSound>(*sounds, "sound", place, readReminderSound);
            expectCount(content.reminderSounds.size(), 5, "sounds", place);
        }
        if (std::optional<json> repeats = readListFile(dir, "repeatTimes.json", log)) {
            const Place place("repeatTimes.json", log);
            content.repeatTimes = readEach<RepeatTime>(*repeats, "repeat", place, readRepeatTime);
            expectCount(content.repeatTimes.size(), 4, "repeat kinds", place);
        }
        if (std::optional<json> songs = readListFile(dir, "songs.json", log)) {
            const Place place("songs.json", log);
            content.songs = readEach<Song>(*songs, "track", place, readSong);
            expectCount(content.songs.size(), 3, "tracks", place);
        }
    } catch (const std::exception& e) {
        // What was stored before the exception stays: finished tables are whole, menuInfo holds
        // the topics read so far, and the tables after that point are empty.
        if (log) log(std::string("content: loading stopped early: ") + e.what());
    }
    return content;
}

// Makes a "tel:" address, or nothing if the number has the wrong form. "0123 456 789" becomes
// "tel:+44123456789", and "123" becomes "tel:123".
std::optional<std::string> dialAddress(std::string_view number) {
    std::string digits;
    for (char c : number) {
        if (c == ' ') continue;
        // Only digits and spaces are accepted, so a number already written with "+", or with
        // brackets or hyphens, is refused.
        if (c < '0' || c > '9') return std::nullopt;
        digits += c;
    }
    if (digits.starts_with('0')) {
        // The sizes include the leading 0, which the country code replaces. Every number that
        // starts with 0 is settled here, so a short one such as "0123" is refused.
        if (digits.size() != 10 && digits.size() != 11) return std::nullopt;
        return "tel:+44" + digits.substr(1);
    }
    // A short number only rings from inside the country, so it keeps no country code.
    if (digits.size() < 3 || digits.size() > 6) return std::nullopt;
    return "tel:" + digits;
}

// Computes origin times scale plus offset. On a screen 320 wide, half of screenWidth with an
// offset of -10 gives 320 * 0.5 - 10 = 150.
float resolve(const Coord& coord, const Metrics& metrics, float imageTop) {
    float base = 0.0f;
    switch (coord.origin) {
        case Origin::none:
            // With a base of 0 the scale has no effect, and the offset is the whole coordinate.
            base = 0.0f;
            break;
        case Origin::screenWidth:
            base = metrics.screenWidth;
            break;
        case Origin::screenHeight:
            base = metrics.screenHeight;
            break;
        case Origin::headerHeightSafe:
            base = metrics.headerHeightSafe;
            break;
        case Origin::bottomBarTop:
            // With a height of 480 and a bar of 44 this is 436, the same edge that placeBodyArea
            // uses as its lower limit.
            base = metrics.screenHeight - metrics.navBarHeightSafe;
            break;
        case Origin::imageTop:
            // Means something only when the caller passes the picture's top, as placeBodyArea does
            // for the tag once that top is known.
            base = imageTop;
            break;
    }
    return base * coord.scale + coord.offset;
}

// Works in a fixed order: the picture's anchor, its scale, its top edge, and last the tag, which
// may be measured from that top edge.
BodyAreaPlace placeBodyArea(const BodyArea& area, const Metrics& metrics) {
    BodyAreaPlace place;
    place.imageLeft = resolve(area.imageX, metrics);
    const float y = resolve(area.imageY, metrics);
    // The picture stays whole between the header and the bottom bar: smaller where the space
    // is shorter than the picture, and moved off a bar that it would reach under.
    const float top = metrics.headerHeightSafe;
    const float bottom = metrics.screenHeight - metrics.navBarHeightSafe;
    const float height = area.wh.height;
    // With a screen of 480, a header of 64 and a bar of 44, the space is 436 - 64 = 372, so a
    // picture 400 high gets the scale 0.93. The test for a positive height prevents a division by
    // zero when the bars leave less than no space.
    if (height > bottom - top && height > 0) place.scale = (bottom - top) / height;
    const float shown = height * place.scale;
    // imageY marks the middle of a centred picture and the bottom edge of any other. For y = 300
    // and a shown height of 200, the top is at 200 when centred and at 100 otherwise.
    place.imageTop = area.align == "center" ? y - shown / 2.0f : y - shown;
    // In the same space, a picture 200 high with its bottom at 450 would start at 250 and reach
    // under the bar, so it moves up to 236. The header's limit is applied last and wins if both
    // cannot be met.
    place.imageTop = std::max(top, std::min(place.imageTop, bottom - shown));
    // Uses the top after the shift, so a tag measured from the picture moves along with it.
    place.tagX = resolve(area.tagX, metrics, place.imageTop);
    place.tagY = resolve(area.tagY, metrics, place.imageTop);
    return place;
}

}  // namespace app::content
