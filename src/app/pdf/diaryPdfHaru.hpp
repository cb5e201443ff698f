#pragma once
// The diary's PDF report written with libharu, linked into the program: the web build's report,
// where no module can be loaded and Cairo and Pango are not built. It draws the pages of
// diaryReport in the app's own type family, embedded from the shipped TrueType files.
#include <memory>
#include <string>
#include <vector>

#include "app/pdf/diaryPdf.hpp"

namespace app::diaryPdf {

/// The TrueType files of the report's two weights.
struct Fonts {
    std::string regular, bold;
};

/// A report built a page at a time, so that a loop without threads can draw one month a frame:
/// the fonts are read when it is made, each `addMonth` draws a page, `save` writes the file.
class HaruReport {
  public:
    /// Reads the fonts; `ok` is false, with `error` set, when they cannot be read.
    HaruReport(const Fonts& fonts, std::string& error);
    ~HaruReport();
    HaruReport(const HaruReport&) = delete;
    HaruReport& operator=(const HaruReport&) = delete;
    bool ok() const;
    /// Draws one month on a new page.
    void addMonth(const Month& month);
    /// Writes the document to `path`; false with `error` set.
    bool save(const std::string& path, std::string& error);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Writes the pages, one a month, to `path`; false with `error` set when a font cannot be read
/// or the file cannot be written.
bool writeWithHaru(const std::string& path, const std::vector<Month>& months, const Fonts& fonts,
                   std::string& error);

}  // namespace app::diaryPdf
