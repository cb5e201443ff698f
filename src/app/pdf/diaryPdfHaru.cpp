#include "app/pdf/diaryPdfHaru.hpp"

#include <hpdf.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/pdf/diaryReport.hpp"
#include "app/pdf/textLines.hpp"
#include "app/pdf/utf8.hpp"

namespace app::diaryPdf {

namespace {

using namespace app::diaryReport;

// libharu reports a fault through this handler and the failing call's status; the first one
// is kept for the caller.
void onError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
    auto* first = static_cast<std::string*>(data);
    if (!first->empty()) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "libharu error 0x%04X (%u)", static_cast<unsigned>(code),
                  static_cast<unsigned>(detail));
    *first = buf;
}

struct DocFree {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using Doc = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree>;

// libharu's UTF-8 encoding takes the Basic Multilingual Plane; a character past it is drawn as
// the replacement character.
char32_t drawable(char32_t c) {
    return c > 0xFFFF ? U'\uFFFD' : c;
}

// Deflates a finished page's drawing in place, so that saving the report only copies it out:
// left to libharu, every page would be deflated in the one call that saves, a long frame in a
// browser. The page's content stream then holds the deflated bytes, marked as such, and
// libharu writes it as it stands. False, with the page left as it was, when it cannot be done.
bool deflatePage(HPDF_Page page) {
    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    HPDF_Dict contents = attr->contents;
    HPDF_Stream stream = contents->stream;
    if (!stream || contents->filter != HPDF_STREAM_FILTER_FLATE_DECODE || contents->write_fn)
        return false;
    HPDF_UINT size = HPDF_Stream_Size(stream);
    std::vector<HPDF_BYTE> raw(size);
    if (size > 0 && (HPDF_Stream_Seek(stream, 0, HPDF_SEEK_SET) != HPDF_OK ||
                     HPDF_Stream_Read(stream, raw.data(), &size) != HPDF_OK))
        return false;
    uLongf packed = compressBound(size);
    std::vector<Bytef> out(packed);
    if (compress2(out.data(), &packed, raw.data(), size, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    HPDF_MemStream_FreeData(stream);
    if (HPDF_Stream_Write(stream, out.data(), static_cast<HPDF_UINT>(packed)) != HPDF_OK)
        return false;
    // Written as it stands, and said to be deflated: libharu keeps a dictionary's /Filter to
    // what it encodes itself, so the entry is written by the dictionary's own hook.
    contents->filter = HPDF_STREAM_FILTER_NONE;
    contents->write_fn = [](HPDF_Dict, HPDF_Stream out) {
        return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012");
    };
    return true;
}

class HaruCanvas final : public Canvas {
  public:
    HaruCanvas(HPDF_Doc doc, HPDF_Font regular, HPDF_Font bold) : doc_(doc), fonts_{regular, bold} {
        // Both weights are one family with one vertical metric; a line's glyphs sit in the
        // middle of its height.
        ascent_ = HPDF_Font_GetAscent(regular) / 1000.0;
        descent_ = HPDF_Font_GetDescent(regular) / 1000.0;
    }

    void beginPage() override {
        page_ = HPDF_AddPage(doc_);
        HPDF_Page_SetWidth(page_, real(pageWidth));
        HPDF_Page_SetHeight(page_, real(pageHeight));
    }
    void endPage() override {
        deflatePage(page_);
        page_ = nullptr;
    }
    void setColor(Rgb c) override {
        HPDF_Page_SetRGBFill(page_, real(c.r), real(c.g), real(c.b));
        HPDF_Page_SetRGBStroke(page_, real(c.r), real(c.g), real(c.b));
    }
    void fillRect(double x, double y, double w, double h) override {
        HPDF_Page_Rectangle(page_, real(x), real(pageHeight - y - h), real(w), real(h));
        HPDF_Page_Fill(page_);
    }
    void polyline(const std::vector<std::pair<double, double>>& points, double width) override {
        HPDF_Page_SetLineWidth(page_, real(width));
        for (size_t i = 0; i < points.size(); ++i)
            (i ? HPDF_Page_LineTo : HPDF_Page_MoveTo)(page_, real(points[i].first),
                                                      real(pageHeight - points[i].second));
        HPDF_Page_Stroke(page_);
    }
    void line(const textLines::Line& line, double x, double y, double size) override {
        if (line.empty()) return;
        const double baseline =
            y + (lineSpacing - (ascent_ - descent_)) * size / 2 + ascent_ * size;
        HPDF_Page_BeginText(page_);
        double at = x;
        for (size_t i = 0; i < line.size();) {
            // A stretch in one weight is one text operation.
            bool bold = line[i].bold;
            std::string utf8;
            double w = 0;
            for (; i < line.size() && line[i].bold == bold; ++i) {
                utf8::append(utf8, drawable(line[i].c));
                w += advance(line[i].c, bold, size);
            }
            HPDF_Page_SetFontAndSize(page_, fonts_[bold], real(size));
            HPDF_Page_TextOut(page_, real(at), real(pageHeight - baseline), utf8.c_str());
            at += w;
        }
        HPDF_Page_EndText(page_);
    }

    // The advance of a character at `size`, from its width in the face (kept per character:
    // every line is measured as it is broken).
    double advance(char32_t c, bool bold, double size) override {
        c = drawable(c);
        auto key = (static_cast<std::uint64_t>(c) << 1) | (bold ? 1u : 0u);
        auto it = widths_.find(key);
        if (it == widths_.end()) {
            std::string utf8;
            utf8::append(utf8, c);
            HPDF_TextWidth w =
                HPDF_Font_TextWidth(fonts_[bold], reinterpret_cast<const HPDF_BYTE*>(utf8.data()),
                                    static_cast<HPDF_UINT>(utf8.size()));
            it = widths_.emplace(key, w.width / 1000.0).first;
        }
        return it->second * size;
    }

  private:
    static HPDF_REAL real(double v) { return static_cast<HPDF_REAL>(v); }

    HPDF_Doc doc_;
    HPDF_Font fonts_[2];
    HPDF_Page page_ = nullptr;
    double ascent_ = 0, descent_ = 0;
    std::unordered_map<std::uint64_t, double> widths_;
};

HPDF_Font loadFont(HPDF_Doc doc, const std::string& file) {
    const char* name = HPDF_LoadTTFontFromFile(doc, file.c_str(), HPDF_TRUE);
    return name ? HPDF_GetFont(doc, name, "UTF-8") : nullptr;
}

}  // namespace

struct HaruReport::State {
    std::string fault;  ///< libharu's first fault, from its handler
    Doc doc;
    std::unique_ptr<HaruCanvas> canvas;
};

HaruReport::HaruReport(const Fonts& fonts, std::string& error) : s_(std::make_unique<State>()) {
    s_->doc.reset(HPDF_New(onError, &s_->fault));
    if (!s_->doc) {
        error = "libharu could not start a document";
        return;
    }
    HPDF_SetCompressionMode(s_->doc.get(), HPDF_COMP_ALL);
    HPDF_UseUTFEncodings(s_->doc.get());
    HPDF_Font regular = loadFont(s_->doc.get(), fonts.regular);
    HPDF_Font bold = loadFont(s_->doc.get(), fonts.bold);
    if (!regular || !bold) {
        error = "cannot read the report's fonts (" + fonts.regular + ", " + fonts.bold + ")";
        return;
    }
    s_->canvas = std::make_unique<HaruCanvas>(s_->doc.get(), regular, bold);
}

HaruReport::~HaruReport() = default;

bool HaruReport::ok() const {
    return s_->canvas != nullptr;
}

diaryReport::Canvas& HaruReport::canvas() {
    return *s_->canvas;
}

bool HaruReport::save(const std::string& path, std::string& error) {
    // Written into memory first, then to the file in one write: libharu writes a file a few
    // bytes at a time, each write a call through the browser's file system.
    HPDF_Doc doc = s_->doc.get();
    const std::string& fault = s_->fault;
    std::vector<HPDF_BYTE> bytes;
    bool ok = HPDF_SaveToStream(doc) == HPDF_OK && fault.empty();
    if (ok) {
        HPDF_UINT32 size = HPDF_GetStreamSize(doc), read = size;
        bytes.resize(size);
        const HPDF_STATUS status = HPDF_ReadFromStream(doc, bytes.data(), &read);
        ok = (status == HPDF_OK || status == HPDF_STREAM_EOF) && read == size;
    }
    if (ok) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ok = file != nullptr;
        if (file) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            ok = std::fclose(file) == 0 && ok;
            if (!ok) std::remove(path.c_str());
        }
    }
    if (!ok) error = "cannot write " + path + (fault.empty() ? "" : ": " + fault);
    return ok;
}

bool writeWithHaru(const std::string& path, Source& source, const Fonts& fonts,
                   std::string& error) {
    HaruReport report(fonts, error);
    if (!report.ok()) return false;
    diaryReport::write(report.canvas(), source);
    return report.save(path, error);
}

}  // namespace app::diaryPdf
