// The engine's PNG decoder against SDL2_image, which the app drew its images with before: the
// same pixels in the same surface format, so every screen draws exactly as it did.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/system/Assets.hpp"

namespace fs = std::filesystem;
using engine::system::loadImage;

namespace {

// Loads the same PNG with loadImage and with IMG_Load and compares the two results. sameAsSdlImage
// checks the surface format and size first and then the pixels; the tests run it over the shipped
// assets and over small pictures that the fixture writes to a temporary directory. Missing, cut
// and non-PNG files have no reference picture, so for them the tests check the null result and the
// error text. The surfaces sit in a unique_ptr with this deleter, so the early returns free them
// too.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Both decodes, pixel for pixel, as 32-bit R, G, B, A.
::testing::AssertionResult sameAsSdlImage(const std::string& file) {
    std::string why;
    Surface ours(loadImage(file, &why));
    Surface theirs(IMG_Load(file.c_str()));
    if (!ours) return ::testing::AssertionFailure() << file << ": " << why;
    if (!theirs) return ::testing::AssertionFailure() << file << ": " << IMG_GetError();
    // Checked before the conversion below, which would hide a surface in the wrong format.
    if (ours->format->format != SDL_PIXELFORMAT_RGBA32)
        return ::testing::AssertionFailure() << file << ": format " << ours->format->format;
    Surface a(SDL_ConvertSurfaceFormat(ours.get(), SDL_PIXELFORMAT_RGBA32, 0));
    Surface b(SDL_ConvertSurfaceFormat(theirs.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (a->w != b->w || a->h != b->h)
        return ::testing::AssertionFailure()
               << file << ": " << a->w << "x" << a->h << " against " << b->w << "x" << b->h;
    // Row by row, because either pitch may be larger than w * 4 and the padding bytes are not part
    // of the picture.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<Uint8*>(b->pixels) + y * b->pitch, a->w * 4) != 0)
            return ::testing::AssertionFailure() << file << ": row " << y << " differs";
    return ::testing::AssertionSuccess();
}

class ImageDecode : public ::testing::Test {
  protected:
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which TearDown deletes.
    fs::path dir_ = fs::temp_directory_path() / ("brivolen-png-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }

    // A 5 x 3 picture in `format`, every byte different, so a swapped or dropped channel shows.
    fs::path write(const char* name, png_uint_32 format) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 5;
        image.height = 3;
        image.format = format;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        // 37 is odd, so values repeat only after 256 bytes; the largest picture, 5 x 3 with four
        // 16-bit channels, takes 120.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<png_byte>(i * 37 + 11);
        fs::path file = dir_ / name;
        // EXPECT, because ASSERT cannot be used in a method that returns a value. The first 0
        // keeps 16-bit pixels at 16 bits, the second means tightly packed rows.
        EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
        return file;
    }
};

TEST_F(ImageDecode, EveryShippedImageDecodesAsBefore) {
    int count = 0;
    for (auto& entry : fs::recursive_directory_iterator(engine::system::assetRoot()))
        if (entry.path().extension() == ".png") {
            ASSERT_TRUE(sameAsSdlImage(entry.path().string()));
            ++count;
        }
    // Without this an asset directory with no PNG in it would pass, having compared nothing.
    EXPECT_GT(count, 0) << "no images under " << engine::system::assetRoot();
}

TEST_F(ImageDecode, EveryColourTypeIsExpandedToColourWithAlpha) {
    struct Case {
        const char* name;
        png_uint_32 format;
    };
    for (Case c : {Case{"gray.png", PNG_FORMAT_GRAY}, Case{"grayalpha.png", PNG_FORMAT_GA},
                   Case{"rgb.png", PNG_FORMAT_RGB}, Case{"rgba.png", PNG_FORMAT_RGBA},
                   Case{"deep.png", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_LINEAR}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameAsSdlImage(write(c.name, c.format).string()));
    }
}

TEST_F(ImageDecode, AnUnreadableFileGivesNoSurfaceAndSaysWhy) {
    fs::path good = write("good.png", PNG_FORMAT_RGBA);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The temporary stream is closed at the end of the statement, so the half file is written out
    // before loadImage opens it.
    std::ofstream(dir_ / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(dir_ / "text.png") << "not a picture at all";
    for (const char* name : {"missing.png", "cut.png", "text.png"}) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_EQ(loadImage((dir_ / name).string(), &why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(engine::system::imageSize((dir_ / "text.png").string()));
    EXPECT_EQ(engine::system::imageSize(good.string()), std::make_pair(5, 3));
}

}  // namespace
