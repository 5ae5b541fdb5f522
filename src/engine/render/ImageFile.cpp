#include "engine/render/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

Result<Image> ReadImageFile(const std::filesystem::path& path) {
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (!loaded) return Failure("cannot read image '" + path.string() + "': " + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return Failure("cannot convert image '" + path.string() + "': " + SDL_GetError());

    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.bytes().data() + y * rowBytes, src + static_cast<size_t>(y) * rgba->pitch,
                    rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

Result<void> WritePng(const Image& image, const std::filesystem::path& path) {
    if (image.empty()) return Failure("cannot write '" + path.string() + "': the image is empty");
    // SDL only reads the pixels here, the const_cast never writes.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.bytes().data()), image.width(),
                                           image.height(), 32, image.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return Failure("cannot write '" + path.string() + "': " + SDL_GetError());
    int rc = IMG_SavePNG(surface, path.string().c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) return Failure("cannot write '" + path.string() + "': " + IMG_GetError());
    return {};
}

}  // namespace engine
