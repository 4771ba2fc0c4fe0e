/*
 * Runs the commands of a draw list on an SDL renderer and keeps the fonts and textures they need.
 * With caching on, Paint folds a hash of each command into the screen tiles it may touch, compares
 * the tiles with the last painting and runs the commands again inside the changed areas only.
 * Bounds and hash must therefore cover all that the drawing code uses, or old pixels stay on
 * screen. On an RGBA surface the painter can blend into the bytes itself, so queued renderer work
 * is flushed to keep the drawing order. A painting counter dates the cached textures for trimming.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TextResources.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "engine/window/WindowInternal.h"

namespace engine {

// The environment variable replaces the regular face only, and an empty value counts as unset;
// bold text keeps its own file.
std::string DefaultFontPath(bool bold) {
    if (const char* f = std::getenv("BINGO_FONT"); f && *f && !bold) return f;
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// ----- fonts -----

FontCache::~FontCache() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
}

// Opens a font at its first use and returns the cached one later; the cache keeps ownership. Size
// and weight share one key: 14 regular is 28, 14 bold is 29. Sizes are limited to 4 to 400 before
// the key is made, so all larger requests share one font.
TTF_Font* FontCache::Get(int size, bool bold) {
    size = std::clamp(size, 4, 400);
    int key = size * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    std::string path = DefaultFontPath(bold);
    // The font library opens the file by its name: what is not a regular file is not handed to it.
    auto open = [size](const std::string& file) {
        return FileSystem::IsRegularFileOrAbsent(file) ? TTF_OpenFont(file.c_str(), size) : nullptr;
    };
    TTF_Font* font = open(path);
    // Without a bold file, bold text is drawn in the regular face rather than not at all.
    if (!font && bold) font = open(DefaultFontPath(false));
    if (!font && !warned_) {
        warned_ = true;
        Debug::LogError("Cannot open the font '" + path + "': " + TTF_GetError());
    }
    // A failed opening is stored as null, so the file is not tried again for each text.
    fonts_[key] = font;
    return font;
}

namespace {
// Measures text with the fonts of a shared cache and holds a share of it, so the fonts stay open
// while layout code can still ask for sizes.
class TtfMetrics : public FontMetrics {
public:
    explicit TtfMetrics(std::shared_ptr<FontCache> fonts) : fonts_(std::move(fonts)) {}
    float Width(std::string_view text, int fontSize, bool bold) const override {
        TTF_Font* f = fonts_->Get(fontSize, bold);
        if (!f || text.empty()) return 0;
        int w = 0, h = 0;
        // A view need not end in a zero byte, which the font library expects, hence the copy.
        std::string s(text);
        if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return static_cast<float>(w);
    }
    float LineHeight(int fontSize) const override {
        TTF_Font* f = fonts_->Get(fontSize, false);
        // Without a font the font size stands in as line height, so lines still advance.
        return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(fontSize);
    }

private:
    std::shared_ptr<FontCache> fonts_;
};

// Rounds outward so that a partly covered pixel is included: x 10.4 with width 5.2 runs from 10 to
// 16 and gives width 6. A negative size comes out as 0.
SDL_Rect ToRect(float x, float y, float w, float h) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    int x1 = static_cast<int>(std::ceil(x + w)), y1 = static_cast<int>(std::ceil(y + h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Values outside 0 to 1 are cut off first; 0.5 becomes 127.5 and rounds to 128.
Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

void InstallTtfMetrics(const std::shared_ptr<FontCache>& fonts) {
    FontMetrics::Set(std::make_shared<TtfMetrics>(fonts));
}

// ----- painter -----

SdlPainter::SdlPainter(SDL_Renderer* renderer, SDL_Surface* surface, std::shared_ptr<FontCache> fonts)
    : renderer_(renderer), surface_(surface), fonts_(std::move(fonts)) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Own blending writes straight into the surface's bytes, so it needs a surface, and one laid
    // out as RGBA bytes.
    SetOwnBlending(surface_ && surface_->format->format == SDL_PIXELFORMAT_RGBA32);
    clip_ = {0, 0, width(), height()};
}

// Textures go before their renderer, and the renderer before the surface it draws into. Renderer
// and surface are destroyed only when this painter was told that it owns them.
SdlPainter::~SdlPainter() {
    for (auto& [k, t] : prescaled_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : atlasTextures_)
        if (t) SDL_DestroyTexture(t);
    for (auto& [k, t] : textures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    if (ownsRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
    if (ownsRenderer_ && surface_) SDL_FreeSurface(surface_);
}

int SdlPainter::width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlPainter::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// Loads a picture file at its first use and keeps the texture by path. A failure is kept as null,
// so it is logged once and later drawings skip the picture without touching the disk.
SDL_Texture* SdlPainter::LoadFile(const std::string& resourcePath) {
    auto it = atlasTextures_.find(resourcePath);
    if (it != atlasTextures_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (auto file = TextResources::Locate(resourcePath)) {
        // Read through the file operations, which refuse what is not a regular file.
        auto bytes = FileSystem::ReadAllBytes(*file);
        // The stream reads from the byte buffer without copying it, so the buffer has to outlive
        // the decoding; the 1 passed to the loader closes the stream.
        SDL_RWops* rw = bytes ? SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())) : nullptr;
        if (SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr) {
            t = Upload(s);
            SDL_FreeSurface(s);
        }
    }
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    else
        Debug::LogError("Cannot load the picture '" + resourcePath + "': " + IMG_GetError());
    atlasTextures_[resourcePath] = t;
    return t;
}

// Gives the texture for a picture: one without pixels is loaded from its path, one with pixels is
// uploaded and found again by its address. A changed version number causes a new upload, so code
// that edits the pixels must also change the version.
SDL_Texture* SdlPainter::TextureOf(const Texture2D& tex) {
    if (tex.pixels.empty()) return tex.path.empty() ? nullptr : LoadFile(tex.path);
    auto& slot = textures_[&tex];
    if (slot.texture && slot.version == tex.version) return slot.texture;
    if (slot.texture) {
        // Stretched copies are found by the pointer of their source. They go before it does, since
        // a new texture at the same address would otherwise be served the old copies.
        DropPrescaled(slot.texture);
        SDL_DestroyTexture(slot.texture);
    }
    // Streaming on the software renderer, because Copy and Prescaled lock the texture to read its
    // pixels.
    slot.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                     software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                     tex.width, tex.height);
    if (slot.texture) {
        SDL_UpdateTexture(slot.texture, nullptr, tex.pixels.data(), tex.width * 4);
        SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
    }
    // If the texture could not be made the slot stays null, and the next call tries again whatever
    // the version says.
    slot.version = tex.version;
    return slot.texture;
}

// Makes a texture from a surface, which stays with the caller; null if that fails.
SDL_Texture* SdlPainter::Upload(SDL_Surface* s) {
    if (!software_) return SDL_CreateTextureFromSurface(renderer_, s);
    // A streaming texture of the software renderer is its pixels, which the painter's own blending
    // reads: every picture is kept as RGBA bytes.
    SDL_Surface* rgba =
        s->format->format == SDL_PIXELFORMAT_RGBA32 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, rgba->w, rgba->h);
    if (t) SDL_UpdateTexture(t, nullptr, rgba->pixels, rgba->pitch);
    // Only the converted copy is freed here, never the caller's surface.
    if (rgba != s) SDL_FreeSurface(rgba);
    return t;
}

// Gives the texture of one line of text and its size in pixels, rendering it only when the cache
// has none. Text that is empty or cannot be rendered is cached as null with size 0. The texture
// belongs to the cache.
SDL_Texture* SdlPainter::TextOf(const std::string& text, int size, bool bold, int& w, int& h) {
    std::string key = text;
    // The separator keeps the text apart from the size code: without it, the text 1 with code 28
    // and the text 12 with code 8 would share a key.
    key += '\x1f';
    key += std::to_string(size * 2 + (bold ? 1 : 0));
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        // Marks the text as in use, which protects it from TrimTextCache for the next 120
        // paintings.
        it->second.lastUsed = frame_;
        w = it->second.w;
        h = it->second.h;
        return it->second.texture;
    }
    TTF_Font* font = fonts_->Get(size, bold);
    CachedText entry;
    entry.lastUsed = frame_;
    if (font && !text.empty()) {
        // Rendered in white and tinted when drawn, so one texture serves the text in every colour.
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            entry.texture = Upload(s);
            entry.w = s->w;
            entry.h = s->h;
            SDL_FreeSurface(s);
            if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        }
    }
    w = entry.w;
    h = entry.h;
    texts_[key] = entry;
    return entry.texture;
}

// Does nothing below 768 texts. From there it drops those not asked for in the last 120 paintings,
// so the cache can stay larger while many texts are in use.
void SdlPainter::TrimTextCache() {
    if (texts_.size() < 768) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
// Side in pixels of the square tiles in which changes are tracked. Smaller tiles repaint less
// around a change but cost more marks and comparisons.
constexpr int kTile = 32;

// Rectangles that do not meet give a size of 0, never a negative one: 0 to 10 against 20 to 30
// yields x 20 and width 0. Callers test the size before using the position.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// A 64-bit mix of values, for telling paintings apart (not for security).
struct Hasher {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    void Add(std::uint64_t v) {
        // The new value is mixed with the state so far, so the order counts: the same two commands
        // drawn the other way round give a different mark.
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    void Add(float v) {
        std::uint32_t bits = 0;
        // Hashes the exact bits, so the smallest change of a position counts as a change. 0.0 and
        // -0.0 differ as well, which costs at most a needless repaint.
        std::memcpy(&bits, &v, sizeof bits);
        Add(static_cast<std::uint64_t>(bits));
    }
    void Add(int v) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void Add(const void* p) { Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    // Reduces a text of any length to two values, its length and a hash over its bytes.
    void Add(std::string_view text) {
        Add(static_cast<std::uint64_t>(text.size()));
        std::uint64_t f = 0xcbf29ce484222325ull;
        for (unsigned char ch : text) f = (f ^ ch) * 0x100000001b3ull;
        Add(f);
    }
    void Add(Color c) {
        Add(c.r), Add(c.g), Add(c.b), Add(c.a);
    }
};
}  // namespace

// Forgets the last painting: no real output has size -1, so the next cached painting is done whole
// instead of being compared with old tiles.
void SdlPainter::SetCaching(bool on) {
    caching_ = on;
    paintedRevision_ = 0;
    paintedW_ = paintedH_ = -1;
}

// Returns the part src of a texture stretched to w by h, made once and then kept, or null if it
// cannot be made. With own blending it is stretched between locked pixels; otherwise the renderer
// draws it into a target texture. The result belongs to the cache and must not be destroyed by the
// caller.
SDL_Texture* SdlPainter::Prescaled(SDL_Texture* t, const SDL_Rect& src, int w, int h) {
    PrescaleKey key{t, src.x, src.y, src.w, src.h, w, h};
    if (auto it = prescaled_.find(key); it != prescaled_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    Uint32 format = SDL_PIXELFORMAT_RGBA32;
    int tw = 0, th = 0;
    SDL_QueryTexture(t, &format, nullptr, &tw, &th);
    if (ownBlending_ && format == SDL_PIXELFORMAT_RGBA32) {
        // Stretched as the renderer stretches a copy (SDL_BlitScaled), into a picture the painter's
        // blending reads.
        SDL_Texture* p = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
        void *from = nullptr, *to = nullptr;
        int fromPitch = 0, toPitch = 0;
        if (!p || SDL_LockTexture(p, nullptr, &to, &toPitch) != 0) {
            if (p) SDL_DestroyTexture(p);
            return nullptr;
        }
        // The memory of a freshly locked texture has no defined content, so it starts out
        // transparent.
        std::memset(to, 0, static_cast<std::size_t>(toPitch) * static_cast<std::size_t>(h));
        bool ok = false;
        if (SDL_LockTexture(t, nullptr, &from, &fromPitch) == 0) {
            // Both surfaces only wrap the locked pixels. They are freed before the textures are
            // unlocked, and freeing them leaves the pixels alone.
            SDL_Surface* a = SDL_CreateRGBSurfaceWithFormatFrom(from, tw, th, 32, fromPitch, format);
            SDL_Surface* b = SDL_CreateRGBSurfaceWithFormatFrom(to, w, h, 32, toPitch, format);
            if (a && b) {
                // Colour and alpha are copied as they are; blending here would apply the alpha
                // once now and again when the copy is drawn.
                SDL_SetSurfaceBlendMode(a, SDL_BLENDMODE_NONE);
                SDL_Rect part = src, whole{0, 0, w, h};
                ok = SDL_BlitScaled(a, &part, b, &whole) == 0;
            }
            if (a) SDL_FreeSurface(a);
            if (b) SDL_FreeSurface(b);
            SDL_UnlockTexture(t);
        }
        SDL_UnlockTexture(p);
        if (!ok) {
            SDL_DestroyTexture(p);
            return nullptr;
        }
        prescaled_.emplace(key, Prescale{p, frame_, static_cast<std::int64_t>(w) * h});
        // This running total has to match the entries: every place that erases one subtracts its
        // pixels, or the limit in TrimPrescaled goes wrong.
        prescaledPixels_ += static_cast<std::int64_t>(w) * h;
        return p;
    }
    SDL_Texture* p = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!p) return nullptr;
    // The painting under way may itself go to a texture, so the current target is remembered and
    // put back after the copy.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    bool ok = SDL_SetRenderTarget(renderer_, p) == 0;
    if (ok) {
        // The picture's own pixels, stretched: what the renderer samples when it scales it.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        // The source still carries the tint and mode of its last drawing. They are neutralised so
        // that the cached copy is not tinted, and Blit sets them anew for each renderer copy.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_Rect whole{0, 0, w, h};
        ok = SDL_RenderCopy(renderer_, t, &src, &whole) == 0;
        SDL_SetRenderTarget(renderer_, previous);
        // Filled rectangles rely on this blend mode being on between commands.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    if (!ok) {
        SDL_DestroyTexture(p);
        return nullptr;
    }
    prescaled_.emplace(key, Prescale{p, frame_, static_cast<std::int64_t>(w) * h});
    prescaledPixels_ += static_cast<std::int64_t>(w) * h;
    return p;
}

// Destroys all stretched copies of one source, whatever their part or size. It has to run while
// the source pointer is still unique, that is, before the source is destroyed.
void SdlPainter::DropPrescaled(SDL_Texture* source) {
    for (auto it = prescaled_.begin(); it != prescaled_.end();) {
        if (it->first.source == source) {
            prescaledPixels_ -= it->second.pixels;
            SDL_DestroyTexture(it->second.texture);
            it = prescaled_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlPainter::TrimPrescaled() {
    constexpr std::size_t maxEntries = 1024;
    // About 16.8 million pixels, or 64 MiB at four bytes each. The limit on entries catches many
    // small copies, this one a few large ones.
    constexpr std::int64_t maxPixels = 16 * 1024 * 1024;
    if (prescaled_.size() <= maxEntries && prescaledPixels_ <= maxPixels) return;
    // Pictures not drawn for a while go first; over the budget still, all but this painting's.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint64_t age = pass == 0 ? 120 : 0;
        for (auto it = prescaled_.begin(); it != prescaled_.end();) {
            // A copy used in this painting has age 0 and survives both passes, so the cache may
            // stay over its limits when one painting needs that much.
            if (frame_ - it->second.lastUsed > age) {
                prescaledPixels_ -= it->second.pixels;
                SDL_DestroyTexture(it->second.texture);
                it = prescaled_.erase(it);
            } else {
                ++it;
            }
        }
        if (prescaled_.size() <= maxEntries && prescaledPixels_ <= maxPixels) return;
    }
}

// Draws the part src of a texture into dst. On the software renderer an unrotated picture goes to
// whole pixels, first by Copy, then through a stretched copy, and last by the renderer. Rotated
// pictures and other renderers take the floating-point calls. Empty parts and empty destinations
// draw nothing.
void SdlPainter::Blit(SDL_Texture* t, SDL_Rect src, const SDL_FRect& dst, float rotation, const Look& look) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    if (software_ && rotation == 0) {
        // The software renderer scales by stretching the source into the clip: a picture cut by a
        // clip is sampled from other pixels than one drawn whole. Sampled as the whole stretched
        // picture (by the painter's blending, or stretched once on its own and then copied pixel for
        // pixel), it looks the same however it is clipped, so a part of the screen can be painted
        // again alone. The destination is truncated as the renderer truncates it.
        const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
        // A destination narrower than one pixel disappears: a width of 0.8 is truncated to 0.
        if (w <= 0 || h <= 0) return;
        const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
        if (w != src.w || h != src.h) {
            // Stretched as it is put down, each pixel sampled as in the whole stretched picture.
            if (Copy(t, src, {x, y, w, h}, look)) return;
            // Copy has declined, so a stretched picture is used instead. If that cannot be made
            // either, the renderer stretches the source itself further down.
            if (SDL_Texture* p = Prescaled(t, src, w, h)) {
                t = p;
                // The sizes now agree, so what follows is a copy pixel for pixel.
                src = {0, 0, w, h};
            }
        }
        if (Copy(t, src, {x, y, w, h}, look)) return;
        SDL_SetTextureColorMod(t, look.r, look.g, look.b);
        SDL_SetTextureAlphaMod(t, look.a);
        SDL_SetTextureBlendMode(t, look.mode);
        SDL_Rect d{x, y, w, h};
        SDL_RenderCopy(renderer_, t, &src, &d);
        // The renderer queues its work, while Copy writes to the surface at once. Without the
        // flush a later Copy could land beneath this picture.
        if (ownBlending_) SDL_RenderFlush(renderer_);
        return;
    }
    SDL_SetTextureColorMod(t, look.r, look.g, look.b);
    SDL_SetTextureAlphaMod(t, look.a);
    SDL_SetTextureBlendMode(t, look.mode);
    if (rotation != 0)
        SDL_RenderCopyExF(renderer_, t, &src, &dst, rotation, nullptr, SDL_FLIP_NONE);
    else
        SDL_RenderCopyF(renderer_, t, &src, &dst);
    if (ownBlending_) SDL_RenderFlush(renderer_);
}

// Draws with the painter's own blending, straight into the surface. False means that the caller
// has to draw by the renderer: own blending is off, the mode is neither blend nor add, the texture
// is not readable RGBA, or the scaled copy was declined.
bool SdlPainter::Copy(SDL_Texture* t, const SDL_Rect& src, const SDL_Rect& dst, const Look& look) {
    if (!ownBlending_ || (look.mode != SDL_BLENDMODE_BLEND && look.mode != SDL_BLENDMODE_ADD)) return false;
    Uint32 format = 0;
    int w = 0, h = 0;
    if (SDL_QueryTexture(t, &format, nullptr, &w, &h) != 0 || format != SDL_PIXELFORMAT_RGBA32) return false;
    void* pixels = nullptr;
    int pitch = 0;
    // Pictures stretched by the renderer (not lockable) are left to it.
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
    const blend::Pixels from{static_cast<std::uint8_t*>(pixels), pitch, w, h};
    const blend::Pixels to{static_cast<std::uint8_t*>(surface_->pixels), surface_->pitch, surface_->w, surface_->h};
    const blend::Look how{look.r, look.g, look.b, look.a,
                          look.mode == SDL_BLENDMODE_ADD ? blend::Mode::Add : blend::Mode::Blend};
    // The renderer's clip does not reach direct writes, so the painter's own record of it is
    // passed along.
    const blend::Area part{src.x, src.y, src.w, src.h}, clip{clip_.x, clip_.y, clip_.w, clip_.h};
    bool done = true;
    if (dst.w == src.w && dst.h == src.h)
        blend::Copy(from, part, to, dst.x, dst.y, clip, how);
    else
        done = blend::CopyScaled(from, part, to, {dst.x, dst.y, dst.w, dst.h}, clip, how);
    // Unlocked on both outcomes, because the caller may go on to draw this texture by the
    // renderer.
    SDL_UnlockTexture(t);
    return done;
}

// Sets the clip for the renderer and for the painter's own blending together; null stands for the
// full picture. Setting the renderer's clip elsewhere would let the two ways of drawing cut
// differently.
void SdlPainter::SetClip(const SDL_Rect* clip) {
    SDL_RenderSetClipRect(renderer_, clip);
    const SDL_Rect screen{0, 0, surface_ ? surface_->w : width(), surface_ ? surface_->h : height()};
    // Cut to the picture, so direct writes stay within the surface's memory.
    clip_ = clip ? Intersect(*clip, screen) : screen;
}

// Finds the texture a command draws. A sprite with an atlas uses the atlas's own texture if there
// is one, otherwise its file; other commands use their texture. Null means that there is nothing
// to draw.
SDL_Texture* SdlPainter::PictureOf(const DrawCommand& c) {
    if (c.kind == DrawCommand::Kind::Sprite && c.atlas)
        return c.atlas->texture ? TextureOf(*c.atlas->texture) : LoadFile(c.atlas->texturePath);
    if (c.texture) return TextureOf(*c.texture);
    return nullptr;
}

// Finds the pixels a command may touch, cut to its clip and the screen; false if none are visible.
// The area may be too large, which only repaints more, but must not be too small, since tiles
// outside it are not repainted for this command.
bool SdlPainter::BoundsOf(const DrawCommand& c, const SDL_Rect& screen, SDL_Rect& out) {
    if (c.kind == DrawCommand::Kind::Clear) {
        out = screen;
        return true;
    }
    SDL_Rect area{0, 0, 0, 0};
    if (c.kind == DrawCommand::Kind::Text) {
        if (!c.lines) return false;
        // Size and line positions are rounded just as PaintCommand rounds them, so the area fits
        // the text that is drawn.
        int px = std::max(1, static_cast<int>(std::lround(c.fontSize)));
        bool any = false;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (const TextLine& line : *c.lines) {
            int w = 0, h = 0;
            // Measuring goes through the text cache, which also renews the texts outside the
            // repainted areas and keeps them from being trimmed.
            if (!TextOf(line.text, px, c.bold, w, h)) continue;
            int lx = static_cast<int>(std::lround(c.x + line.x * c.pixelScale));
            int ly = static_cast<int>(std::lround(c.y + line.y * c.pixelScale));
            if (!any) x0 = lx, y0 = ly, x1 = lx + w, y1 = ly + h;
            x0 = std::min(x0, lx), y0 = std::min(y0, ly), x1 = std::max(x1, lx + w), y1 = std::max(y1, ly + h);
            any = true;
        }
        if (!any) return false;
        area = {x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2};
    } else {
        float x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
        if (c.rotation != 0) {
            // A rotated picture stays within the circle around its middle that passes through its
            // corners. For 30 by 40 the diagonal is 50, so the area reaches 25 to each side at any
            // angle.
            float cx = c.x + c.w * 0.5f, cy = c.y + c.h * 0.5f;
            float r = std::sqrt(c.w * c.w + c.h * c.h) * 0.5f;
            x0 = cx - r, y0 = cy - r, x1 = cx + r, y1 = cy + r;
        }
        if (!(x0 <= x1) || !(y0 <= y1)) return false;  // NaN or empty
        // Converting a float beyond the range of int is undefined, so far-off positions are pulled
        // in first; they are still well outside a screen.
        x0 = std::clamp(x0, -1e6f, 1e6f), x1 = std::clamp(x1, -1e6f, 1e6f);
        y0 = std::clamp(y0, -1e6f, 1e6f), y1 = std::clamp(y1, -1e6f, 1e6f);
        // Two spare pixels on each side allow for rounding in the drawing: x 10.5 with width 20
        // gives 8 to 33.
        int ix0 = static_cast<int>(std::floor(x0)) - 2, iy0 = static_cast<int>(std::floor(y0)) - 2;
        int ix1 = static_cast<int>(std::ceil(x1)) + 2, iy1 = static_cast<int>(std::ceil(y1)) + 2;
        area = {ix0, iy0, ix1 - ix0, iy1 - iy0};
    }
    // A negative clip width means that the command has no clip of its own.
    if (c.clipW >= 0) area = Intersect(area, ToRect(c.clipX, c.clipY, c.clipW, c.clipH));
    out = Intersect(area, screen);
    return out.w > 0 && out.h > 0;
}

// Hashes what decides how a command looks. A field newly used by PaintCommand has to be added here
// too, or a change of it alone leaves the old picture standing.
std::uint64_t SdlPainter::HashOf(const DrawCommand& c) const {
    Hasher h;
    // Kind and sprite type share one number without overlapping while the sprite type stays below
    // 16.
    h.Add(static_cast<int>(c.kind) * 16 + static_cast<int>(c.spriteType));
    h.Add(c.x), h.Add(c.y), h.Add(c.w), h.Add(c.h), h.Add(c.rotation);
    h.Add(c.color);
    h.Add(c.clipX), h.Add(c.clipY), h.Add(c.clipW), h.Add(c.clipH);
    if (c.atlas) {
        h.Add(static_cast<const void*>(c.atlas));
        h.Add(c.atlas->texturePath);
        // The address alone would miss pixels edited in place; the version tells them apart.
        if (c.atlas->texture) h.Add(static_cast<const void*>(c.atlas->texture.get())), h.Add(c.atlas->texture->version);
    }
    h.Add(c.sx), h.Add(c.sy), h.Add(c.sw), h.Add(c.sh);
    h.Add(c.borderLeft), h.Add(c.borderBottom), h.Add(c.borderRight), h.Add(c.borderTop);
    h.Add(c.pixelScale), h.Add(c.fillAmount);
    // One number for three settings: direction 1, inverted and additive gives 4 + 2 + 1 = 7.
    h.Add(static_cast<int>(c.fillDirection) * 4 + (c.fillInvert ? 2 : 0) + (c.additive ? 1 : 0));
    if (c.texture) {
        h.Add(static_cast<const void*>(c.texture.get()));
        h.Add(c.texture->version);
        h.Add(c.texture->path);
    }
    if (c.lines) {
        h.Add(c.fontSize);
        h.Add(c.bold ? 1 : 0);
        for (const TextLine& line : *c.lines) {
            h.Add(line.text);
            h.Add(line.x), h.Add(line.y);
        }
    }
    return h.h;
}

// Brings the picture up to date with the list and records which areas were painted. Without
// caching it runs all commands. With caching it skips a list it already painted, otherwise marks
// the tiles, collects the changed ones into rectangles and repaints those, or everything when too
// much changed.
void SdlPainter::Paint(const DrawList& list) {
    ++frame_;
    const int width = this->width(), height = this->height();
    const std::int64_t all = static_cast<std::int64_t>(width) * height;
    dirty_.clear();
    paintedWhole_ = false;
    if (!caching_) {
        PaintCommands(list, nullptr);
        paintedPixels_ = all;
        paintedWhole_ = true;
        Finish();
        return;
    }
    // A list painted before (the toolkit hands the same list on while nothing changes): the picture
    // is already there.
    paintedPixels_ = 0;
    // Revision 0 is never taken as known. Returning here leaves the list of painted areas empty,
    // so a caller that uploads those areas has nothing to upload.
    if (list.revision != 0 && list.revision == paintedRevision_ && width == paintedW_ && height == paintedH_)
        return;
    // Each tile of the screen keeps a mark of what covers it, in order: the tiles whose mark changed
    // are painted again, and only they.
    const SDL_Rect screen{0, 0, width, height};
    // Rounded up so that the rest at the edge gets a tile: a width of 100 needs (100 + 31) / 32 =
    // 4 columns.
    const int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
    Hasher seed;
    seed.Add(list.background), seed.Add(list.width), seed.Add(list.height);
    // Each tile starts from the background and list size, so a change of either marks the entire
    // screen as changed.
    nextTiles_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), seed.h);
    bounds_.resize(list.commands.size());
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        SDL_Rect& b = bounds_[i];
        if (!BoundsOf(c, screen, b)) {
            // A width of 0 tells PaintCommands to pass over this command when it paints a region.
            b = {0, 0, 0, 0};
            continue;
        }
        const std::uint64_t mark = HashOf(c);
        const int tx0 = b.x / kTile, ty0 = b.y / kTile;
        // The last covered pixel counts, not the one after it: x 0 with width 32 stays in tile 0,
        // while x 30 with width 4 reaches pixel 33 and so tile 1.
        const int tx1 = (b.x + b.w - 1) / kTile, ty1 = (b.y + b.h - 1) / kTile;
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                std::uint64_t& tile = nextTiles_[static_cast<std::size_t>(ty * columns + tx)];
                // Continues from the tile's mark so far, which makes the mark depend on all
                // commands over the tile and on their order.
                Hasher m{tile};
                m.Add(mark);
                tile = m.h;
            }
    }
    // True for the first painting and after a change of size, when the old tiles cannot be
    // compared.
    const bool whole = width != paintedW_ || height != paintedH_ || tiles_.size() != nextTiles_.size();
    std::size_t dirtyTiles = 0;
    if (!whole) {
        // Runs of changed tiles along each row, joined with the run of the same span just above.
        for (int ty = 0; ty < rows; ++ty) {
            for (int tx = 0; tx < columns;) {
                const auto at = [&](int x) { return static_cast<std::size_t>(ty * columns + x); };
                if (tiles_[at(tx)] == nextTiles_[at(tx)]) {
                    ++tx;
                    continue;
                }
                int end = tx;
                while (end < columns && tiles_[at(end)] != nextTiles_[at(end)]) ++end;
                dirtyTiles += static_cast<std::size_t>(end - tx);
                SDL_Rect run{tx * kTile, ty * kTile, (end - tx) * kTile, kTile};
                bool joined = false;
                // Joining saves passes over the command list, one for each rectangle. The same
                // three tiles changed in two rows become one rectangle of 96 by 64 pixels.
                for (SDL_Rect& r : dirty_)
                    if (r.x == run.x && r.w == run.w && r.y + r.h == run.y) {
                        r.h += kTile;
                        joined = true;
                        break;
                    }
                if (!joined) dirty_.push_back(run);
                tx = end;
            }
        }
    }
    // Above half of the tiles one full painting replaces the separate regions: of 100 tiles, 51
    // changed ones repaint everything, 50 do not.
    if (whole || dirtyTiles * 2 > nextTiles_.size()) {
        PaintCommands(list, nullptr);
        paintedPixels_ = all;
        paintedWhole_ = true;
        dirty_.clear();
    } else {
        for (SDL_Rect& r : dirty_) {
            // Tiles at the right and bottom edge can reach past the picture: at width 100 the last
            // column runs from 96 to 128 and is cut to 4 pixels. The cut rectangle is written
            // back, so the recorded areas stay inside the picture.
            SDL_Rect region = Intersect(r, screen);
            r = region;
            if (region.w <= 0 || region.h <= 0) continue;
            PaintCommands(list, &region);
            paintedPixels_ += static_cast<std::int64_t>(region.w) * region.h;
        }
    }
    // The new marks become the ones to compare with next time, and the old storage is filled again
    // by the next painting.
    tiles_.swap(nextTiles_);
    paintedW_ = width;
    paintedH_ = height;
    paintedRevision_ = list.revision;
    Finish();
}

// Ends a painting: takes the clip off and trims the caches once no command needs their textures.
// An unchanged list returns before this point.
void SdlPainter::Finish() {
    SetClip(nullptr);
    TrimTextCache();
    TrimPrescaled();
}

// Runs the commands in list order, over the full picture or, with a region, only those that reach
// into it. The bounds must have been computed for this same list, as they are looked up by index.
// Unchanged commands in the region run as well, because blending needs everything beneath drawn
// again.
void SdlPainter::PaintCommands(const DrawList& list, const SDL_Rect* region) {
    const bool limited = region != nullptr;
    // The region is cleared to the background; a clear command clears it again to its colour.
    auto clear = [&](Color color) {
        // Blending is off so that the colour replaces the old pixels instead of mixing with the
        // last painting. It is switched on again below for the commands that follow.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), 255);
        if (limited) {
            SetClip(region);
            SDL_RenderFillRect(renderer_, region);
        } else {
            SetClip(nullptr);
            SDL_RenderClear(renderer_);
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        if (ownBlending_) SDL_RenderFlush(renderer_);
    };
    clear(list.background);
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        if (limited) {
            const SDL_Rect& b = bounds_[i];
            if (b.w <= 0) continue;
            const SDL_Rect overlap = Intersect(b, *region);
            if (overlap.w <= 0 || overlap.h <= 0) continue;
        }
        if (c.kind == DrawCommand::Kind::Clear) {
            clear(c.color);
            continue;
        }
        if (c.clipW >= 0) {
            SDL_Rect clip = ToRect(c.clipX, c.clipY, c.clipW, c.clipH);
            if (limited) clip = Intersect(clip, *region);
            if (clip.w <= 0 || clip.h <= 0) continue;
            SetClip(&clip);
        } else {
            // A command without a clip is still held to the region: outside it, a translucent
            // picture would be blended a second time over pixels that are kept. A null region
            // removes the clip.
            SetClip(region);
        }
        PaintCommand(c);
    }
}

// Draws one command under the clip set by the caller.
void SdlPainter::PaintCommand(const DrawCommand& c) {
    Uint8 r = Byte(c.color.r), g = Byte(c.color.g), b = Byte(c.color.b), a = Byte(c.color.a);
    SDL_FRect dst{c.x, c.y, c.w, c.h};
    switch (c.kind) {
        case DrawCommand::Kind::Rect: {
            // The alpha takes effect because the clearing step, which comes first in each
            // painting, leaves the renderer's blend mode on.
            SDL_SetRenderDrawColor(renderer_, r, g, b, a);
            if (c.spriteType == DrawCommand::SpriteType::Filled) {
                float f = std::clamp(c.fillAmount, 0.0f, 1.0f);
                if (c.fillDirection == 0) {
                    // With width 200 and a fill of 0.25, 50 pixels are drawn from the left edge,
                    // or from x + 150 when inverted.
                    dst.w = c.w * f;
                    if (c.fillInvert) dst.x = c.x + c.w - dst.w;
                } else {
                    dst.h = c.h * f;
                    // Screen y grows downward, so the bar stands on the lower edge unless
                    // inverted. Every direction other than 0 is treated as vertical.
                    dst.y = c.fillInvert ? c.y : c.y + c.h - dst.h;
                }
            }
            SDL_RenderFillRectF(renderer_, &dst);
            if (ownBlending_) SDL_RenderFlush(renderer_);
            break;
        }
        case DrawCommand::Kind::Sprite:
        case DrawCommand::Kind::Texture: {
            SDL_Texture* t = PictureOf(c);
            if (!t) break;
            // One texture serves an atlas and its additive copies: the mode is set per drawing.
            const Look look{r, g, b, a, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND};
            SDL_Rect src{c.sx, c.sy, c.sw, c.sh};
            // Cuts the picture into nine parts: corners keep their scaled size, edges stretch
            // along one axis and the middle along both. With borders of 16, a scale of 2 and a
            // width of 200, the corners are 32 wide and the middle 136. Without borders the
            // picture is drawn in one piece below.
            if (c.spriteType == DrawCommand::SpriteType::Sliced &&
                (c.borderLeft || c.borderRight || c.borderTop || c.borderBottom)) {
                float s = c.pixelScale;
                // Each border gets at most half the size, so opposite ones meet but do not cross:
                // at width 50, a border of 32 shrinks to 25.
                float l = std::min(static_cast<float>(c.borderLeft) * s, c.w * 0.5f);
                float rr = std::min(static_cast<float>(c.borderRight) * s, c.w * 0.5f);
                float tt = std::min(static_cast<float>(c.borderTop) * s, c.h * 0.5f);
                float bb = std::min(static_cast<float>(c.borderBottom) * s, c.h * 0.5f);
                int sx[4] = {c.sx, c.sx + c.borderLeft, c.sx + c.sw - c.borderRight, c.sx + c.sw};
                int sy[4] = {c.sy, c.sy + c.borderTop, c.sy + c.sh - c.borderBottom, c.sy + c.sh};
                // The parts meet on whole pixels: each part placed between pixels on its own
                // is cut short, and what lies below shows through the seams.
                float dx[4] = {std::round(c.x), std::round(c.x + l), std::round(c.x + c.w - rr),
                               std::round(c.x + c.w)};
                float dy[4] = {std::round(c.y), std::round(c.y + tt), std::round(c.y + c.h - bb),
                               std::round(c.y + c.h)};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) {
                        SDL_Rect ps{sx[j], sy[i], sx[j + 1] - sx[j], sy[i + 1] - sy[i]};
                        SDL_FRect pd{dx[j], dy[i], dx[j + 1] - dx[j], dy[i + 1] - dy[i]};
                        Blit(t, ps, pd, 0, look);
                    }
                break;
            }
            if (c.spriteType == DrawCommand::SpriteType::Filled) {
                float f = std::clamp(c.fillAmount, 0.0f, 1.0f);
                if (c.fillDirection == 0) {
                    // The source is cut in the same proportion as the destination, so the picture
                    // is uncovered rather than squeezed. Of 64 columns, a fill of 0.3 takes 19.
                    int sw = static_cast<int>(std::lround(static_cast<float>(c.sw) * f));
                    dst.w = c.w * f;
                    if (c.fillInvert) {
                        // Inverted, the right part of the source goes to the right part of the
                        // destination.
                        src.x = c.sx + c.sw - sw;
                        dst.x = c.x + c.w - dst.w;
                    }
                    src.w = sw;
                } else {
                    // Vertical fill from the bottom (radial kinds are drawn this way too).
                    int sh = static_cast<int>(std::lround(static_cast<float>(c.sh) * f));
                    dst.h = c.h * f;
                    if (c.fillInvert) {
                        src.h = sh;
                    } else {
                        // Keeps the lowest rows of the source: of 64 rows, a fill of 0.25 takes
                        // 16, beginning 48 rows down.
                        src.y = c.sy + c.sh - sh;
                        src.h = sh;
                        dst.y = c.y + c.h - dst.h;
                    }
                }
            }
            Blit(t, src, dst, c.rotation, look);
            break;
        }
        case DrawCommand::Kind::Text: {
            if (!c.lines) break;
            int px = std::max(1, static_cast<int>(std::lround(c.fontSize)));
            for (const TextLine& line : *c.lines) {
                int w = 0, h = 0;
                SDL_Texture* t = TextOf(line.text, px, c.bold, w, h);
                if (!t) continue;
                // Tints the white letters for the renderer; Copy takes the same colour from the
                // look it is given.
                SDL_SetTextureColorMod(t, r, g, b);
                SDL_SetTextureAlphaMod(t, a);
                SDL_Rect src{0, 0, w, h};
                // Whole pixels: a glyph picture placed between pixels is resampled, and its
                // letters come out uneven.
                SDL_Rect d{static_cast<int>(std::lround(c.x + line.x * c.pixelScale)),
                           static_cast<int>(std::lround(c.y + line.y * c.pixelScale)), w, h};
                if (Copy(t, src, d, Look{r, g, b, a, SDL_BLENDMODE_BLEND})) continue;
                SDL_RenderCopy(renderer_, t, &src, &d);
                if (ownBlending_) SDL_RenderFlush(renderer_);
            }
            break;
        }
        default:
            break;
    }
}

// Reads one pixel back from the renderer. The format names the order of bytes in memory, so
// copying four bytes gives red, green, blue and alpha on any machine.
bool SdlPainter::ReadPixel(int x, int y, std::uint8_t rgba[4]) {
    SDL_Rect one{x, y, 1, 1};
    Uint32 pixel = 0;
    if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4) != 0) return false;
    std::memcpy(rgba, &pixel, 4);
    return true;
}

// Fills the vector with the picture row by row without gaps, four bytes a pixel: 100 by 50 gives
// 20000 bytes. The vector is resized even when the reading then fails.
bool SdlPainter::ReadPixels(std::vector<std::uint8_t>& rgba) {
    const int w = width(), h = height();
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
}

// Reads the picture into a temporary surface and writes it out with its alpha. The file is written
// only if the reading succeeded, and the surface is freed either way.
bool SdlPainter::SavePng(const std::string& path) {
    int w = width(), h = height();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) return false;
    bool ok =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0 &&
        IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) Debug::LogError("Cannot write the screenshot '" + path + "': " + SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

bool SdlPainter::SaveJpeg(const std::string& path, int quality) {
    int w = width(), h = height();
    // Three bytes a pixel, as JPEG stores no alpha.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!shot) return false;
    bool ok =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) == 0 &&
        IMG_SaveJPG(shot, path.c_str(), std::clamp(quality, 1, 100)) == 0;
    if (!ok) Debug::LogError("Cannot write the picture '" + path + "': " + SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

// Starts the libraries on the first call and remembers the outcome. A failure is final: later
// calls return false without trying again.
bool InitSdlLibraries() {
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
    // Starts SDL without any subsystem; code that needs one, such as the sound backend, starts it
    // itself.
    if (SDL_Init(0) != 0) {
        Debug::LogError(std::string("SDL cannot start: ") + SDL_GetError());
        return false;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
        Debug::LogError(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return false;
    }
    ok = true;
    return ok;
}

// One cache for all software painters, created at the first call, so a font is opened once per
// size and weight however many painters exist.
std::shared_ptr<FontCache> SharedFonts() {
    static std::shared_ptr<FontCache> fonts = std::make_shared<FontCache>();
    return fonts;
}

std::unique_ptr<Painter> Painter::CreateOffscreen(int width, int height) {
    return CreateSoftwarePainter(width, height);
}

// Makes a painter that draws into its own surface in memory, or returns null after logging the
// reason. Sizes below 1 are raised to 1, so the picture is never empty.
std::unique_ptr<SdlPainter> CreateSoftwarePainter(int width, int height) {
    if (!InitSdlLibraries()) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                          SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Debug::LogError(std::string("Cannot make an offscreen picture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Debug::LogError(std::string("Cannot make a software renderer: ") + SDL_GetError());
        // Nobody else owns the surface yet, so it is freed by hand here.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto painter = std::make_unique<SdlPainter>(renderer, surface, SharedFonts());
    // From here on the painter's destructor frees the renderer and the surface.
    painter->SetOwnsRenderer(true);
    // The picture stays in the surface between paintings, so only what changed is painted again.
    painter->SetCaching(true);
    return painter;
}

}  // namespace engine
