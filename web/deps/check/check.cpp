// Proves that each web library in the prefix links and does its real job: run with node, it
// prints one line per library and "OK" at the end, or "FAIL: ..." and exits non-zero.
#include <SDL.h>
#include <SDL_ttf.h>
#include <box2d/box2d.h>
#include <hb.h>
#include <hpdf.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <png.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sodium.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs one small job through each library and compares the result with a value known beforehand or
// with the input it came from. Each check hands its verdict to report(), which prints a line and
// counts the failures here; main() runs the checks one after another and turns the count into the
// last line and the exit status. A failed check does not stop those after it. The text checks read
// a font from /font.ttf, and the database, audio and PDF checks write their files under /tmp, so
// both must be there.
int failures = 0;

// Returns nothing, so a check that cannot go on can leave with "return report(...)" and still be
// counted.
void report(const char* what, bool ok, const std::string& detail) {
    std::printf("%s %s: %s\n", ok ? "ok" : "FAIL:", what, detail.c_str());
    if (!ok) ++failures;
}

void checkZlib() {
    std::string text(4000, 'a');
    // A "b" at every seventh place gives a short repeating pattern, which must pack to under a
    // quarter of its 4000 bytes.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = 'b';
    // The worst-case size goes in as the room available; compress() then overwrites it with the
    // bytes really used.
    uLongf packedSize = compressBound(text.size());
    std::vector<Bytef> packed(packedSize);
    int rc = compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                      text.size());
    std::string back(text.size(), '\0');
    uLongf backSize = back.size();
    if (rc == Z_OK)
        rc =
            uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packedSize);
    report("zlib", rc == Z_OK && back == text && packedSize < text.size() / 4,
           std::to_string(text.size()) + " -> " + std::to_string(packedSize) + " bytes");
}

// Renders a line with SDL2_ttf (freetype + harfbuzz) and round-trips the glyphs through a PNG.
void checkTextAndPng() {
    if (TTF_Init() != 0) return report("SDL2_ttf", false, TTF_GetError());
    TTF_Font* font = TTF_OpenFont("/font.ttf", 32);
    if (!font) return report("SDL2_ttf", false, TTF_GetError());
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, "Brivolen office", SDL_Color{0, 0, 0, 255});
    if (!line) return report("SDL2_ttf", false, TTF_GetError());
    // On a little-endian machine this format lies in memory as R, G, B, A, the byte order
    // PNG_FORMAT_RGBA expects below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(line, SDL_PIXELFORMAT_ABGR8888, 0);
    int inked = 0;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are stepped by pitch, not by width * 4, because a surface may pad its rows.
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        // Byte 3 of a pixel is its alpha; more than half opaque counts as ink.
        for (int x = 0; x < rgba->w; ++x) inked += row[x * 4 + 3] > 128;
    }
    report("SDL2_ttf", rgba->w > 100 && rgba->h >= 30 && inked > 200,
           std::to_string(rgba->w) + "x" + std::to_string(rgba->h) + ", " + std::to_string(inked) +
               " inked pixels");

    // libpng's simplified calls need the structure zeroed and its version set first.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = rgba->w;
    image.height = rgba->h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This is a macro that takes the addresses of image and size itself, so they are passed by
    // name. It makes a trial write without a buffer to learn the exact size.
    bool ok =
        png_image_write_get_memory_size(image, size, 0, rgba->pixels, rgba->pitch, nullptr) != 0;
    std::vector<unsigned char> file(size);
    ok = ok && png_image_write_to_memory(&image, file.data(), &size, 0, rgba->pixels, rgba->pitch,
                                         nullptr);
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ok = ok && png_image_begin_read_from_memory(&read, file.data(), size);
    // Set after the header is read, because beginning the read fills in the file's own format.
    // PNG_IMAGE_SIZE below depends on it.
    read.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(read));
    ok = ok && png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr);
    // Compares the width and the alpha of one pixel, column 10 of the middle row. The pixels read
    // back are packed at width * 4 bytes a row, while the surface goes by its pitch.
    ok = ok && static_cast<int>(read.width) == rgba->w &&
         pixels[3 + 4 * (rgba->w * (rgba->h / 2) + 10)] ==
             static_cast<const Uint8*>(rgba->pixels)[3 + (rgba->h / 2) * rgba->pitch + 40];
    report("libpng", ok,
           std::to_string(size) + " byte PNG, read back " + std::to_string(read.width) + "x" +
               std::to_string(read.height));
    // Releases what a read that was begun but not finished still holds.
    png_image_free(&read);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(line);
    // The font has to be closed before TTF_Quit() shuts the library down.
    TTF_CloseFont(font);
    TTF_Quit();
}

