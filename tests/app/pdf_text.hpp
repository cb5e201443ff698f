#pragma once
// The text of a report the app wrote, through poppler's pdftotext, for the tests that read one.
#include <cstdio>
#include <filesystem>
#include <string>

namespace pdftext {

/// The text of pages `first` to `last` of `pdf`, or of every page when `first` is 0; "" when
/// pdftotext is missing or the file cannot be read.
inline std::string of(const std::filesystem::path& pdf, int first = 0, int last = 0) {
    std::string command = "pdftotext ";
    if (first > 0) command += "-f " + std::to_string(first) + " -l " + std::to_string(last) + " ";
    command += "'" + pdf.string() + "' - 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
}

}  // namespace pdftext
