#pragma once
// The diary's PDF report written with libharu, linked into the program: the web build's report,
// where no module can be loaded and Cairo and Pango are not built. It draws the pages of
// diaryReport in the app's own type family, embedded from the shipped TrueType files.
#include <string>
#include <vector>

#include "app/pdf/diaryPdf.hpp"

namespace app::diaryPdf {

/// The TrueType files of the report's two weights.
struct Fonts {
    std::string regular, bold;
};

/// Writes the pages, one a month, to `path`; false with `error` set when a font cannot be read
/// or the file cannot be written.
bool writeWithHaru(const std::string& path, const std::vector<Month>& months, const Fonts& fonts,
                   std::string& error);

}  // namespace app::diaryPdf
