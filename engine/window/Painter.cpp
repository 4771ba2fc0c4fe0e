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
    if (!font && bold) font = open(DefaultFontPath(false));
    if (!font && !warned_) {
        warned_ = true;
        Debug::LogError("Cannot open the font '" + path + "': " + TTF_GetError());
    }
    fonts_[key] = font;
    return font;
}

namespace {
class TtfMetrics : public FontMetrics {
public:
    explicit TtfMetrics(std::shared_ptr<FontCache> fonts) : fonts_(std::move(fonts)) {}
    float Width(std::string_view text, int fontSize, bool bold) const override {
        TTF_Font* f = fonts_->Get(fontSize, bold);
        if (!f || text.empty()) return 0;
        int w = 0, h = 0;
        std::string s(text);
        if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return static_cast<float>(w);
    }
    float LineHeight(int fontSize) const override {
        TTF_Font* f = fonts_->Get(fontSize, false);
        return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(fontSize);
    }

private:
    std::shared_ptr<FontCache> fonts_;
};

SDL_Rect ToRect(float x, float y, float w, float h) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    int x1 = static_cast<int>(std::ceil(x + w)), y1 = static_cast<int>(std::ceil(y + h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

void InstallTtfMetrics(const std::shared_ptr<FontCache>& fonts) {
    FontMetrics::Set(std::make_shared<TtfMetrics>(fonts));
}

// ----- painter -----

SdlPainter::SdlPainter(SDL_Renderer* renderer, SDL_Surface* surface, std::shared_ptr<FontCache> fonts)
    : renderer_(renderer), surface_(surface), fonts_(std::move(fonts)) {}

SdlPainter::~SdlPainter() {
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

SDL_Texture* SdlPainter::LoadFile(const std::string& resourcePath) {
    auto it = atlasTextures_.find(resourcePath);
    if (it != atlasTextures_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (auto file = TextResources::Locate(resourcePath)) {
        // Read through the file operations, which refuse what is not a regular file.
        auto bytes = FileSystem::ReadAllBytes(*file);
        SDL_RWops* rw = bytes ? SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())) : nullptr;
        if (SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr) {
            t = SDL_CreateTextureFromSurface(renderer_, s);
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

SDL_Texture* SdlPainter::TextureOf(const Texture2D& tex) {
    if (tex.pixels.empty()) return tex.path.empty() ? nullptr : LoadFile(tex.path);
    auto& slot = textures_[&tex];
    if (slot.texture && slot.version == tex.version) return slot.texture;
    if (slot.texture) SDL_DestroyTexture(slot.texture);
    slot.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex.width, tex.height);
    if (slot.texture) {
        SDL_UpdateTexture(slot.texture, nullptr, tex.pixels.data(), tex.width * 4);
        SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
    }
    slot.version = tex.version;
    return slot.texture;
}

SDL_Texture* SdlPainter::TextOf(const std::string& text, int size, bool bold, int& w, int& h) {
    std::string key = text;
    key += '\x1f';
    key += std::to_string(size * 2 + (bold ? 1 : 0));
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        w = it->second.w;
        h = it->second.h;
        return it->second.texture;
    }
    TTF_Font* font = fonts_->Get(size, bold);
    CachedText entry;
    entry.lastUsed = frame_;
    if (font && !text.empty()) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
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
void Copy(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& dst, float rotation) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    if (rotation != 0)
        SDL_RenderCopyExF(r, t, &src, &dst, rotation, nullptr, SDL_FLIP_NONE);
    else
        SDL_RenderCopyF(r, t, &src, &dst);
}
}  // namespace

void SdlPainter::Paint(const DrawList& list) {
    ++frame_;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Byte(list.background.r), Byte(list.background.g),
                           Byte(list.background.b), 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const DrawCommand& c : list.commands) {
        if (c.kind == DrawCommand::Kind::Clear) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, Byte(c.color.r), Byte(c.color.g), Byte(c.color.b), 255);
            SDL_RenderClear(renderer_);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            continue;
        }
        if (c.clipW >= 0) {
            SDL_Rect clip = ToRect(c.clipX, c.clipY, c.clipW, c.clipH);
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
        } else {
            SDL_RenderSetClipRect(renderer_, nullptr);
        }
        Uint8 r = Byte(c.color.r), g = Byte(c.color.g), b = Byte(c.color.b), a = Byte(c.color.a);
        SDL_FRect dst{c.x, c.y, c.w, c.h};
        switch (c.kind) {
            case DrawCommand::Kind::Rect: {
                SDL_SetRenderDrawColor(renderer_, r, g, b, a);
                if (c.spriteType == DrawCommand::SpriteType::Filled) {
                    float f = std::clamp(c.fillAmount, 0.0f, 1.0f);
                    if (c.fillDirection == 0) {
                        dst.w = c.w * f;
                        if (c.fillInvert) dst.x = c.x + c.w - dst.w;
                    } else {
                        dst.h = c.h * f;
                        dst.y = c.fillInvert ? c.y : c.y + c.h - dst.h;
                    }
                }
                SDL_RenderFillRectF(renderer_, &dst);
                break;
            }
            case DrawCommand::Kind::Sprite:
            case DrawCommand::Kind::Texture: {
                SDL_Texture* t = nullptr;
                if (c.kind == DrawCommand::Kind::Sprite && c.atlas)
                    t = c.atlas->texture ? TextureOf(*c.atlas->texture) : LoadFile(c.atlas->texturePath);
                else if (c.texture)
                    t = TextureOf(*c.texture);
                if (!t) break;
                SDL_SetTextureColorMod(t, r, g, b);
                SDL_SetTextureAlphaMod(t, a);
                // One texture serves an atlas and its additive copies: the mode is set per drawing.
                SDL_SetTextureBlendMode(t, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
                SDL_Rect src{c.sx, c.sy, c.sw, c.sh};
                if (c.spriteType == DrawCommand::SpriteType::Sliced &&
                    (c.borderLeft || c.borderRight || c.borderTop || c.borderBottom)) {
                    float s = c.pixelScale;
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
                            Copy(renderer_, t, ps, pd, 0);
                        }
                    break;
                }
                if (c.spriteType == DrawCommand::SpriteType::Filled) {
                    float f = std::clamp(c.fillAmount, 0.0f, 1.0f);
                    if (c.fillDirection == 0) {
                        int sw = static_cast<int>(std::lround(static_cast<float>(c.sw) * f));
                        dst.w = c.w * f;
                        if (c.fillInvert) {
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
                            src.y = c.sy + c.sh - sh;
                            src.h = sh;
                            dst.y = c.y + c.h - dst.h;
                        }
                    }
                }
                Copy(renderer_, t, src, dst, c.rotation);
                break;
            }
            case DrawCommand::Kind::Text: {
                if (!c.lines) break;
                int px = std::max(1, static_cast<int>(std::lround(c.fontSize)));
                for (const TextLine& line : *c.lines) {
                    int w = 0, h = 0;
                    SDL_Texture* t = TextOf(line.text, px, c.bold, w, h);
                    if (!t) continue;
                    SDL_SetTextureColorMod(t, r, g, b);
                    SDL_SetTextureAlphaMod(t, a);
                    SDL_Rect src{0, 0, w, h};
                    // Whole pixels: a glyph picture placed between pixels is resampled, and its
                    // letters come out uneven.
                    SDL_Rect d{static_cast<int>(std::lround(c.x + line.x * c.pixelScale)),
                               static_cast<int>(std::lround(c.y + line.y * c.pixelScale)), w, h};
                    SDL_RenderCopy(renderer_, t, &src, &d);
                }
                break;
            }
            default:
                break;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    TrimTextCache();
}

bool SdlPainter::ReadPixel(int x, int y, std::uint8_t rgba[4]) {
    SDL_Rect one{x, y, 1, 1};
    Uint32 pixel = 0;
    if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4) != 0) return false;
    std::memcpy(rgba, &pixel, 4);
    return true;
}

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
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!shot) return false;
    bool ok =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) == 0 &&
        IMG_SaveJPG(shot, path.c_str(), std::clamp(quality, 1, 100)) == 0;
    if (!ok) Debug::LogError("Cannot write the picture '" + path + "': " + SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

bool InitSdlLibraries() {
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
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

std::shared_ptr<FontCache> SharedFonts() {
    static std::shared_ptr<FontCache> fonts = std::make_shared<FontCache>();
    return fonts;
}

std::unique_ptr<Painter> Painter::CreateOffscreen(int width, int height) {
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
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto painter = std::make_unique<SdlPainter>(renderer, surface, SharedFonts());
    painter->SetOwnsRenderer(true);
    return painter;
}

}  // namespace engine
