/*
 * Reads, writes, appends and deletes files, finds the data folders, measures free space and checks
 * file names. Whole-file writes, direct or queued, go through one routine that fills a temporary
 * file and renames it over the target; reads share a size-limited loop that accepts regular files
 * only. Queued writes run on a single worker thread and hand their result to a poster supplied by
 * the caller. Failures to read, write or delete are logged here and returned as false or an empty
 * optional, so callers need only decide what to do next.
 */
#include "engine/storage/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Guards the two folder overrides below. Readers copy the path while holding it, as a setter may
// replace the value at any moment.
std::mutex foldersMutex;
FileSystem::Path persistentOverride;
FileSystem::Path shippedOverride;

std::atomic<bool> freeSpaceOverridden{false};
std::atomic<std::int64_t> freeSpaceOverride{0};

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Treats a variable set to the empty string like an unset one, so the folder lookups move on to
// their next choice. The pointer belongs to the environment; callers copy it into a Path at once.
const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// write() may take only part of the data: if it accepts 60 of 100 bytes, the pointer moves on by
// 60 and the loop offers the other 40. An interrupted call is repeated. `error` is set only when
// the result is false.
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

// Flushing a file does not flush its name in the folder, so a rename needs this to survive a power
// cut. It is best effort: by now the file has been replaced, and a failure here does not change
// the caller's result.
void SyncFolder(const FileSystem::Path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces the file in one step: others opening the path find the old content or the new, not a
// half-written mix. The folder must already exist. The result has owner-only permissions, whatever
// the old file had.
bool WriteFileReplacing(const FileSystem::Path& path, std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    // The temporary file sits beside the target because rename() cannot cross file systems. The
    // process id and the counter keep simultaneous writers, in this process or another, from
    // sharing a name.
    std::string temp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    auto fail = [&](const std::string& what, int error) {
        Debug::LogError("FileSystem: cannot write " + path.string() + ": " + what + ": " + ErrnoText(error));
        return false;
    };

    // O_EXCL makes the call fail rather than write into a file that already has this name.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + temp, errno);
    int error = 0;
    bool ok = WriteAll(fd, bytes.data(), bytes.size(), error);
    // The data must be on the disk before the rename; otherwise a power cut could leave the final
    // name pointing at incomplete content.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // close() can report a delayed write error, so it counts as a failure, but an earlier error is
    // kept as the one to log.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // The target still has its old content on this path; only the temporary file is removed. The
    // error was saved earlier because unlink() may change errno.
    if (!ok) {
        ::unlink(temp.c_str());
        return fail("writing failed", error);
    }
    SyncFolder(path.parent_path());
    return true;
}

// What a path holds when it is not a regular file; null for a regular file.
const char* NotRegular(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// A descriptor of the file when it is a regular file, else -1 with the reason. What is at the path is
// looked at first, so a device is never opened; O_NONBLOCK keeps the open itself from waiting should
// a FIFO have taken the file's place meanwhile (the descriptor is checked again), and is cleared once
// the file is known to be regular.
int OpenRegular(const FileSystem::Path& path, int flags, std::string& reason) {
    struct stat info {};
    // A failed stat() is not final: with O_CREAT the file may be about to be made, and otherwise
    // open() supplies the reason.
    if (::stat(path.c_str(), &info) == 0) {
        if (const char* what = NotRegular(info.st_mode)) {
            reason = std::string("it is ") + what + ", not a regular file";
            return -1;
        }
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        reason = ErrnoText(errno);
        ::close(fd);
        return -1;
    }
    if (const char* what = NotRegular(info.st_mode)) {
        reason = std::string("it is ") + what + ", not a regular file";
        ::close(fd);
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// The whole file (or its first maxBytes when `head`), refused (logged) when it holds more than
// maxBytes: a huge or endless file must not take the memory of the game.
template <class Container>
std::optional<Container> ReadFile(const FileSystem::Path& path, std::uint64_t maxBytes, bool head = false) {
    auto fail = [&](const std::string& reason) -> std::optional<Container> {
        Debug::LogError("FileSystem: cannot read " + path.string() + ": " + reason);
        return std::nullopt;
    };
    auto tooLarge = [&]() -> std::optional<Container> {
        Debug::LogError("FileSystem: " + path.string() + " is larger than " + std::to_string(maxBytes) +
                        " bytes; not read");
        return std::nullopt;
    };
    std::string reason;
    int fd = OpenRegular(path, O_RDONLY, reason);
    if (fd < 0) return fail(reason);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        reason = ErrnoText(errno);
        ::close(fd);
        return fail(reason);
    }
    // Refuses early when the reported size is already too big. A file of exactly maxBytes is
    // accepted. With `head` a larger file is fine, since only its start is read.
    if (!head && info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    Container bytes;
    if (info.st_size > 0) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        // The reservation is capped by the limit, so a huge reported size cannot claim more memory
        // than the caller allows.
        bytes.reserve(static_cast<std::size_t>(std::min(size, maxBytes)));
    }
    char buffer[65536];
    while (!head || bytes.size() < maxBytes) {
        std::size_t wanted = sizeof buffer;
        // Asks for no more than is still missing: with a limit of 100000, a full first read takes
        // 65536 bytes and the next asks for at most 34464. The size check below therefore cannot
        // refuse a `head` read.
        if (head) wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, maxBytes - bytes.size()));
        ssize_t count = ::read(fd, buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            reason = ErrnoText(errno);
            ::close(fd);
            return fail(reason);
        }
        if (count == 0) break;
        // A file that grows while it is read (or one the size does not tell, like those of /proc).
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
    // Owns its path, bytes and callbacks, so the caller may return before the write starts.
    struct Job {
        FileSystem::Path path;
        FileSystem::Bytes bytes;
        std::function<void(bool)> onDone;
        FileSystem::MainPoster post;
    };

    // Queued writes are finished, not dropped: Run() leaves only once the queue is empty, and the
    // join waits for that.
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
            // The thread starts with the first job, so a program that queues nothing has none.
            // Starting it under the lock keeps two callers from both creating one.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // Returns once the queue is empty and the last job has been handed on. Its onDone may still be
    // waiting to run in the main loop.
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
                // Reached with an empty queue only when stopping, because the wait above ends for
                // a job or for the stop flag.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                // Set under the same lock that removes the job; otherwise Wait() could see an
                // empty queue while the last file is still being written.
                busy_ = true;
            }
            // Runs without the lock, so Push() does not wait for the disk.
            bool ok = WriteFileReplacing(job.path, job.bytes);
            bool stopping;
            {
                std::lock_guard lock(mutex_);
                stopping = stopping_;
            }
            // At process exit the main loop is gone: the pending writes still finish, but nobody
            // is told.
            if (!stopping && job.onDone) {
                // An exception leaving the thread function would end the process, so a poster that
                // throws is logged and the worker goes on to the next job.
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

// Built on first use and destroyed at normal process exit, where its destructor completes the
// pending writes.
Writer& TheWriter() {
    static Writer writer;
    return writer;
}

}  // namespace

// The first choice that is set wins: the override, BINGO_DATA_DIR, XDG_DATA_HOME, then HOME. With
// HOME=/home/me alone the result is /home/me/.local/share/bingo; with none of them it is "data",
// relative to the working directory. The folder is not created here.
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

// An empty path removes the override and brings back the environment lookup.
void FileSystem::SetPersistentDataPath(Path folder) {
    std::lock_guard lock(foldersMutex);
    persistentOverride = std::move(folder);
}

FileSystem::Path FileSystem::ShippedDataPath() {
    {
        std::lock_guard lock(foldersMutex);
        if (!shippedOverride.empty()) return shippedOverride;
    }
    // The quoted name is looked up in the environment at run time; the unquoted one below is a
    // symbol compiled in, used as the last resort.
    if (const char* dir = NonEmptyEnv("BINGO_SHIPPED_DIR")) return dir;
    return Path(BINGO_SHIPPED_DIR);
}

void FileSystem::SetShippedDataPath(Path folder) {
    std::lock_guard lock(foldersMutex);
    shippedOverride = std::move(folder);
}

// The error_code overloads here and in the next two checks make a failed lookup answer false
// instead of throwing.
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

// A path that is already missing counts as deleted, since remove() reports no error for it. A
// folder must be empty; DeleteRecursive() takes one with its contents.
bool FileSystem::Delete(const Path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) {
        Debug::LogError("FileSystem: cannot delete " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

// Makes missing parents too, and succeeds when the folder is already there.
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

std::optional<FileSystem::Bytes> FileSystem::ReadFirstBytes(const Path& path, std::size_t count) {
    return ReadFile<Bytes>(path, count, true);
}

// Unlike the whole-file writes, this adds to the file in place and does not flush it to the disk.
// If it fails midway, the bytes already written stay.
bool FileSystem::AppendText(const Path& path, std::string_view text) {
    std::string reason;
    int fd = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, reason);
    if (fd < 0) {
        Debug::LogError("FileSystem: cannot append to " + path.string() + ": " + reason);
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // The mode given at creation does not affect a file that already existed, so the permissions
    // are set on the open descriptor before text is added.
    int error = 0;
    bool ok = WriteAll(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) Debug::LogError("FileSystem: cannot append to " + path.string() + ": " + ErrnoText(error));
    return ok;
}

bool FileSystem::IsRegularFileOrAbsent(const Path& path) {
    struct stat info {};
    // Whatever makes stat() fail, not just a missing file, counts as absent. Links are followed,
    // so a link to a regular file passes.
    if (::stat(path.c_str(), &info) != 0) return true;
    const char* what = NotRegular(info.st_mode);
    if (!what) return true;
    Debug::LogError("FileSystem: " + path.string() + " is " + what + ", not a regular file; not opened");
    return false;
}

bool FileSystem::WriteAllText(const Path& path, std::string_view text) {
    return WriteFileReplacing(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool FileSystem::WriteAllBytes(const Path& path, std::span<const std::uint8_t> bytes) {
    return WriteFileReplacing(path, bytes);
}

// Without a poster the write happens on the calling thread and onDone runs before this returns.
// With one, the poster is called on the writer thread and decides where onDone runs. Direct writes
// skip the queue, so call WaitForPendingWrites() first when one must land after a queued write of
// the same file.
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
    // The path may not exist yet, so the nearest existing parent is measured: for /a/b/c with only
    // /a present, the probe goes to /a/b and then /a. Comparing with the parent ends the climb at
    // the root, which is its own parent. A relative path with no existing part falls back to the
    // working directory.
    Path probe = path.empty() ? Path(".") : path;
    while (!std::filesystem::exists(probe, ec) && probe.has_parent_path() && probe.parent_path() != probe)
        probe = probe.parent_path();
    if (!std::filesystem::exists(probe, ec)) probe = ".";
    auto info = std::filesystem::space(probe, ec);
    if (ec) {
        Debug::LogError("FileSystem: cannot read the free space of " + path.string() + ": " + ec.message());
        return std::nullopt;
    }
    // Rounds down to whole units of 1048576 bytes, so 5000000 bytes free gives 4.
    return static_cast<std::int64_t>(info.available / (1024 * 1024));
}

void FileSystem::SetFreeSpaceOverrideMB(std::optional<std::int64_t> megabytes) {
    // The value goes in before the flag, because FreeSpaceMB() reads the flag first and must find
    // the number ready when an override is switched on.
    freeSpaceOverride.store(megabytes.value_or(0));
    freeSpaceOverridden.store(megabytes.has_value());
}

// The limit of 255 counts bytes, not characters. Spaces and UTF-8 bytes above 0x7f are accepted.
bool FileSystem::IsSinglePathSegment(std::string_view text) {
    if (text.empty() || text == "." || text == ".." || text.size() > 255) return false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // ':' would name a drive or a stream on Windows; control characters are never wanted.
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// Accepts the name unchanged or refuses it; it is not repaired, so two different names cannot end
// up as one file.
std::optional<std::string> FileSystem::SafeFileName(std::string_view text) {
    if (IsSinglePathSegment(text)) return std::string(text);
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Control bytes are spelled out for the log, a newline as \x0a, so that a refused name
        // cannot break up the log line.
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
    // The check matters for the join itself: an absolute right-hand path would replace the folder,
    // and ".." would lead out of it. An accepted name can only be a direct entry of the folder.
    return folder / *safe;
}

}  // namespace engine
