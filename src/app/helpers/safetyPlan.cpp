/*
 * Keeps a plan as one list of entries per section, edits those lists in place and turns them into
 * flat rows for the store and back. Entries that come through add, change or planOf are tidied
 * first and then tested for blankness, so both steps judge the same text. The edits return false
 * and leave the plan as it was when the place they are given does not exist. Sections count from 0
 * in the plan and from 1 in the rows.
 */
#include "app/helpers/safetyPlan.hpp"

#include <utility>

namespace app::safetyPlan {

// The position in this table is the section's index, which entries and stored rows refer to.
// Reordering it would show stored entries under another heading.
const std::array<SectionInfo, sectionCount>& sections() {
    static const std::array<SectionInfo, sectionCount> table = {{
        {.heading = "My warning signs",
         .help = "The thoughts, feelings and things I do that tell me a crisis may be coming.",
         .examples = {"Not sleeping", "Staying in my room", "Thinking nobody cares"}},
        {.heading = "Things I can do on my own",
         .help = "What helps me feel calmer without needing anyone else.",
         .examples = {"Go for a walk", "Listen to music", "Have a warm shower"}},
        {.heading = "People and places that take my mind off things",
         .help = "Who I can be with and where I can go to feel better.",
         .examples = {"Visit my sister", "Go to the library", "Sit in the park"}},
        {.heading = "People I can ask for help",
         .help = "People I trust to talk to when I am struggling, with their numbers.",
         .examples = {"A friend", "A family member"},
         .named = true},
        {.heading = "Professionals and services",
         .help = "Who to call for help, day or night.",
         .examples = {"My GP", "My care team"},
         .named = true},
        {.heading = "Making my surroundings safe",
         .help = "What I can do to keep myself safe, such as putting things away.",
         .examples = {"Give my tablets to someone I trust",
                      "Stay away from places I go when I am "
                      "low"}},
        {.heading = "My reasons for living",
         .help = "The people, things and hopes that matter most to me.",
         .examples = {"My children", "My pets", "Seeing the sea again"}},
    }};
    return table;
}

bool Plan::empty() const {
    for (const auto& s : sections)
        if (!s.empty()) return false;
    return true;
}

// The two last entries have a name but no number yet, so dialAddress gives nothing for them until
// one is filled in.
Plan startingPlan(const std::vector<content::Helpline>& helplines) {
    Plan plan;
    auto& services = plan.sections[servicesSection];
    for (const auto& line : helplines)
        services.push_back(tidy(servicesSection, {line.name, line.number}));
    services.push_back({"My GP", ""});
    services.push_back({"My care team", ""});
    return plan;
}

namespace {

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    size_t b = text.find_first_not_of(space);
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(space);
    return text.substr(b, e - b + 1);
}

// The section is tested first, so a wrong one never indexes the array.
bool has(const Plan& plan, std::size_t section, std::size_t index) {
    return section < sectionCount && index < plan.sections[section].size();
}

}  // namespace

// A number survives only in a named section; elsewhere, or for a section out of range, it is
// dropped.
Entry tidy(std::size_t section, Entry entry) {
    entry.text = trimmed(entry.text);
    bool named = section < sectionCount && sections()[section].named;
    entry.number = named ? trimmed(entry.number) : "";
    return entry;
}

bool isBlank(const Entry& entry) {
    return trimmed(entry.text).empty() && trimmed(entry.number).empty();
}

bool add(Plan& plan, std::size_t section, Entry entry) {
    if (section >= sectionCount) return false;
    entry = tidy(section, std::move(entry));
    // Tested after tidying: a number alone is refused in a section that is not named, because tidy
    // has already emptied it.
    if (isBlank(entry)) return false;
    plan.sections[section].push_back(std::move(entry));
    return true;
}

bool change(Plan& plan, std::size_t section, std::size_t index, Entry entry) {
    if (!has(plan, section, index)) return false;
    entry = tidy(section, std::move(entry));
    // Clearing an entry removes it, so the ones after it move up one index; the result is still
    // true.
    if (isBlank(entry)) return remove(plan, section, index);
    plan.sections[section][index] = std::move(entry);
    return true;
}

bool remove(Plan& plan, std::size_t section, std::size_t index) {
    if (!has(plan, section, index)) return false;
    auto& list = plan.sections[section];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool moveUp(Plan& plan, std::size_t section, std::size_t index) {
    if (!has(plan, section, index) || index == 0) return false;
    std::swap(plan.sections[section][index], plan.sections[section][index - 1]);
    return true;
}

bool moveDown(Plan& plan, std::size_t section, std::size_t index) {
    // Asking for the entry below also refuses the last one: in a list of three, index 2 looks for
    // 3 and fails.
    if (!has(plan, section, index + 1)) return false;
    std::swap(plan.sections[section][index], plan.sections[section][index + 1]);
    return true;
}

std::optional<std::string> dialAddress(const Entry& entry) {
    if (trimmed(entry.number).empty()) return std::nullopt;
    return content::dialAddress(entry.number);
}

// A named section accepts an entry with only a number, which then serves as its name.
std::string callName(const Entry& entry) {
    return entry.text.empty() ? entry.number : entry.text;
}

// No position is written, so the order of entries rests on the order of the rows.
std::vector<stores::SafetyPlanRow> rowsOf(const Plan& plan) {
    std::vector<stores::SafetyPlanRow> rows;
    for (std::size_t s = 0; s < sectionCount; ++s)
        for (const Entry& e : plan.sections[s])
            rows.push_back(
                {.section = static_cast<int>(s) + 1, .text = e.text, .number = e.number});
    return rows;
}

Plan planOf(const std::vector<stores::SafetyPlanRow>& rows) {
    Plan plan;
    for (const auto& r : rows) {
        // Checked before the subtraction, since section 0 would become a huge unsigned index.
        if (r.section < 1 || r.section > static_cast<int>(sectionCount)) continue;
        auto s = static_cast<std::size_t>(r.section - 1);
        Entry e = tidy(s, {r.text, r.number});
        if (!isBlank(e)) plan.sections[s].push_back(std::move(e));
    }
    return plan;
}

}  // namespace app::safetyPlan
