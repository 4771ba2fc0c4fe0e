#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Files and the game's data folders. Nothing here throws into game code: every failure is logged
// with engine::Debug::LogError and answered with false or nullopt.
class FileSystem {
public:
    using Path = std::filesystem::path;
    using Bytes = std::vector<std::uint8_t>;
    using MainPoster = std::function<void(std::function<void()>)>;

    // The writable folder of the installation. Default: $BINGO_DATA_DIR, else
    // $XDG_DATA_HOME/bingo, else $HOME/.local/share/bingo, else "./data". Set by the world.
    static Path PersistentDataPath();
    static void SetPersistentDataPath(Path folder);  // empty restores the default
    // The read-only folder shipped with the game (the packed content bundles). Default:
    // $BINGO_SHIPPED_DIR, else the build's StreamingAssets folder.
    static Path ShippedDataPath();
    static void SetShippedDataPath(Path folder);

    // A file or a folder exists at the path.
    static bool Exists(const Path& path);
    static bool FileExists(const Path& path);
    static bool DirectoryExists(const Path& path);
    // Deletes a file (or an empty folder). A missing path counts as deleted.
    static bool Delete(const Path& path);
    // Makes the folder and its parents; an existing folder counts as made.
    static bool CreateDirectory(const Path& path);
    // Deletes a folder and all it holds. A missing path counts as deleted.
    static bool DeleteRecursive(const Path& path);

    // Files are opened only when they are regular files (links followed): a FIFO, a device or a
    // socket in the place of one would block the caller in open() or read(), or never end, so it is
    // refused (logged) and answered like an unreadable file. Reads refuse (with an error in the log)
    // a file larger than maxBytes.
    static constexpr std::uint64_t DefaultMaxReadBytes = 64u * 1024u * 1024u;
    static std::optional<std::string> ReadAllText(const Path& path, std::uint64_t maxBytes = DefaultMaxReadBytes);
    static std::optional<Bytes> ReadAllBytes(const Path& path, std::uint64_t maxBytes = DefaultMaxReadBytes);
    // At most the first `count` bytes (fewer when the file is shorter).
    static std::optional<Bytes> ReadFirstBytes(const Path& path, std::size_t count);
    // Adds the text at the end of the file, made (0600) when missing; the file is kept 0600 like
    // everything the game writes into the data folder.
    static bool AppendText(const Path& path, std::string_view text);
    // For a library that opens a file by its name itself (SQLite, fonts, sounds, file:// requests):
    // false, with the error in the log, when something other than a regular file is at the path;
    // true when a regular file or nothing is there.
    static bool IsRegularFileOrAbsent(const Path& path);
    // Replaces the file as a whole: the data goes to a temporary file beside it, is synced and
    // renamed over the old one, so a crash leaves either the old or the new content.
    static bool WriteAllText(const Path& path, std::string_view text);
    static bool WriteAllBytes(const Path& path, std::span<const std::uint8_t> bytes);

    // Writes on the background writer thread (writes happen one at a time, in the order asked),
    // then hands onDone(success) to postToMain, which queues it on the main loop. Without a
    // poster the write is done at once and onDone is called before this returns.
    static void WriteAllBytesAsync(Path path, Bytes bytes, std::function<void(bool)> onDone,
                                   MainPoster postToMain);
    // Blocks until every asynchronous write asked so far has reached the disk (quit, tests).
    static void WaitForPendingWrites();

    // Free space of the volume holding the path (or its nearest existing parent) in whole MB;
    // nullopt when it cannot be read.
    static std::optional<std::int64_t> FreeSpaceMB(const Path& path);
    // Tests fix the answer of FreeSpaceMB; nullopt reads the disk again.
    static void SetFreeSpaceOverrideMB(std::optional<std::int64_t> megabytes);

    // True when the text names one entry of a folder: not empty, not "." or "..", no "/", "\",
    // ":", NUL or other control characters, at most 255 bytes.
    static bool IsSinglePathSegment(std::string_view text);
    // The text when it is a single path segment; otherwise nullopt and the rejection logged.
    static std::optional<std::string> SafeFileName(std::string_view text);
    // folder / name when the name is a single path segment (so the result stays in the folder).
    static std::optional<Path> JoinInside(const Path& folder, std::string_view name);
};

}  // namespace engine
