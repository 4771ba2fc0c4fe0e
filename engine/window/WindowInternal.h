#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/Texture.h"
#include "engine/window/Blend.h"
#include "engine/window/Window.h"

namespace engine {

struct DrawCommand;

// Fonts by pixel size, opened on first use.
class FontCache {
public:
    ~FontCache();
    TTF_Font* Get(int size, bool bold);

private:
    std::map<int, TTF_Font*> fonts_;
    bool warned_ = false;
};

class SdlPainter : public Painter {
public:
    SdlPainter(SDL_Renderer* renderer, SDL_Surface* surface, std::shared_ptr<FontCache> fonts);
    ~SdlPainter() override;
    void SetOwnsRenderer(bool owns) { ownsRenderer_ = owns; }
    void Paint(const DrawList& list) override;
    bool SavePng(const std::string& path) override;
    bool SaveJpeg(const std::string& path, int quality) override;
    bool ReadPixel(int x, int y, std::uint8_t rgba[4]) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba) override;
    int width() const override;
    int height() const override;
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Surface* surface() const { return surface_; }
    void SetCaching(bool on) override;
    bool caching() const override { return caching_; }
    std::int64_t paintedPixels() const override { return paintedPixels_; }
    // Pictures put down by the painter's own blending (on a surface of its own, the software
    // renderer's); off, by SDL's blits. Both paint the same picture.
    void SetOwnBlending(bool on) { ownBlending_ = on && software_ && surface_; }
    bool ownBlending() const { return ownBlending_; }
    // What the last painting painted again: the whole screen, or these rectangles of it (none when
    // nothing changed).
    bool paintedWhole() const { return paintedWhole_; }
    const std::vector<SDL_Rect>& paintedRects() const { return dirty_; }

private:
    struct Look {
        Uint8 r, g, b, a;
        SDL_BlendMode mode;
    };
    void PaintCommands(const DrawList& list, const SDL_Rect* region);
    void PaintCommand(const DrawCommand& command);
    void Finish();
    void Blit(SDL_Texture* texture, SDL_Rect src, const SDL_FRect& dst, float rotation, const Look& look);
    bool Copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst, const Look& look);
    void SetClip(const SDL_Rect* clip);
    SDL_Texture* Upload(SDL_Surface* surface);
    SDL_Texture* PictureOf(const DrawCommand& command);
    bool BoundsOf(const DrawCommand& command, const SDL_Rect& screen, SDL_Rect& out);
    std::uint64_t HashOf(const DrawCommand& command) const;
    SDL_Texture* Prescaled(SDL_Texture* source, const SDL_Rect& src, int w, int h);
    void DropPrescaled(SDL_Texture* source);
    void TrimPrescaled();

    SDL_Texture* LoadFile(const std::string& resourcePath);
    SDL_Texture* TextureOf(const Texture2D& texture);
    SDL_Texture* TextOf(const std::string& text, int size, bool bold, int& w, int& h);
    void TrimTextCache();

    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    bool ownsRenderer_ = false;
    std::shared_ptr<FontCache> fonts_;
    std::unordered_map<std::string, SDL_Texture*> atlasTextures_;
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
    };
    std::unordered_map<const Texture2D*, Uploaded> textures_;
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, CachedText> texts_;
    std::uint64_t frame_ = 0;
    bool software_ = false;
    bool ownBlending_ = false;
    SDL_Rect clip_{0, 0, 0, 0};
    // Repainting only what changed: each tile's mark of the last painting, the next one's, the
    // commands' bounds and the changed rectangles (reused every painting).
    bool caching_ = false;
    std::vector<std::uint64_t> tiles_, nextTiles_;
    std::vector<SDL_Rect> bounds_;
    std::vector<SDL_Rect> dirty_;
    int paintedW_ = -1, paintedH_ = -1;
    std::uint64_t paintedRevision_ = 0;
    std::int64_t paintedPixels_ = 0;
    bool paintedWhole_ = false;
    // Stretched copies of pictures (software renderer), by source picture, part and size.
    struct PrescaleKey {
        SDL_Texture* source;
        int sx, sy, sw, sh, w, h;
        bool operator==(const PrescaleKey&) const = default;
    };
    struct PrescaleKeyHash {
        std::size_t operator()(const PrescaleKey& k) const {
            std::size_t h = std::hash<const void*>()(k.source);
            for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = h * 1000003u ^ std::hash<int>()(v);
            return h;
        }
    };
    struct Prescale {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
        std::int64_t pixels = 0;
    };
    std::unordered_map<PrescaleKey, Prescale, PrescaleKeyHash> prescaled_;
    std::int64_t prescaledPixels_ = 0;
};

// A software painter on a surface of its own (RGBA32), caching.
std::unique_ptr<SdlPainter> CreateSoftwarePainter(int width, int height);

// Paints into a picture of its own (a software painter, so that only what changed is painted again,
// however the target treats its back buffer) and shows it through a renderer: the parts painted
// again are uploaded to a texture of the target's, which is copied whole to its output and presented.
class BufferedPainter : public Painter {
public:
    BufferedPainter(SDL_Renderer* target, bool ownsTarget);
    ~BufferedPainter() override;
    BufferedPainter(const BufferedPainter&) = delete;
    BufferedPainter& operator=(const BufferedPainter&) = delete;
    void Paint(const DrawList& list) override;
    bool SavePng(const std::string& path) override;
    bool SaveJpeg(const std::string& path, int quality) override;
    bool ReadPixel(int x, int y, std::uint8_t rgba[4]) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba) override;
    // The target's output size (the picture takes it at the next painting).
    int width() const override;
    int height() const override;
    void SetCaching(bool on) override;
    bool caching() const override { return caching_; }
    std::int64_t paintedPixels() const override { return buffer_ ? buffer_->paintedPixels() : 0; }
    SDL_Renderer* target() const { return target_; }
    // The pixels uploaded to the target by the last painting.
    std::int64_t uploadedPixels() const { return uploadedPixels_; }

private:
    bool Fit(int width, int height);

    SDL_Renderer* target_;
    bool ownsTarget_;
    std::unique_ptr<SdlPainter> buffer_;
    SDL_Texture* shown_ = nullptr;
    bool caching_ = true;
    std::int64_t uploadedPixels_ = 0;
};

bool InitSdlLibraries();
std::shared_ptr<FontCache> SharedFonts();
void InstallTtfMetrics(const std::shared_ptr<FontCache>& fonts);

}  // namespace engine
