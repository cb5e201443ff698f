// Draws the mood diary's PDF report: one A4 page a month with the month's chart, its counts
// and each day's answers. Built as a module of its own so that Cairo and Pango load only when
// a report is written.
#include "app/pdf/diaryPdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using app::diaryPdf::Day;
using app::diaryPdf::Month;

void setColor(cairo_t* cr, int mood) {
    if (mood == 1)
        cairo_set_source_rgb(cr, 0x4A / 255.0, 0x8F / 255.0, 0xD6 / 255.0);
    else if (mood == 2)
        cairo_set_source_rgb(cr, 0xF2 / 255.0, 0xA9 / 255.0, 0x3B / 255.0);
    else
        cairo_set_source_rgb(cr, 0x4C / 255.0, 0xAF / 255.0, 0x6A / 255.0);
}

// Draws a paragraph of Pango markup at (x, y), `width` wide; returns its height.
double paragraph(cairo_t* cr, const std::string& markup, double x, double y, double width,
                 double size, double maxHeight = -1) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_markup(layout, markup.c_str(), -1);
    if (maxHeight > 0) {
        pango_layout_set_height(layout, static_cast<int>(maxHeight * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    return static_cast<double>(h) / PANGO_SCALE;
}

double measure(cairo_t* cr, const std::string& markup, double width, double size) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_markup(layout, markup.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    pango_font_description_free(font);
    g_object_unref(layout);
    return static_cast<double>(h) / PANGO_SCALE;
}

std::string escape(const std::string& text) {
    // Pango takes only valid UTF-8; the stores may hold anything a user typed.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gchar* e = g_markup_escape_text(valid, -1);
    std::string out = e;
    g_free(e);
    g_free(valid);
    return out;
}

void drawMonth(cairo_t* cr, const Month& month) {
    const double pageW = 595.28, pageH = 841.89, margin = 48;
    const double width = pageW - 2 * margin;
    cairo_set_source_rgb(cr, 0, 0, 0);
    double y = margin;
    y += paragraph(cr, "<b>" + escape(month.title) + "</b>", margin, y, width, 20) + 10;
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    y += paragraph(cr, escape(month.summary), margin, y, width, 11) + 14;

    // The month's chart: one column a day, taller for a better mood, gaps for empty days.
    const double chartH = 110;
    const int length = month.length;
    double colW = width / length;
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, margin, y);
    cairo_line_to(cr, margin, y + chartH);
    cairo_line_to(cr, margin + width, y + chartH);
    cairo_stroke(cr);
    for (const Day& d : month.days) {
        double h = chartH * d.mood / 3.0;
        setColor(cr, d.mood);
        cairo_rectangle(cr, margin + colW * (d.day - 1) + colW * 0.15, y + chartH - h, colW * 0.7,
                        h);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    for (int day = 1; day <= length; ++day)
        paragraph(cr, "<span size='x-small'>" + std::to_string(day) + "</span>",
                  margin + colW * (day - 1), y + chartH + 3, colW, 7);
    y += chartH + 24;

    // Each day's answers in two columns; the font shrinks until the month fits its page, and
    // what still does not fit ends in an ellipsis (the CSV keeps every word).
    std::string columns[2];
    const auto& days = month.days;
    for (size_t i = 0; i < days.size(); ++i) {
        const Day& d = days[i];
        std::string& text = columns[i < (days.size() + 1) / 2 ? 0 : 1];
        if (!text.empty()) text += "\n";
        text += "<b>" + d.heading + "</b>  " + d.moodWord;
        if (!d.body.empty()) text += "\n" + escape(d.body);
    }
    const double gutter = 18, columnW = (width - gutter) / 2;
    double room = pageH - margin - y;
    double size = 10;
    auto fits = [&] {
        return measure(cr, columns[0], columnW, size) <= room &&
               measure(cr, columns[1], columnW, size) <= room;
    };
    while (size > 6 && !fits()) size -= 0.5;
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int c = 0; c < 2; ++c)
        if (!columns[c].empty())
            paragraph(cr, columns[c], margin + c * (columnW + gutter), y, columnW, size, room);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool brivolenWriteDiaryPdf(
    const char* path, const std::vector<Month>& months) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path, 595.28, 841.89);
    cairo_t* cr = cairo_create(surface);
    for (const Month& month : months) {
        drawMonth(cr, month);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// The signature the app looks the entry point up by.
static_assert(std::is_same_v<decltype(&brivolenWriteDiaryPdf), app::diaryPdf::WriteFn>);
