#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ui/Texture.h"
#include "engine/window/Window.h"

namespace engine {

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
    int width() const override;
    int height() const override;
    SDL_Renderer* renderer() const { return renderer_; }

private:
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
};

bool InitSdlLibraries();
std::shared_ptr<FontCache> SharedFonts();
void InstallTtfMetrics(const std::shared_ptr<FontCache>& fonts);

}  // namespace engine
