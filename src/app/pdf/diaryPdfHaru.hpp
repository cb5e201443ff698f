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

/// A report whose pages are drawn through `canvas()` (diaryReport::Pages adds them one at a
/// time, so a loop without threads can draw a month a frame); `save` writes the file. libharu
/// keeps the document in memory until then. The fonts are read when it is made.
class HaruReport {
  public:
    /// Reads the fonts; `ok` is false, with `error` set, when they cannot be read.
    HaruReport(const Fonts& fonts, std::string& error);
    ~HaruReport();
    HaruReport(const HaruReport&) = delete;
    HaruReport& operator=(const HaruReport&) = delete;
    bool ok() const;
    /// Where the pages are drawn; only when ok.
    diaryReport::Canvas& canvas();
    /// Writes the document to `path`; false with `error` set.
    bool save(const std::string& path, std::string& error);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Writes the report of `source` to `path`; false with `error` set when a font cannot be read
/// or the file cannot be written.
bool writeWithHaru(const std::string& path, Source& source, const Fonts& fonts, std::string& error);

}  // namespace app::diaryPdf
