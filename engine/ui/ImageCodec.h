#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/Texture.h"

namespace engine {

// Pictures to and from their file forms (PNG, JPEG). Safe on any thread.
class ImageCodec {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Pictures larger than this on either side are refused before they are unpacked.
    static constexpr int MaxSide = 8192;

    // A PNG or JPEG held in memory as an RGBA texture; null with the reason in error.
    static std::shared_ptr<Texture2D> Decode(const Bytes& bytes, std::string* error = nullptr);
    // The picture's size from its header; false when it is neither a PNG nor a JPEG.
    static bool ReadSize(const Bytes& bytes, int& width, int& height);

    // Nullopt when the texture has no pixels of its own or cannot be encoded.
    static std::optional<Bytes> EncodeToPNG(const Texture2D& texture);
    static std::optional<Bytes> EncodeToJPG(const Texture2D& texture, int quality = 90);
};

}  // namespace engine
