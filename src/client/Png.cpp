/*
 * Moves 8-bit RGBA images between memory and PNG files through libpng, in two styles. Writing uses
 * the row-by-row interface, whose errors come back by longjmp; reading uses the simplified
 * png_image interface, whose calls return zero on failure. Both directions report failure as false
 * with a message in the error string.
 */
#include "client/Png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace hv::client {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool writePng(const std::filesystem::path& path, const RgbaImage& image, std::string& error) {
    // The row loop below reads straight from the vector, so its size must match exactly: a 3 x 2
    // image needs 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        error = "the image is empty or its pixels do not match its size";
        return false;
    }
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write '" + path.string() + "'";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory writing a PNG";
        return false;
    }
    // With no error handlers given, a libpng error in any call below jumps back here. The file was
    // opened before this point, so returning still closes it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write the PNG '" + path.string() + "'";
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png,
                      image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool readPng(const std::filesystem::path& path, RgbaImage& image, std::string& error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = "cannot read the PNG '" + path.string() + "': " + img.message;
        return false;
    }
    // Bounded, so a damaged header cannot ask for gigabytes.
    if (img.width == 0 || img.height == 0 || img.width > 8192 || img.height > 8192) {
        png_image_free(&img);
        error = "the PNG '" + path.string() + "' has an unreasonable size";
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(img.width);
    image.height = static_cast<int>(img.height);
    // The size limit above keeps this to at most 8192 * 8192 * 4 bytes, 256 MiB.
    image.pixels.assign(PNG_IMAGE_SIZE(img), 0);
    // A row stride of 0 means tightly packed rows from the top, the layout writePng takes.
    if (!png_image_finish_read(&img, nullptr, image.pixels.data(), 0, nullptr)) {
        error = "cannot read the PNG '" + path.string() + "': " + img.message;
        png_image_free(&img);
        return false;
    }
    return true;
}

}  // namespace hv::client
