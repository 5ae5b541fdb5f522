// Both back ends on SDL_Renderer: headless draws into a software surface, the window into a GPU
// back buffer. Keeping one implementation means tests on the headless one cover the window too.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/render/ImageFile.h"
#include "engine/sdl/RenderBackend.h"

namespace engine {
namespace {

// A text texture unused this many frames is dropped: timers and scores make new strings each
// frame and must not pile up.
constexpr std::uint64_t kTextKeepFrames = 120;

SDL_Color ToSdl(Color c) {
    Rgba8 p = ToRgba8(c);
    return {p.r, p.g, p.b, p.a};
}

// SDL_QuitSubSystem leaves SDL's D-Bus connection and other globals behind; once no subsystem is
// left, a full SDL_Quit releases them without touching anyone else's.
void StopVideo(bool started) {
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// SDL_ttf's styles are bit flags, so bold (1) and italic (2) together give 3. The result is part
// of both the face key and the text cache key.
int StyleOf(const TextRun& run) {
    return (run.bold ? TTF_STYLE_BOLD : 0) | (run.italic ? TTF_STYLE_ITALIC : 0);
}

bool SamePoint(const SDL_FPoint& a, const SDL_FPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// The corners of the upright rectangle two triangles make between them, going round from the
// top-left, when they share a diagonal; SDL's software renderer takes exactly such pairs for a
// plain texture copy.
std::optional<std::array<int, 4>> UprightRectangle(std::span<const SDL_Vertex> vertices, const int* a,
                                                   const int* b) {
    const int count = static_cast<int>(vertices.size());
    // Indices come straight from the caller, so both triangles are checked against the vertex
    // count before a vertex is read through them.
    for (int i = 0; i < 3; ++i)
        if (a[i] < 0 || a[i] >= count || b[i] < 0 || b[i] >= count) return std::nullopt;
    int shared[2];
    int sharedCount = 0;
    int lone[2] = {-1, -1};
    // Sorts the first triangle's corners into those the second also uses and the one it doesn't.
    // For {0, 1, 2} and {0, 2, 3}, 0 and 2 are shared and 1 is alone; line by line the second
    // triangle then yields 3. Triangles sharing one corner, or all three, leave the counts wrong
    // and are turned away below.
    for (int i = 0; i < 3; ++i) {
        const bool inB = a[i] == b[0] || a[i] == b[1] || a[i] == b[2];
        if (inB && sharedCount < 2)
            shared[sharedCount++] = a[i];
        else if (!inB)
            lone[0] = a[i];
    }
    if (sharedCount != 2 || lone[0] < 0) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (b[i] != shared[0] && b[i] != shared[1]) lone[1] = b[i];
    if (lone[1] < 0) return std::nullopt;

    const SDL_FPoint p = vertices[shared[0]].position;
    const SDL_FPoint q = vertices[shared[1]].position;
    // Shared corners on one vertical or horizontal line are a side of the shape and not its
    // diagonal. This also turns away zero-sized shapes and an index repeated inside a triangle,
    // since both points are then the same.
    if (p.x == q.x || p.y == q.y) return std::nullopt;
    const SDL_FPoint corner1{p.x, q.y};
    const SDL_FPoint corner2{q.x, p.y};
    const SDL_FPoint l0 = vertices[lone[0]].position;
    const SDL_FPoint l1 = vertices[lone[1]].position;
    // The diagonal fixes where the other two corners must be. With p = (0, 0) and q = (10, 5) they
    // are (0, 5) and (10, 0), in either order. The comparison is exact, so a slightly skewed quad
    // does not count as upright.
    if (!((SamePoint(l0, corner1) && SamePoint(l1, corner2)) ||
          (SamePoint(l0, corner2) && SamePoint(l1, corner1))))
        return std::nullopt;

    std::array<int, 4> corners{};
    const float left = std::min(p.x, q.x);
    const float top = std::min(p.y, q.y);
    for (int index : {shared[0], shared[1], lone[0], lone[1]}) {
        const SDL_FPoint v = vertices[index].position;
        // Slots run clockwise on screen, where y grows downwards: 0 top-left, 1 top-right, 2
        // bottom-right, 3 bottom-left. The tests above proved four distinct corners, so each slot
        // is filled once.
        const int slot = v.y == top ? (v.x == left ? 0 : 1) : (v.x == left ? 3 : 2);
        corners[slot] = index;
    }
    return corners;
}

// A copy can mirror the picture but never turn it: it is right only while u follows x alone and
// v follows y alone.
bool CopyShowsItRight(std::span<const SDL_Vertex> vertices, const std::array<int, 4>& corners) {
    auto uv = [&](int slot) { return vertices[corners[slot]].tex_coord; };
    return uv(0).x == uv(3).x && uv(1).x == uv(2).x && uv(0).y == uv(1).y && uv(3).y == uv(2).y;
}

// Owns the SDL target, its renderer, and the textures and font faces made through it. Headless and
// Window differ only in how they set up the target; after Configure both run the same code. Shapes
// and text alike end in Submit, which applies the clip and the software renderer's special cases,
// so a new kind of draw should go through it too.
class SdlRenderer final : public Renderer {
public:
    ~SdlRenderer() override;

    static Result<std::unique_ptr<Renderer>> Headless(int width, int height);
    static Result<std::unique_ptr<Renderer>> Window(const WindowDef& def);

    PixelSize size() const override;
    void BeginFrame(Color clear) override;
    void Present() override;
    void SetClip(std::optional<Rect> clip) override;
    void DrawGeometry(std::span<const Vertex> vertices, std::span<const int> indices,
                      TextureHandle texture) override;
    void DrawTextRun(const TextRun& run, Vec2 topLeft, Color color) override;
    Vec2 MeasureText(const TextRun& run) override;
    FontMetrics MeasureFont(FontHandle font, float size) override;
    Result<FontHandle> LoadFont(const std::filesystem::path& path) override;
    Result<TextureHandle> LoadTexture(const std::filesystem::path& path) override;
    Result<TextureHandle> CreateTexture(const Image& image) override;
    void UnloadTexture(TextureHandle texture) override;
    bool IsLoaded(TextureHandle texture) const override;
    PixelSize TextureSize(TextureHandle texture) const override;
    Image ReadPixels() const override;

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        PixelSize size;
    };
    struct Font {
        // Kept because Face opens the file again for each further size or style.
        std::string path;
        // One open face per (pixel size, style): changing either on a TTF_Font drops its glyph cache.
        std::map<std::pair<int, int>, TTF_Font*> faces;
    };
    struct CachedText {
        SDL_Texture* texture = nullptr;
        PixelSize size;
        // Value of frame_ when the text was last asked for; DropOldText measures its age from
        // this.
        std::uint64_t lastFrame = 0;
    };

    SdlRenderer() = default;
    void Configure();
    void Submit(std::span<const Vertex> vertices, std::span<const int> indices, SDL_Texture* texture);
    std::span<const int> SplitTurnedRectangles(std::span<const int> indices);
    TTF_Font* Face(FontHandle font, float size, int style);
    const CachedText* RenderText(const TextRun& run);
    void DropOldText();

    // Stays null for a headless renderer, as surface_ does for a window. The destructor relies on
    // these nulls to release only what was made, including after a half-finished start.
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool videoStarted_ = false;
    bool ttfStarted_ = false;
    // True while the clip covers no whole pixel. SDL's own clip is then left at its earlier value,
    // so Submit must test this flag before drawing.
    bool clipEmpty_ = false;
    // Set once in Configure. A window can be on the software renderer too, when no accelerated one
    // could be made, so this is not the same as being headless.
    bool software_ = false;
    std::uint64_t frame_ = 0;
    // One counter serves fonts and textures, and ids are not given back on unload. A handle to an
    // unloaded texture therefore finds nothing, instead of finding a newer texture.
    std::uint32_t nextId_ = 1;
    std::unordered_map<std::uint32_t, Texture> textures_;
    std::unordered_map<std::uint32_t, Font> fonts_;
    std::unordered_map<std::string, CachedText> text_;
    // Scratch buffers for Submit and SplitTurnedRectangles, kept as members so their storage is
    // reused from draw to draw. Their contents mean nothing once Submit returns.
    std::vector<SDL_Vertex> sdlVertices_;
    std::vector<int> sdlIndices_;
};

// Things go in the reverse order of their dependence: textures before the renderer that made them,
// faces before TTF_Quit, the renderer before the surface or window it draws into, and the video
// subsystem last.
SdlRenderer::~SdlRenderer() {
    for (auto& [key, cached] : text_) SDL_DestroyTexture(cached.texture);
    for (auto& [id, texture] : textures_) SDL_DestroyTexture(texture.texture);
    for (auto& [id, font] : fonts_)
        for (auto& [key, face] : font.faces) TTF_CloseFont(face);
    if (ttfStarted_) TTF_Quit();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) StopVideo(true);
}

Result<std::unique_ptr<Renderer>> SdlRenderer::Headless(int width, int height) {
    if (width <= 0 || height <= 0)
        return Failure("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                       " offscreen frame");
    // The object owns each piece as soon as it is made, so an early return lets the destructor
    // release whatever exists by then. No SDL subsystem is started on this path, and videoStarted_
    // stays false.
    std::unique_ptr<SdlRenderer> r(new SdlRenderer);
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!r->surface_) return Failure(std::string("cannot make the offscreen frame: ") + SDL_GetError());
    r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
    if (!r->renderer_) return Failure(std::string("cannot make the software renderer: ") + SDL_GetError());
    r->Configure();
    return std::unique_ptr<Renderer>(std::move(r));
}

Result<std::unique_ptr<Renderer>> SdlRenderer::Window(const WindowDef& def) {
    if (def.width <= 0 || def.height <= 0)
        return Failure("cannot open a " + std::to_string(def.width) + "x" + std::to_string(def.height) +
                       " window");
    std::unique_ptr<SdlRenderer> r(new SdlRenderer);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // SDL's reason is copied before StopVideo, which may shut SDL down entirely. videoStarted_
        // is still false here, so the destructor does not stop video a second time.
        Failure failure(std::string("cannot open a window (no display?): ") + SDL_GetError());
        StopVideo(false);
        return failure;
    }
    r->videoStarted_ = true;
    Uint32 flags = SDL_WINDOW_SHOWN | (def.resizable ? SDL_WINDOW_RESIZABLE : 0);
    r->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  def.width, def.height, flags);
    if (!r->window_) return Failure(std::string("cannot open a window: ") + SDL_GetError());
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | (def.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    r->renderer_ = SDL_CreateRenderer(r->window_, -1, rendererFlags);
    // Machines without a usable GPU driver still get a window, drawn by the software renderer.
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_)
        return Failure(std::string("cannot make a renderer for the window: ") + SDL_GetError());
    r->Configure();
    return std::unique_ptr<Renderer>(std::move(r));
}