// Shapes a word with harfbuzz directly: the "ffi" ligature takes fewer glyphs than letters.
void checkHarfbuzz() {
    hb_blob_t* blob = hb_blob_create_from_file("/font.ttf");
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, "office", -1, 0, -1);
    // Fills in direction, script and language from the text; hb_shape() needs the direction set.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    // After shaping, the buffer holds glyphs instead of characters. "office" has six letters, and
    // "ffi" as one glyph leaves four.
    unsigned glyphs = hb_buffer_get_length(buffer);
    report(
        "harfbuzz", glyphs > 0 && glyphs < 6,
        std::string(hb_version_string()) + ", \"office\" -> " + std::to_string(glyphs) + " glyphs");
    // Each object holds its own reference to the one it was made from, so these calls only give up
    // this function's references.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void checkSqlite() {
    sqlite3* db = nullptr;
    // The plain CREATE TABLE fails if the file already has a mood table, so this needs a /tmp
    // without an earlier check.db.
    bool ok = sqlite3_open("/tmp/check.db", &db) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE mood(day TEXT, level INTEGER)", nullptr, nullptr,
                           nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO mood VALUES(?1, ?2)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    // Stores levels 2, 4 and 6 for the 21st, 22nd and 23rd.
    for (int i = 1; ok && i <= 3; ++i) {
        std::string day = "2026-12-2" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite copy the text, since day is gone after this turn. The
        // reset readies the statement for the next row.
        ok = sqlite3_bind_text(insert, 1, day.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_int(insert, 2, i * 2) == SQLITE_OK &&
             sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    // Finalizing a null statement does nothing, so this also holds when the prepare failed.
    sqlite3_finalize(insert);
    sqlite3_stmt* select = nullptr;
    int total = 0;
    // Dates written year first sort correctly as text, so the comparison leaves the 22nd and 23rd:
    // 4 + 6 = 10.
    ok = ok &&
         sqlite3_prepare_v2(db, "SELECT sum(level) FROM mood WHERE day > ?1", -1, &select,
                            nullptr) == SQLITE_OK &&
         sqlite3_bind_text(select, 1, "2026-12-21", -1, SQLITE_STATIC) == SQLITE_OK &&
         sqlite3_step(select) == SQLITE_ROW;
    if (ok) total = sqlite3_column_int(select, 0);
    // Statements go before the database, because sqlite3_close() refuses while one is still open.
    sqlite3_finalize(select);
    sqlite3_close(db);
    report("sqlite", ok && total == 10,
           std::string(sqlite3_libversion()) + ", sum " + std::to_string(total));
}

// Encodes a second of a tone as MP3 (lame), decodes it back (mpg123), then resamples it.
void checkAudio() {
    const int rate = 44100;
    std::vector<float> tone(rate);
    for (int i = 0; i < rate; ++i) tone[i] = 0.5f * std::sin(2 * M_PI * 440.0 * i / rate);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open("/tmp/tone.mp3", SFM_WRITE, &info);
    if (!out)
        return report("libsndfile", false,
                      std::string("cannot write MP3: ") + sf_strerror(nullptr));
    sf_writef_float(out, tone.data(), rate);
    // Closing completes the file, so it must come before the read below.
    sf_close(out);

    SF_INFO readInfo{};
    SNDFILE* in = sf_open("/tmp/tone.mp3", SFM_READ, &readInfo);
    if (!in)
        return report("libsndfile", false, std::string("cannot read MP3: ") + sf_strerror(nullptr));
    // Room for two seconds, as an MP3 can decode to more frames than went in because of the
    // encoder's padding.
    std::vector<float> decoded(rate * 2);
    sf_count_t frames = sf_readf_float(in, decoded.data(), rate * 2);
    sf_close(in);
    double energy = 0;
    for (sf_count_t i = 0; i < frames; ++i) energy += decoded[i] * decoded[i];
    double rms = frames > 0 ? std::sqrt(energy / frames) : 0;
    // A sine of amplitude 0.5 has an rms of about 0.354. MP3 is lossy, so level and length are
    // checked within limits, not sample by sample.
    report("libsndfile",
           readInfo.samplerate == rate && frames > rate * 9 / 10 && rms > 0.25 && rms < 0.45,
           std::string(sf_version_string()) + ", MP3 " + std::to_string(frames) + " frames, rms " +
               std::to_string(rms));

    std::vector<float> resampled(rate * 2);
    SRC_DATA data{};
    // The resampler is fed the original tone, so the quality of the decoded MP3 has no bearing on
    // its result.
    data.data_in = tone.data();
    data.input_frames = rate;
    data.data_out = resampled.data();
    data.output_frames = static_cast<long>(resampled.size());
    // The ratio is output over input, about 1.088, so one second of 44100 frames should give close
    // to 48000.
    data.src_ratio = 48000.0 / rate;
    int rc = src_simple(&data, SRC_SINC_FASTEST, 1);
    report("libsamplerate", rc == 0 && std::abs(data.output_frames_gen - 48000) < 100,
           std::string(src_get_version()) + ", " + std::to_string(data.output_frames_gen) +
               " frames at 48 kHz");
}

void checkBox2d() {
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    // A body is static by default and would not fall.
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 10.0f);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox() takes half sizes, so the box is 1 by 1.
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f, 6, 2);
    float y = body->GetPosition().y;
    // Exact free fall covers 10 / 2 = 5 units in a second; 60 separate steps come to about 5.08,
    // leaving y near 4.92.
    report("box2d", y < 5.5f && y > 4.0f, "fell from 10 to " + std::to_string(y) + " in a second");
}

