/*
 * Turns PNG and JPEG bytes into RGBA textures and back through SDL_image. Decoding first reads the
 * size from the header, so an oversized picture is refused before its pixels are unpacked.
 * Encoding lends the texture's pixels to an SDL surface and saves it into a stream that grows a
 * byte vector. Failures come back as null or an empty optional.
 */
#include "engine/ui/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>

namespace engine {
namespace {

void EnsureImageLibrary() {
    // IMG_Init keeps process-wide flags; the first caller sets them up once.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// Walks the JPEG segments after the two-byte start marker until a frame header gives the size;
// data that ends or breaks off earlier yields false.
bool ReadJpegSize(const ImageCodec::Bytes& b, int& width, int& height) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return false;
        std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        std::size_t length = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
        if (length < 2) return false;
        // C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning).
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) return false;
            // Height comes before width, both high byte first, after the length and one precision
            // byte: 01 E0 gives 480.
            height = (b[i + 5] << 8) | b[i + 6];
            width = (b[i + 7] << 8) | b[i + 8];
            return width > 0 && height > 0;
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        i += 2 + length;
    }
    return false;
}

// An SDL stream that writes into a byte vector.
struct VectorWriter {
    // Borrowed: the vector must outlive the stream, and closing the stream leaves it intact.
    ImageCodec::Bytes* bytes;
    std::size_t position = 0;

    static VectorWriter& Of(SDL_RWops* ops) { return *static_cast<VectorWriter*>(ops->hidden.unknown.data1); }

    static SDL_RWops* Make(ImageCodec::Bytes& out) {
        SDL_RWops* rw = SDL_AllocRW();
        if (!rw) return nullptr;
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = new VectorWriter{&out};
        rw->size = [](SDL_RWops* ops) -> Sint64 { return static_cast<Sint64>(Of(ops).bytes->size()); };
        rw->seek = [](SDL_RWops* ops, Sint64 offset, int whence) -> Sint64 {
            VectorWriter& w = Of(ops);
            Sint64 base = whence == RW_SEEK_SET   ? 0
                          : whence == RW_SEEK_CUR ? static_cast<Sint64>(w.position)
                                                  : static_cast<Sint64>(w.bytes->size());
            // A target past the end is accepted; the vector grows only at the next write.
            Sint64 target = base + offset;
            if (target < 0) return -1;
            w.position = static_cast<std::size_t>(target);
            return target;
        };
        rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
            VectorWriter& w = Of(ops);
            std::size_t n = size * count;
            // Grows only when the write passes the end, so seeking back overwrites in place. With
            // 10 bytes held, writing 4 at position 12 resizes to 16 and leaves bytes 10 and 11
            // zero.
            if (w.bytes->size() < w.position + n) w.bytes->resize(w.position + n);
            if (n) std::memcpy(w.bytes->data() + w.position, data, n);
            w.position += n;
            // SDL expects the number of items written, not bytes.
            return count;
        };
        // Frees both the writer and the stream, so neither may be used after closing.
        rw->close = [](SDL_RWops* ops) -> int {
            delete &Of(ops);
            SDL_FreeRW(ops);
            return 0;
        };
        return rw;
    }
};

// The surface points at the texture's own pixels without copying, so the texture must outlive it.
// Freeing the surface leaves those pixels alone. The cast is needed because SDL takes a non-const
// pointer.
SDL_Surface* SurfaceOf(const Texture2D& texture) {
    if (texture.pixels.empty() || texture.width <= 0 || texture.height <= 0) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(texture.pixels.data()), texture.width,
                                              texture.height, 32, texture.width * 4, SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

bool ImageCodec::ReadSize(const Bytes& bytes, int& width, int& height) {
    return Texture2D::ReadPngSize(bytes, width, height) || ReadJpegSize(bytes, width, height);
}

std::shared_ptr<Texture2D> ImageCodec::Decode(const Bytes& bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Texture2D> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    int width = 0, height = 0;
    if (!ReadSize(bytes, width, height)) return fail("Not a PNG or JPEG picture");
    if (width > MaxSide || height > MaxSide)
        return fail("The picture is " + std::to_string(width) + "x" + std::to_string(height) +
                    ", larger than " + std::to_string(MaxSide) + " on a side");
    EnsureImageLibrary();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    // The 1 hands the stream over: SDL_image closes it even when loading fails.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return fail(std::string("The picture cannot be read: ") + IMG_GetError());
    // Whatever format was loaded, such as palette or RGB, becomes four bytes per pixel in R, G, B,
    // A order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return fail(std::string("The picture cannot be converted: ") + SDL_GetError());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may exceed width * 4, while the texture's rows
    // are packed without padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    auto texture = Texture2D::Create(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}

std::optional<ImageCodec::Bytes> ImageCodec::EncodeToPNG(const Texture2D& texture) {
    SDL_Surface* surface = SurfaceOf(texture);
    if (!surface) return std::nullopt;
    EnsureImageLibrary();
    Bytes out;
    SDL_RWops* rw = VectorWriter::Make(out);
    // The 1 closes the stream and with it deletes the writer; the encoded bytes remain in out. A
    // stream that could not be made counts as a failed save.
    int result = rw ? IMG_SavePNG_RW(surface, rw, 1) : -1;
    SDL_FreeSurface(surface);
    if (result != 0 || out.empty()) return std::nullopt;
    return out;
}

// Follows the same path as the PNG encoder, but JPEG has no alpha channel, so transparency is
// lost.
std::optional<ImageCodec::Bytes> ImageCodec::EncodeToJPG(const Texture2D& texture, int quality) {
    SDL_Surface* surface = SurfaceOf(texture);
    if (!surface) return std::nullopt;
    EnsureImageLibrary();
    Bytes out;
    SDL_RWops* rw = VectorWriter::Make(out);
    int result = rw ? IMG_SaveJPG_RW(surface, rw, 1, quality) : -1;
    SDL_FreeSurface(surface);
    if (result != 0 || out.empty()) return std::nullopt;
    return out;
}

}  // namespace engine
