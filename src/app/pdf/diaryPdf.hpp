#pragma once
// The PDF report of the mood diary, drawn with Cairo and Pango in a module of its own
// (brivolen-diary-pdf.so beside the app, or in its library folder once installed). Those
// libraries and the desktop ones they bring are loaded only when a report is written, never at
// start. The app hands over where its months come from; the module draws them as it reads them.
#include <string>

#include "app/pdf/diaryReport.hpp"

namespace app::diaryPdf {

using diaryReport::Day;
using diaryReport::Month;
using diaryReport::Source;

/// The module's one entry point, by this name.
constexpr const char* entryPoint = "brivolenWriteDiaryPdf";
/// Writes the report of `source` to `path`, each page as it is drawn; false with `error` set
/// when the file cannot be written.
using WriteFn = bool (*)(const char* path, Source& source, std::string& error);

}  // namespace app::diaryPdf