void checkLibxml2() {
    const char* page =
        "<html><body><p class=lead>Help is <b>here</b><p>unclosed &amp; fine</body></html>";
    // The page leaves both paragraphs open and an attribute unquoted, so the parser has to repair
    // it as a browser would. HTML_PARSE_NONET forbids network access.
    htmlDocPtr doc =
        htmlReadMemory(page, static_cast<int>(std::strlen(page)), "check.html", "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    std::string text;
    int paragraphs = 0;
    if (doc) {
        // The page has no head, so the first child of the root is the body.
        xmlNodePtr body = xmlDocGetRootElement(doc)->children;
        for (xmlNodePtr p = body ? body->children : nullptr; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE ||
                std::strcmp(reinterpret_cast<const char*>(p->name), "p") != 0)
                continue;
            ++paragraphs;
            // Gathers the text of nested elements too, such as the "here" inside <b>. The string
            // belongs to the caller and goes back through xmlFree().
            xmlChar* content = xmlNodeGetContent(p);
            text += reinterpret_cast<const char*>(content);
            text += "|";
            xmlFree(content);
        }
        xmlFreeDoc(doc);
    }
    report("libxml2", paragraphs == 2 && text == "Help is here|unclosed & fine|", text);
}

void checkLibharu() {
    // Without an error handler, failures show up in the returned values.
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    if (!pdf) return report("libharu", false, "HPDF_New failed");
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, "Helvetica", nullptr), 14);
    // Text can only be put out between BeginText and EndText, with a font set. Positions count in
    // points from the bottom left, so 780 is near the top of an A4 page.
    HPDF_Page_TextOut(page, 50, 780, "Mood diary");
    HPDF_Page_EndText(page);
    HPDF_STATUS rc = HPDF_SaveToFile(pdf, "/tmp/report.pdf");
    HPDF_Free(pdf);
    char head[8] = {};
    long size = 0;
    if (FILE* f = std::fopen("/tmp/report.pdf", "rb")) {
        size_t got = std::fread(head, 1, 5, f);
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
        // A short read clears the start, so the comparison with "%PDF-" fails.
        if (got != 5) head[0] = 0;
    }
    report("libharu", rc == HPDF_OK && std::strncmp(head, "%PDF-", 5) == 0 && size > 500,
           std::string(HPDF_GetVersion()) + ", " + std::to_string(size) + " byte PDF");
}

// An Argon2id hash with a random salt, as a passcode is kept: the same passcode and salt give
// the same hash, another passcode does not.
void checkLibsodium() {
    // Must come before any other libsodium call. A negative result is failure; 1 only means it was
    // already initialised.
    if (sodium_init() < 0) return report("libsodium", false, "sodium_init failed");
    unsigned char salt[crypto_pwhash_SALTBYTES], again[crypto_pwhash_SALTBYTES];
    randombytes_buf(salt, sizeof salt);
    // Never used for hashing: it is there to show that two random draws differ.
    randombytes_buf(again, sizeof again);
    // Every call uses the same salt, so only the passcode can change the hash. It gives false when
    // the hash cannot be computed, for instance for lack of the 32 MiB.
    auto hash = [&](const char* code, unsigned char* out) {
        return crypto_pwhash(out, 32, code, std::strlen(code), salt,
                             crypto_pwhash_OPSLIMIT_INTERACTIVE, 32u * 1024 * 1024,
                             crypto_pwhash_ALG_ARGON2ID13) == 0;
    };
    unsigned char a[32], b[32], c[32];
    // The third passcode differs in its last digit only. The comparisons below run only if all
    // three buffers were filled.
    bool ok = hash("482916", a) && hash("482916", b) && hash("482917", c);
    ok = ok && sodium_memcmp(a, b, 32) == 0 && sodium_memcmp(a, c, 32) != 0 &&
         std::memcmp(salt, again, sizeof salt) != 0;
    report("libsodium", ok, std::string(sodium_version_string()) + ", Argon2id over 32 MiB");
}

}  // namespace

int main(int, char**) {
    checkZlib();
    checkTextAndPng();
    checkHarfbuzz();
    checkSqlite();
    checkAudio();
    checkBox2d();
    checkLibxml2();
    checkLibharu();
    checkLibsodium();
    std::puts(failures == 0 ? "OK" : "FAIL");
    return failures == 0 ? 0 : 1;
}
