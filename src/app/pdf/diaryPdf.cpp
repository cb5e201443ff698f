// Draws the mood diary's PDF report with Cairo and Pango: the pages diaryReport lays out, one
// A4 page a month. Built as a module of its own so that Cairo and Pango load only when a report
// is written.
#include "app/pdf/diaryPdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <type_traits>
#include <vector>

#include "app/pdf/diaryReport.hpp"

namespace {

using namespace app::diaryReport;

// Pango markup of a paragraph: its bold runs in <b>, every text escaped.
std::string markup(const Paragraph& text) {
    std::string out;
    for (const Run& run : text) {
        gchar* e = g_markup_escape_text(run.text.c_str(), static_cast<gssize>(run.text.size()));
        out += run.bold ? "<b>" + std::string(e) + "</b>" : std::string(e);
        g_free(e);
    }
    return out;
}

class CairoCanvas final : public Canvas {
  public:
    explicit CairoCanvas(cairo_t* cr) : cr_(cr) {}

    void setColor(Rgb c) override { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
    void fillRect(double x, double y, double w, double h) override {
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }
    void polyline(const std::vector<std::pair<double, double>>& points, double width) override {
        cairo_set_line_width(cr_, width);
        for (size_t i = 0; i < points.size(); ++i)
            (i ? cairo_line_to : cairo_move_to)(cr_, points[i].first, points[i].second);
        cairo_stroke(cr_);
    }
    double measure(const Paragraph& text, double width, double size) override {
        return layOut(text, width, size, -1, nullptr);
    }
    double text(const Paragraph& text, double x, double y, double width, double size,
                double maxHeight) override {
        cairo_move_to(cr_, x, y);
        return layOut(text, width, size, maxHeight, cr_);
    }

  private:
    // Lays the paragraph out and returns its height; shows it at the current point when `show`.
    double layOut(const Paragraph& text, double width, double size, double maxHeight,
                  cairo_t* show) {
        PangoLayout* layout = pango_cairo_create_layout(cr_);
        PangoFontDescription* font = pango_font_description_from_string("Sans");
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_markup(layout, markup(text).c_str(), -1);
        if (maxHeight > 0) {
            pango_layout_set_height(layout, static_cast<int>(maxHeight * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        if (show) pango_cairo_show_layout(show, layout);
        pango_font_description_free(font);
        g_object_unref(layout);
        return static_cast<double>(h) / PANGO_SCALE;
    }

    cairo_t* cr_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) bool brivolenWriteDiaryPdf(
    const char* path, const std::vector<app::diaryPdf::Month>& months) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path, pageWidth, pageHeight);
    cairo_t* cr = cairo_create(surface);
    CairoCanvas canvas(cr);
    for (const auto& month : months) {
        drawMonth(canvas, month);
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
