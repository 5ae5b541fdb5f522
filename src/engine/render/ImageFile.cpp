/*
 * Reads PNG data from a file or from memory into an Image, and writes an Image back out as PNG.
 * Both readers only parse the header themselves, then hand the open png_image to FinishRead, which
 * checks the size, allocates and decodes.
 */
#include "engine/render/ImageFile.h"

#include <png.h>

#include <cstring>
#include <memory>

namespace engine {

namespace {

// Downloaded images are outside data: a header claiming a huge size must fail, not allocate.
constexpr png_uint_32 kMaxSide = 16384;

// libpng's simplified API converts every colour type and bit depth to the RGBA8 we draw with.
Result<Image> FinishRead(png_image& png, std::string_view what, std::string_view name) {
    // Set after the header read, which fills in the file's own format, and before the finish,
    // which converts to this one.
    png.format = PNG_FORMAT_RGBA;
    // Checked before the allocation below; at the limit, 16384 x 16384 x 4 bytes is 1 GiB.
    if (png.width > kMaxSide || png.height > kMaxSide) {
        // Leaving before png_image_finish_read means freeing libpng's read state here; that call
        // frees it itself, whether it succeeds or fails.
        png_image_free(&png);
        return Failure("cannot " + std::string(what) + " image '" + std::string(name) + "': " +
                       std::to_string(png.width) + "x" + std::to_string(png.height) + " pixels is too large");
    }
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (image.empty()) {
        png_image_free(&png);
        return Failure("cannot " + std::string(what) + " image '" + std::string(name) +
                       "': it has no pixels");
    }
    // A row stride of 0 means tightly packed rows, which is how Image stores them.
    if (!png_image_finish_read(&png, nullptr, image.bytes().data(), 0, nullptr))
        return Failure("cannot " + std::string(what) + " image '" + std::string(name) + "': " + png.message);
    return image;
}

}  // namespace

Result<Image> ReadImageFile(const std::filesystem::path& path) {
    png_image png{};
    // libpng refuses a png_image whose version is not set before the call.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.string().c_str()))
        return Failure("cannot read image '" + path.string() + "': " + png.message);
    return FinishRead(png, "read", path.string());
}

Result<Image> DecodeImage(std::string_view bytes, std::string_view name) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return Failure("cannot decode image '" + std::string(name) + "': " + png.message);
    return FinishRead(png, "decode", name);
}

Result<void> WritePng(const Image& image, const std::filesystem::path& path) {
    if (image.empty()) return Failure("cannot write '" + path.string() + "': the image is empty");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.string().c_str(), 0, image.bytes().data(), 0, nullptr))
        return Failure("cannot write '" + path.string() + "': " + png.message);
    return {};
}

}  // namespace engine
