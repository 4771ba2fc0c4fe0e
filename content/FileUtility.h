#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"

// Files of the content cache. Writes run on the engine's background writer and complete on the
// main loop; a file is replaced as a whole (a crash leaves the old content or the new one).
class FileUtility {
public:
    using Path = std::filesystem::path;
    using Bytes = std::vector<std::uint8_t>;

    // The size of the write buffer the platform's stream uses (kept as the game has it).
    static constexpr int BUFFER_SIZE = 16534;

    static bool Exists(const Path& path);
    // False (logged by the engine) when it cannot be deleted; a missing file counts as deleted.
    static bool Delete(const Path& path);
    // Throws std::invalid_argument naming "path" for an empty path. The operation fails with a text
    // when the file cannot be written.
    static std::shared_ptr<engine::AsyncOperation> WriteAllBytesAsync(const Path& path, Bytes bytes);
    // The text as UTF-8.
    static std::shared_ptr<engine::AsyncOperation> WriteAllTextAsync(const Path& path, std::string_view contents);
};
