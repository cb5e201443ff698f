// Draws the mood diary's PDF report with Cairo and Pango: the pages diaryReport lays out, each
// written to the file as it is finished. Built as a module of its own so that Cairo and Pango
// load only when a report is written.
#include "app/pdf/diaryPdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/pdf/diaryReport.hpp"
#include "app/pdf/utf8.hpp"

namespace {

using namespace app::diaryReport;

// The app's type family (assets/fonts/aliases.json), as the system's fonts name it.
constexpr const char* family = "Roboto";

// Pango markup of a line: its bold stretches in <b>, every text escaped.
std::string markup(const app::textLines::Line& line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        bool bold = line[i].bold;
        std::string text;
        for (; i < line.size() && line[i].bold == bold; ++i) app::utf8::append(text, line[i].c);
        gchar* e = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
        out += bold ? "<b>" + std::string(e) + "</b>" : std::string(e);
        g_free(e);
    }
    return out;
}

class CairoCanvas final : public Canvas {
  public:
    explicit CairoCanvas(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {
        // Metrics unhinted, so a character's advance scales with the size as the line
        // breaking assumes.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        PangoContext* context = pango_layout_get_context(layout_);
        pango_cairo_context_set_font_options(context, options);
        pango_context_set_round_glyph_positions(context, FALSE);
        cairo_font_options_destroy(options);
        pango_layout_context_changed(layout_);
        font_ = pango_font_description_from_string(family);
    }
    ~CairoCanvas() override {
        pango_font_description_free(font_);
        g_object_unref(layout_);
    }
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void beginPage() override {}
    void endPage() override { cairo_show_page(cr_); }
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
    double advance(char32_t c, bool bold, double size) override {
        // Measured once a character and weight at 100 points, unkerned.
        auto key = (static_cast<std::uint64_t>(c) << 1) | (bold ? 1u : 0u);
        auto it = widths_.find(key);
        if (it == widths_.end()) {
            std::string text;
            app::utf8::append(text, c);
            setUp(100);
            gchar* e = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
            std::string m = bold ? "<b>" + std::string(e) + "</b>" : std::string(e);
            g_free(e);
            pango_layout_set_markup(layout_, m.c_str(), -1);
            PangoRectangle logical;
            pango_layout_get_extents(layout_, nullptr, &logical);
            // In whole thousandths of the type size, rounded down, as libharu keeps a face's
            // widths: both back ends then break every line at the same place.
            const double perMille = logical.width / static_cast<double>(PANGO_SCALE) * 10;
            it = widths_.emplace(key, std::floor(perMille + 1e-6) / 1000).first;
        }
        return it->second * size;
    }
    void line(const app::textLines::Line& line, double x, double y, double size) override {
        if (line.empty()) return;
        setUp(size);
        pango_layout_set_markup(layout_, markup(line).c_str(), -1);
        int w = 0, h = 0;
        pango_layout_get_size(layout_, &w, &h);
        cairo_move_to(cr_, x, y + (lineSpacing * size - h / static_cast<double>(PANGO_SCALE)) / 2);
        pango_cairo_show_layout(cr_, layout_);
    }

  private:
    void setUp(double size) {
        pango_font_description_set_absolute_size(font_, size * PANGO_SCALE);
        pango_layout_set_font_description(layout_, font_);
    }

    cairo_t* cr_;
    PangoLayout* layout_;
    PangoFontDescription* font_;
    std::unordered_map<std::uint64_t, double> widths_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) bool brivolenWriteDiaryPdf(
    const char* path, app::diaryPdf::Source& source, std::string& error) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path, pageWidth, pageHeight);
    cairo_t* cr = cairo_create(surface);
    {
        CairoCanvas canvas(cr);
        write(canvas, source);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
    return false;
}

// The signature the app looks the entry point up by.
static_assert(std::is_same_v<decltype(&brivolenWriteDiaryPdf), app::diaryPdf::WriteFn>);
