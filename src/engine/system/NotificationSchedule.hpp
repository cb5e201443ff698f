#pragma once
// The schedule of local notifications as a text file, the form the hosts keep it in between
// runs (the desktop in its documents folder, the browser in the documents folder it keeps in
// its own storage). One notification a line after a header line; a line that cannot be read is
// skipped, not the whole schedule.
#include <string>
#include <string_view>
#include <vector>

#include "engine/system/Notifications.hpp"

namespace engine::system {

/// The file's text for SCHEDULE (due times as whole milliseconds since 1970).
std::string formatSchedule(const std::vector<PendingNotification>& schedule);
/// The entries of a file's TEXT in the order written; nothing when the header is not ours.
/// Skipped lines, and a file not understood, are logged.
std::vector<PendingNotification> parseSchedule(std::string_view text);

}  // namespace engine::system
