#pragma once
// The PDF report of the mood diary, drawn with Cairo and Pango in a module of its own
// (brivolen-diary-pdf.so beside the app, or in its library folder once installed). Those
// libraries and the desktop ones they bring are loaded only when a report is written, never at
// start. The app says what each page holds; the module draws it.
#include <vector>

#include "app/pdf/diaryReport.hpp"

namespace app::diaryPdf {

using diaryReport::Day;
using diaryReport::Month;

/// The module's one entry point, by this name.
constexpr const char* entryPoint = "brivolenWriteDiaryPdf";
/// Writes the pages, one a month, to `path`; false when the file cannot be written.
using WriteFn = bool (*)(const char* path, const std::vector<Month>& months);

}  // namespace app::diaryPdf
