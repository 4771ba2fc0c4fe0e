/*
 * Paints draw lists into an off-screen software picture and shows that picture through a streaming
 * texture on the target renderer. Paint brings both to the target's output size, lets the
 * off-screen painter redraw what changed, uploads just those rectangles, then copies the full
 * texture and presents it. Picture and texture must agree in size and content, so Fit makes and
 * drops them together. Screenshots and pixel reads come from the off-screen picture and fail until
 * a painting has created it.
 */
#include <SDL.h>

#include "engine/Debug.h"
#include "engine/window/WindowInternal.h"

namespace engine {

BufferedPainter::BufferedPainter(SDL_Renderer* target, bool ownsTarget) : target_(target), ownsTarget_(ownsTarget) {}

// The texture belongs to the target renderer, so it is destroyed first: destroying a renderer
// frees its textures too.
BufferedPainter::~BufferedPainter() {
    buffer_.reset();
    if (shown_) SDL_DestroyTexture(shown_);
    if (ownsTarget_ && target_) SDL_DestroyRenderer(target_);
}

int BufferedPainter::width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target_, &w, &h);
    return w;
}

int BufferedPainter::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target_, &w, &h);
    return h;
}

bool BufferedPainter::Fit(int width, int height) {
    if (buffer_ && shown_ && buffer_->surface()->w == width && buffer_->surface()->h == height) return true;
    // A new size: a new picture, painted whole (pictures and texts are loaded again for it).
    if (shown_) SDL_DestroyTexture(shown_);
    shown_ = nullptr;
    buffer_ = CreateSoftwarePainter(width, height);
    if (!buffer_) return false;
    // A new software painter starts with caching on, so the setting kept here is handed over again
    // after each change of size.
    buffer_->SetCaching(caching_);
    shown_ = SDL_CreateTexture(target_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!shown_) {
        Debug::LogError(std::string("Cannot show the painting: ") + SDL_GetError());
        buffer_.reset();
        return false;
    }
    SDL_SetTextureBlendMode(shown_, SDL_BLENDMODE_NONE);
    return true;
}

void BufferedPainter::Paint(const DrawList& list) {
    uploadedPixels_ = 0;
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    // Taken before Fit, which makes the sizes equal: a new texture holds nothing yet and needs the
    // full upload.
    const bool fresh = !buffer_ || !shown_ || buffer_->surface()->w != w || buffer_->surface()->h != h;
    if (!Fit(w, h)) return;
    buffer_->Paint(list);
    const SDL_Surface* picture = buffer_->surface();
    const auto* pixels = static_cast<const std::uint8_t*>(picture->pixels);
    auto upload = [&](const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        // Four bytes a pixel: with a pitch of 2560, the rectangle at x 32, y 64 starts at byte 64
        // * 2560 + 32 * 4 = 163968.
        SDL_UpdateTexture(shown_, &r, pixels + static_cast<std::ptrdiff_t>(r.y) * picture->pitch + r.x * 4,
                          picture->pitch);
        uploadedPixels_ += static_cast<std::int64_t>(r.w) * r.h;
    };
    if (fresh || buffer_->paintedWhole())
        upload({0, 0, w, h});
    else
        for (const SDL_Rect& r : buffer_->paintedRects()) upload(r);
    // The target's back buffer may not keep what was presented before: the whole picture every time.
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_RenderCopy(target_, shown_, nullptr, nullptr);
    SDL_RenderPresent(target_);
}

void BufferedPainter::SetCaching(bool on) {
    caching_ = on;
    if (buffer_) buffer_->SetCaching(on);
}

bool BufferedPainter::SavePng(const std::string& path) {
    return buffer_ && buffer_->SavePng(path);
}

bool BufferedPainter::SaveJpeg(const std::string& path, int quality) {
    return buffer_ && buffer_->SaveJpeg(path, quality);
}

bool BufferedPainter::ReadPixel(int x, int y, std::uint8_t rgba[4]) {
    return buffer_ && buffer_->ReadPixel(x, y, rgba);
}

bool BufferedPainter::ReadPixels(std::vector<std::uint8_t>& rgba) {
    return buffer_ && buffer_->ReadPixels(rgba);
}

}  // namespace engine