void SdlRenderer::Configure() {
    // Untextured geometry takes its blend mode from the renderer, textured geometry from the
    // texture. Submit counts on BLEND being the resting state and returns to it after an opaque
    // draw.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

PixelSize SdlRenderer::size() const {
    int w = 0;
    int h = 0;
    // Asked of SDL on each call, so a resized window reports its new size.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

void SdlRenderer::BeginFrame(Color clear) {
    // Advancing the count first makes text drawn in the previous frame one frame old when
    // DropOldText looks at it.
    ++frame_;
    DropOldText();
    // A clip left over from the last frame must not cut this one; this also resets clipEmpty_,
    // which would otherwise go on suppressing draws.
    SetClip(std::nullopt);
    SDL_Color c = ToSdl(clear);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::Present() {
    SDL_RenderPresent(renderer_);
}

void SdlRenderer::SetClip(std::optional<Rect> clip) {
    if (!clip) {
        clipEmpty_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // The edges are rounded, not the width, so clips that touch still touch in whole pixels. With
    // x = 0.4 and width 10.2 the edges 0.4 and 10.6 become 0 and 11; a neighbour starting at 10.6
    // starts at 11 as well.
    const int x0 = static_cast<int>(std::lround(clip->x));
    const int y0 = static_cast<int>(std::lround(clip->y));
    const int x1 = static_cast<int>(std::lround(clip->x + clip->width));
    const int y1 = static_cast<int>(std::lround(clip->y + clip->height));
    // SDL reads an empty clip rect inconsistently across back ends; an empty clip simply skips draws.
    clipEmpty_ = x1 <= x0 || y1 <= y0;
    if (clipEmpty_) return;
    SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &rect);
}

// Converts the vertices to SDL's form in sdlVertices_, adjusts them for the software renderer, and
// draws them in one call. A null texture means plain coloured triangles. `indices` may be swapped
// for a span over sdlIndices_ on the way.
void SdlRenderer::Submit(std::span<const Vertex> vertices, std::span<const int> indices,
                         SDL_Texture* texture) {
    if (clipEmpty_ || vertices.empty() || indices.empty()) return;
    sdlVertices_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        Vec2 p = v.position;
        // The software rasteriser truncates vertex positions to whole pixels, shifting shapes up to
        // a pixel up-left; rounding first halves the error and makes it symmetric.
        if (software_) p = {std::floor(p.x + 0.5f), std::floor(p.y + 0.5f)};
        sdlVertices_[i] = {{p.x, p.y}, ToSdl(v.color), {v.uv.x, v.uv.y}};
    }
    // Runs after the rounding, so rectangles are recognised by the positions SDL will get, and
    // before the draw call, because it can append vertices to sdlVertices_ and so change both its
    // data pointer and its size.
    if (texture && software_) indices = SplitTurnedRectangles(indices);
    // The software rasteriser blends every pixel it fills even at full opacity; opaque shapes
    // (the course's ground and walls, most of the frame) are copied instead.
    bool opaque = !texture && software_;
    // One vertex below full alpha is enough to keep blending for the whole batch. Textured draws
    // start out as not opaque, since their alpha also depends on the picture.
    for (size_t i = 0; opaque && i < sdlVertices_.size(); ++i) opaque = sdlVertices_[i].color.a == 255;
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, texture, sdlVertices_.data(), static_cast<int>(sdlVertices_.size()),
                       indices.data(), static_cast<int>(indices.size()));
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// SDL's software renderer draws two triangles that make an upright rectangle as a texture copy
// (SDL bug 5768), so a picture turned a quarter, alone or mirrored, came out unturned. Those pairs
// become four triangles round the rectangle's middle, which it leaves as triangles; pairs a copy
// shows right (all text, most sprites) keep the faster copy. Every consecutive pair is looked at,
// a superset of the pairs SDL tries.
std::span<const int> SdlRenderer::SplitTurnedRectangles(std::span<const int> indices) {
    const size_t triangles = indices.size() / 3;
    sdlIndices_.clear();
    for (size_t t = 0; t < triangles; ++t) {
        const int* a = &indices[t * 3];
        if (t + 1 < triangles) {
            const auto corners = UprightRectangle(sdlVertices_, a, a + 3);
            if (corners && !CopyShowsItRight(sdlVertices_, *corners)) {
                // The middle gets the average of the corners' positions, texture coordinates and
                // colours. Adding 2 before dividing by 4 rounds to nearest: channels 255, 255, 255
                // and 0 sum to 765 and give 191, and four times 255 gives 255 with no overflow.
                SDL_Vertex middle{};
                int colour[4] = {};
                for (int index : *corners) {
                    const SDL_Vertex& v = sdlVertices_[static_cast<size_t>(index)];
                    middle.position.x += v.position.x / 4;
                    middle.position.y += v.position.y / 4;
                    middle.tex_coord.x += v.tex_coord.x / 4;
                    middle.tex_coord.y += v.tex_coord.y / 4;
                    colour[0] += v.color.r;
                    colour[1] += v.color.g;
                    colour[2] += v.color.b;
                    colour[3] += v.color.a;
                }
                middle.color = {
                    static_cast<Uint8>((colour[0] + 2) / 4), static_cast<Uint8>((colour[1] + 2) / 4),
                    static_cast<Uint8>((colour[2] + 2) / 4), static_cast<Uint8>((colour[3] + 2) / 4)};
                // The index is taken before the push, so it is the new vertex's own. The push may
                // move the array, which is why it waits until the loop's references into it are
                // done with.
                const int centre = static_cast<int>(sdlVertices_.size());
                sdlVertices_.push_back(middle);
                // Fans out from the middle: (centre, 0, 1), (centre, 1, 2), (centre, 2, 3),
                // (centre, 3, 0) in slot terms. The modulo closes the ring, and 6 indices become
                // 12.
                for (int k = 0; k < 4; ++k) {
                    sdlIndices_.push_back(centre);
                    sdlIndices_.push_back((*corners)[k]);
                    sdlIndices_.push_back((*corners)[(k + 1) % 4]);
                }
                // Together with the loop's own step this passes over the second triangle, which
                // the fan already covers.
                ++t;
                continue;
            }
        }
        sdlIndices_.insert(sdlIndices_.end(), a, a + 3);
    }
    // One or two indices beyond the last whole triangle are handed on unchanged.
    sdlIndices_.insert(sdlIndices_.end(), indices.begin() + static_cast<std::ptrdiff_t>(triangles * 3),
                       indices.end());
    return sdlIndices_;
}

void SdlRenderer::DrawGeometry(std::span<const Vertex> vertices, std::span<const int> indices,
                               TextureHandle texture) {
    SDL_Texture* sdlTexture = nullptr;
    if (texture.valid()) {
        // An invalid handle means an untextured draw, but a valid one that is no longer loaded
        // draws nothing, so an unloaded picture does not turn into a plain coloured shape.
        auto it = textures_.find(texture.id);
        if (it == textures_.end()) return;
        sdlTexture = it->second.texture;
    }
    Submit(vertices, indices, sdlTexture);
}

Result<FontHandle> SdlRenderer::LoadFont(const std::filesystem::path& path) {
    // The font library starts with the first font, so a renderer that loads none doesn't need it.
    // The flag makes the destructor pair this start with one TTF_Quit.
    if (!ttfStarted_) {
        if (TTF_Init() != 0) return Failure(std::string("cannot start the font library: ") + TTF_GetError());
        ttfStarted_ = true;
    }
    constexpr int kProbeSize = 16;
    // Opening the file once shows that it is a usable font, so a bad path fails here and not at
    // the first draw. The face isn't wasted: it is stored as the regular style at 16 pixels.
    TTF_Font* face = TTF_OpenFont(path.string().c_str(), kProbeSize);
    if (!face) return Failure("cannot load font '" + path.string() + "': " + TTF_GetError());
    FontHandle handle{nextId_++};
    Font& font = fonts_[handle.id];
    font.path = path.string();
    font.faces[{kProbeSize, TTF_STYLE_NORMAL}] = face;
    return handle;
}

// Finds the open face for a font, pixel size and style, or opens and keeps it. Returns null for an
// unknown font. Faces stay open until the renderer goes, and callers must not close them.
TTF_Font* SdlRenderer::Face(FontHandle font, float size, int style) {
    auto it = fonts_.find(font.id);
    if (it == fonts_.end()) return nullptr;
    const std::pair<int, int> key{TextPixelSize(size), style};
    auto& faces = it->second.faces;
    if (auto face = faces.find(key); face != faces.end()) return face->second;
    TTF_Font* face = TTF_OpenFont(it->second.path.c_str(), key.first);
    // The file loaded once; if it vanished since, the text is simply not drawn.
    if (!face) return nullptr;
    TTF_SetFontStyle(face, style);
    faces[key] = face;
    return face;
}

// Returns the cached texture for a run, making it on first use; null means there is nothing to
// draw. The pointer stays good until DropOldText erases the entry, since adding to an
// unordered_map doesn't move its elements.
const SdlRenderer::CachedText* SdlRenderer::RenderText(const TextRun& run) {
    if (run.text.empty()) return nullptr;
    const int style = StyleOf(run);
    // Font 3 at 24 pixels, bold and italic, showing "Go" has the key "3/24/3/Go". The text comes
    // last, after three plain numbers, so slashes inside it cannot make two different runs share a
    // key.
    std::string key = std::to_string(run.font.id) + '/' + std::to_string(TextPixelSize(run.size)) + '/' +
                      std::to_string(style) + '/';
    key += run.text;
    if (auto it = text_.find(key); it != text_.end()) {
        it->second.lastFrame = frame_;
        return &it->second;
    }
    TTF_Font* face = Face(run.font, run.size, style);
    if (!face) return nullptr;
    // Rendered white and tinted at draw time, so one texture serves every colour and fade.
    const std::string text(run.text);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    PixelSize size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    CachedText& cached = text_[key];
    cached = {texture, size, frame_};
    return &cached;
}

void SdlRenderer::DropOldText() {
    for (auto it = text_.begin(); it != text_.end();) {
        // Text last used in frame 10 is still kept when frame 130 begins, at an age of exactly
        // 120, and is dropped when frame 131 begins.
        if (frame_ - it->second.lastFrame > kTextKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = text_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::DrawTextRun(const TextRun& run, Vec2 topLeft, Color color) {
    const CachedText* cached = RenderText(run);
    if (!cached) return;
    // Starting on a whole pixel and using the texture's own size puts one texel on each pixel,
    // which keeps the letters sharp.
    const float x0 = std::round(topLeft.x);
    const float y0 = std::round(topLeft.y);
    const float x1 = x0 + cached->size.width;
    const float y1 = y0 + cached->size.height;
    const Vertex quad[4] = {{{x0, y0}, color, {0, 0}},
                            {{x1, y0}, color, {1, 0}},
                            {{x1, y1}, color, {1, 1}},
                            {{x0, y1}, color, {0, 1}}};
    // The two triangles share the diagonal 0-2 and the picture is upright, so
    // SplitTurnedRectangles leaves them alone and the software renderer can use its fast copy.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    Submit(quad, indices, cached->texture);
}

// Measures without rendering or touching the text cache. The height is the font's, not the
// string's, so an empty run has width 0 but still a full line's height. An unknown font gives zero
// for both.
Vec2 SdlRenderer::MeasureText(const TextRun& run) {
    TTF_Font* face = Face(run.font, run.size, StyleOf(run));
    if (!face) return {};
    int w = 0;
    int h = 0;
    if (!run.text.empty()) {
        const std::string text(run.text);
        TTF_SizeUTF8(face, text.c_str(), &w, &h);
    }
    return {static_cast<float>(w), static_cast<float>(TTF_FontHeight(face))};
}

FontMetrics SdlRenderer::MeasureFont(FontHandle font, float size) {
    TTF_Font* face = Face(font, size, TTF_STYLE_NORMAL);
    if (!face) return {};
    FontMetrics m;
    m.ascent = static_cast<float>(TTF_FontAscent(face));
    // SDL_ttf reports the descent as a negative distance below the baseline; the sign is flipped
    // so that FontMetrics holds it as a positive length.
    m.descent = static_cast<float>(-TTF_FontDescent(face));
    m.height = static_cast<float>(TTF_FontHeight(face));
    m.lineSkip = static_cast<float>(TTF_FontLineSkip(face));
    return m;
}

Result<TextureHandle> SdlRenderer::LoadTexture(const std::filesystem::path& path) {
    Result<Image> image = ReadImageFile(path);
    if (!image) return Failure(image.error());
    Result<TextureHandle> texture = CreateTexture(image.value());
    // CreateTexture knows nothing of files, so the path is added here. An error from ReadImageFile
    // is passed on as it stands.
    if (!texture) return Failure("cannot load texture '" + path.string() + "': " + texture.error());
    return texture;
}

Result<TextureHandle> SdlRenderer::CreateTexture(const Image& image) {
    if (image.empty()) return Failure("cannot make a texture from an empty image");
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             image.width(), image.height());
    if (!texture) return Failure(std::string("cannot make a texture: ") + SDL_GetError());
    // Copies the pixels into the texture, so the image need not outlive this call. A row is width
    // * 4 bytes: four channels of one byte, with no padding.
    SDL_UpdateTexture(texture, nullptr, image.bytes().data(), image.width() * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    TextureHandle handle{nextId_++};
    textures_[handle.id] = {texture, image.size()};
    return handle;
}

void SdlRenderer::UnloadTexture(TextureHandle texture) {
    auto it = textures_.find(texture.id);
    if (it == textures_.end()) return;
    SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
}

bool SdlRenderer::IsLoaded(TextureHandle texture) const {
    return textures_.count(texture.id) != 0;
}

PixelSize SdlRenderer::TextureSize(TextureHandle texture) const {
    auto it = textures_.find(texture.id);
    return it == textures_.end() ? PixelSize{} : it->second.size;
}

// Reads back what has been drawn, as RGBA bytes in tightly packed rows. With a window, call it
// before Present, because SDL doesn't promise the back buffer's contents afterwards.
Image SdlRenderer::ReadPixels() const {
    const PixelSize s = size();
    Image image(s.width, s.height);
    if (image.empty()) return image;
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.bytes().data(), s.width * 4);
    return image;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// libdbus, which SDL's video start opens, keeps its buffers until dbus_shutdown; SDL leaves that call
// to the application and nothing can make it safely while other code may hold a connection.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its exact name, hence the C linkage. Each line of the
    // returned text is one rule, here matching leaks that pass through that library.
    return "leak:libdbus-1.so\n";
}
#endif

Result<std::unique_ptr<Renderer>> CreateSdlOffscreenRenderer(int width, int height) {
    return SdlRenderer::Headless(width, height);
}

Result<std::unique_ptr<Renderer>> CreateWindowRenderer(const WindowDef& def) {
    return SdlRenderer::Window(def);
}

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset. With neither present the answer is no, and
    // SDL isn't started at all.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
    // The variables may name a display that can't be reached, so only a real start settles it. The
    // start is undone at once; because SDL counts starts, a window that is already open keeps its
    // video.
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    StopVideo(started);
    return started;
}

}  // namespace engine
