#pragma once
// The person's own safety plan: seven sections, each a list of entries they write while they are
// well, and the rules for changing it. Pure functions, shared by the screen and the tests; the
// screen builds and wires, the store keeps the plan on the device.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/content/Content.hpp"
#include "app/helpers/stores.hpp"

namespace app::safetyPlan {

/// What a section is for, as the screen shows it.
struct SectionInfo {
    const char* heading;
    const char* help;
    /// Shown in a lighter text while the section is empty; never stored.
    std::vector<const char*> examples;
    /// Entries are a name and a number (people and services) instead of a line of text.
    bool named = false;
};

inline constexpr std::size_t sectionCount = 7;
/// The section of professionals and services, which starts with the helplines.
inline constexpr std::size_t servicesSection = 4;

/// The seven sections in the order the plan shows them.
const std::array<SectionInfo, sectionCount>& sections();

/// One entry: a line of text, or in a named section a name and a telephone number.
struct Entry {
    std::string text;    ///< the line, or the name
    std::string number;  ///< named sections only; as the person typed it
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Plan {
    std::array<std::vector<Entry>, sectionCount> sections;
    /// No section holds an entry.
    bool empty() const;
    friend bool operator==(const Plan&, const Plan&) = default;
};

/// The plan a person starts from: every section empty but the services, which hold the
/// helplines (kept or removed as the person likes) and a place for their GP and care team.
Plan startingPlan(const std::vector<content::Helpline>& helplines);

/// The entry as it is kept: its texts without spaces at either end, and no number outside a
/// named section.
Entry tidy(std::size_t section, Entry entry);
/// Whether an entry says nothing (no text and no number once tidied).
bool isBlank(const Entry& entry);

/// Adds `entry` at the end of `section`; false (nothing changes) for a blank entry or a section
/// that does not exist.
bool add(Plan& plan, std::size_t section, Entry entry);
/// Puts `entry` in place of entry `index`; an entry changed to nothing is removed. False when
/// there is no such entry.
bool change(Plan& plan, std::size_t section, std::size_t index, Entry entry);
bool remove(Plan& plan, std::size_t section, std::size_t index);
/// Swaps entry `index` with the one above (below); false at the top (bottom).
bool moveUp(Plan& plan, std::size_t section, std::size_t index);
bool moveDown(Plan& plan, std::size_t section, std::size_t index);

/// The address a phone rings for the entry's number, under the helplines' rule; nothing when
/// it cannot ring.
std::optional<std::string> dialAddress(const Entry& entry);
/// The name the "Call?" prompt asks about: the entry's name, or its number when it has none.
std::string callName(const Entry& entry);

/// The plan as the store keeps it, section by section in order, and back again. Rows of a
/// section that does not exist are left out.
std::vector<stores::SafetyPlanRow> rowsOf(const Plan& plan);
Plan planOf(const std::vector<stores::SafetyPlanRow>& rows);

}  // namespace app::safetyPlan
