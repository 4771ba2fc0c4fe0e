#include "engine/storage/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/Debug.h"

namespace engine {
namespace {

std::mutex foldersMutex;
FileSystem::Path persistentOverride;
FileSystem::Path shippedOverride;

std::atomic<bool> freeSpaceOverridden{false};
std::atomic<std::int64_t> freeSpaceOverride{0};

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void SyncFolder(const FileSystem::Path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteFileReplacing(const FileSystem::Path& path, std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    std::string temp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    auto fail = [&](const std::string& what, int error) {
        Debug::LogError("FileSystem: cannot write " + path.string() + ": " + what + ": " + ErrnoText(error));
        return false;
    };

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + temp, errno);
    int error = 0;
    bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail("writing failed", error);
    }
    SyncFolder(path.parent_path());
    return true;
}

// The whole file, refused (logged) when it holds more than maxBytes: a huge or endless file must not
// take the memory of the game.
template <class Container>
std::optional<Container> ReadFile(const FileSystem::Path& path, std::uint64_t maxBytes) {
    auto fail = [&](int error) -> std::optional<Container> {
        Debug::LogError("FileSystem: cannot read " + path.string() + ": " + ErrnoText(error));
        return std::nullopt;
    };
    auto tooLarge = [&]() -> std::optional<Container> {
        Debug::LogError("FileSystem: " + path.string() + " is larger than " + std::to_string(maxBytes) +
                        " bytes; not read");
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(error);
    }
    if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    Container bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (count == 0) break;
        // A file that grows while it is read (or one the size does not tell, like a pipe).
        if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
            ::close(fd);
            return tooLarge();
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(fd);
    return bytes;
}

// The background writer: one thread, one queue, so two writes of the same file land in order.
class Writer {
public:
    struct Job {
        FileSystem::Path path;
        FileSystem::Bytes bytes;
        std::function<void(bool)> onDone;
        FileSystem::MainPoster post;
    };

    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Push(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    void Wait() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

private:
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                busy_ = true;
            }
            bool ok = WriteFileReplacing(job.path, job.bytes);
            bool stopping;
            {
                std::lock_guard lock(mutex_);
                stopping = stopping_;
            }
            // At process exit the main loop is gone: the pending writes still finish, but nobody
            // is told.
            if (!stopping && job.onDone) {
                try {
                    job.post([onDone = std::move(job.onDone), ok] { onDone(ok); });
                } catch (const std::exception& e) {
                    Debug::LogError(
                        std::string("FileSystem: handing a write result to the main loop failed: ") +
                        e.what());
                }
            }
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
                if (jobs_.empty()) idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

}  // namespace

FileSystem::Path FileSystem::PersistentDataPath() {
    {
        std::lock_guard lock(foldersMutex);
        if (!persistentOverride.empty()) return persistentOverride;
    }
    if (const char* dir = NonEmptyEnv("BINGO_DATA_DIR")) return dir;
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) return Path(xdg) / "bingo";
    if (const char* home = NonEmptyEnv("HOME")) return Path(home) / ".local" / "share" / "bingo";
    return "data";
}

void FileSystem::SetPersistentDataPath(Path folder) {
    std::lock_guard lock(foldersMutex);
    persistentOverride = std::move(folder);
}

FileSystem::Path FileSystem::ShippedDataPath() {
    {
        std::lock_guard lock(foldersMutex);
        if (!shippedOverride.empty()) return shippedOverride;
    }
    if (const char* dir = NonEmptyEnv("BINGO_SHIPPED_DIR")) return dir;
    return Path(BINGO_SHIPPED_DIR);
}

void FileSystem::SetShippedDataPath(Path folder) {
    std::lock_guard lock(foldersMutex);
    shippedOverride = std::move(folder);
}

bool FileSystem::Exists(const Path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool FileSystem::FileExists(const Path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool FileSystem::DirectoryExists(const Path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool FileSystem::Delete(const Path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) {
        Debug::LogError("FileSystem: cannot delete " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool FileSystem::CreateDirectory(const Path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec)) {
        Debug::LogError("FileSystem: cannot create the folder " + path.string() + ": " +
                        (ec ? ec.message() : std::string("a file is in the way")));
        return false;
    }
    return true;
}

bool FileSystem::DeleteRecursive(const Path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) {
        Debug::LogError("FileSystem: cannot delete " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

std::optional<std::string> FileSystem::ReadAllText(const Path& path, std::uint64_t maxBytes) {
    return ReadFile<std::string>(path, maxBytes);
}

std::optional<FileSystem::Bytes> FileSystem::ReadAllBytes(const Path& path, std::uint64_t maxBytes) {
    return ReadFile<Bytes>(path, maxBytes);
}

bool FileSystem::WriteAllText(const Path& path, std::string_view text) {
    return WriteFileReplacing(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool FileSystem::WriteAllBytes(const Path& path, std::span<const std::uint8_t> bytes) {
    return WriteFileReplacing(path, bytes);
}

void FileSystem::WriteAllBytesAsync(Path path, Bytes bytes, std::function<void(bool)> onDone,
                                    MainPoster postToMain) {
    if (!postToMain) {
        bool ok = WriteFileReplacing(path, bytes);
        if (onDone) onDone(ok);
        return;
    }
    TheWriter().Push({std::move(path), std::move(bytes), std::move(onDone), std::move(postToMain)});
}

void FileSystem::WaitForPendingWrites() {
    TheWriter().Wait();
}

std::optional<std::int64_t> FileSystem::FreeSpaceMB(const Path& path) {
    if (freeSpaceOverridden.load()) return freeSpaceOverride.load();
    std::error_code ec;
    Path probe = path.empty() ? Path(".") : path;
    while (!std::filesystem::exists(probe, ec) && probe.has_parent_path() && probe.parent_path() != probe)
        probe = probe.parent_path();
    if (!std::filesystem::exists(probe, ec)) probe = ".";
    auto info = std::filesystem::space(probe, ec);
    if (ec) {
        Debug::LogError("FileSystem: cannot read the free space of " + path.string() + ": " + ec.message());
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.available / (1024 * 1024));
}

void FileSystem::SetFreeSpaceOverrideMB(std::optional<std::int64_t> megabytes) {
    freeSpaceOverride.store(megabytes.value_or(0));
    freeSpaceOverridden.store(megabytes.has_value());
}

bool FileSystem::IsSinglePathSegment(std::string_view text) {
    if (text.empty() || text == "." || text == ".." || text.size() > 255) return false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // ':' would name a drive or a stream on Windows; control characters are never wanted.
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

std::optional<std::string> FileSystem::SafeFileName(std::string_view text) {
    if (IsSinglePathSegment(text)) return std::string(text);
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xf];
        } else {
            shown += c;
        }
    }
    Debug::LogError("FileSystem: \"" + shown + "\" is not a plain file name; refused");
    return std::nullopt;
}

std::optional<FileSystem::Path> FileSystem::JoinInside(const Path& folder, std::string_view name) {
    auto safe = SafeFileName(name);
    if (!safe) return std::nullopt;
    return folder / *safe;
}

}  // namespace engine
