/*
 * Moves pictures between image files and Image by way of SDL surfaces. Both readers end in
 * ToImage, which takes over the decoded surface, converts it to Image's byte order and copies it
 * out. WritePng goes the other way and wraps the image's own bytes in a surface without copying
 * them.
 */
#include "engine/render/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

namespace {

/// RGBA8 pixels of a loaded surface, which it frees.
Result<Image> ToImage(SDL_Surface* loaded, std::string_view name) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the check, so a failed conversion does not leak it; the converted surface has
    // its own pixels.
    SDL_FreeSurface(loaded);
    if (!rgba) return Failure("cannot convert image '" + std::string(name) + "': " + SDL_GetError());

    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    // Copied row by row because a surface's pitch can be larger than width * 4, while Image has no
    // padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.bytes().data() + y * rowBytes, src + static_cast<size_t>(y) * rgba->pitch,
                    rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

}  // namespace

Result<Image> ReadImageFile(const std::filesystem::path& path) {
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (!loaded) return Failure("cannot read image '" + path.string() + "': " + IMG_GetError());
    return ToImage(loaded, path.string());
}

Result<Image> DecodeImage(std::string_view bytes, std::string_view name) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream over to SDL_image, which closes it on failure too.
    SDL_Surface* loaded = stream ? IMG_Load_RW(stream, 1) : nullptr;
    if (!loaded) return Failure("cannot decode image '" + std::string(name) + "': " + IMG_GetError());
    return ToImage(loaded, name);
}

Result<void> WritePng(const Image& image, const std::filesystem::path& path) {
    if (image.empty()) return Failure("cannot write '" + path.string() + "': the image is empty");
    // SDL only reads the pixels here, the const_cast never writes.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.bytes().data()), image.width(),
                                           image.height(), 32, image.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return Failure("cannot write '" + path.string() + "': " + SDL_GetError());
    int rc = IMG_SavePNG(surface, path.string().c_str());
    // Frees just the wrapper: a surface made from existing pixels does not own them.
    SDL_FreeSurface(surface);
    if (rc != 0) return Failure("cannot write '" + path.string() + "': " + IMG_GetError());
    return {};
}

}  // namespace engine
