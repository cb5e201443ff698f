# The diary's PDF report, included after brivolen_app is made (by CMakeLists.txt on the desktop,
# by cmake/Web.cmake in the browser build). Its two back ends draw the same pages
# (src/app/pdf/diaryReport): cairo, Pango and Cairo in a module loaded when a report is written,
# and haru, libharu linked into the program. BRIVOLEN_PDF_BACKEND picks the one the app uses;
# the haru one is built wherever libharu is, so the host's tests hold the two reports to the
# same text. Expects HPDF_INCLUDE_DIR and HPDF_LIBRARY (libharu), and for a static libharu
# HPDF_DEPENDENCIES (zlib and libpng).

set(REPORT_SOURCES ${CMAKE_SOURCE_DIR}/src/app/pdf/diaryReport.cpp
  ${CMAKE_SOURCE_DIR}/src/app/pdf/textLines.cpp ${CMAKE_SOURCE_DIR}/src/app/pdf/utf8.cpp)
# What the app and both back ends share: the report's pages and its reading of UTF-8.
add_library(brivolen_diary_report STATIC ${REPORT_SOURCES})
target_include_directories(brivolen_diary_report PUBLIC ${CMAKE_SOURCE_DIR}/src)
# Built for the module too, whose symbols stay its own.
set_target_properties(brivolen_diary_report PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(brivolen_app PUBLIC brivolen_diary_report)

add_library(brivolen_diary_pdf_haru STATIC ${CMAKE_SOURCE_DIR}/src/app/pdf/diaryPdfHaru.cpp)
target_include_directories(brivolen_diary_pdf_haru SYSTEM PUBLIC ${HPDF_INCLUDE_DIR})
target_link_libraries(brivolen_diary_pdf_haru PUBLIC brivolen_diary_report ${HPDF_LIBRARY}
  ${HPDF_DEPENDENCIES})

if(BRIVOLEN_PDF_BACKEND STREQUAL "haru")
  target_link_libraries(brivolen_app PUBLIC brivolen_diary_pdf_haru)
  target_compile_definitions(brivolen_app PRIVATE BRIVOLEN_PDF_HARU=1)
else()
  # Cairo and Pango, with the desktop libraries they bring, are loaded only when a report is
  # written (src/app/helpers/diaryExport.cpp loads the module).
  add_library(brivolen_diary_pdf MODULE ${CMAKE_SOURCE_DIR}/src/app/pdf/diaryPdf.cpp)
  target_link_libraries(brivolen_diary_pdf PRIVATE brivolen_diary_report PkgConfig::PANGOCAIRO)
  set_target_properties(brivolen_diary_pdf PROPERTIES PREFIX "" OUTPUT_NAME brivolen-diary-pdf
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin CXX_VISIBILITY_PRESET hidden)
  add_dependencies(brivolen_app brivolen_diary_pdf)
endif()
