/*
 * Pushes one file's written data to the disk on a worker thread, and keeps a per-thread flag
 * telling savers whether to defer their flush. Request() raises a counter and wakes the worker,
 * which flushes and then publishes the count it had seen beforehand; Wait() watches that completed
 * count. The counters, the errors and the stop flag share one mutex, which is released during the
 * disk calls so that callers are not held up by them.
 */
#include "engine/storage/BackgroundFlush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// Opens a regular file only (never blocks on a FIFO in its place).
int OpenForFlush(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    // Folders pass as well, because FlushOnce() opens the parent folder through here.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        ::close(fd);
        // Callers print errno, and a successful fstat() of the wrong kind of file would not have
        // set it.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

thread_local bool flushLater = false;

}  // namespace

// Only the outermost object on a thread finds the flag clear, so only that one clears it again; a
// nested object ending earlier leaves deferral on.
FlushLater::FlushLater() : outer_(!flushLater) {
    flushLater = true;
}

FlushLater::~FlushLater() {
    if (outer_) flushLater = false;
}

bool FlushLaterWanted() {
    return flushLater;
}

BackgroundFlush::BackgroundFlush(std::filesystem::path file) : file_(std::move(file)) {}

BackgroundFlush::~BackgroundFlush() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_one();
    thread_.join();
}

// The thread is started by the first request. thread_ is used here and in the destructor without
// the lock, so both belong to one owning thread.
void BackgroundFlush::Request() {
    {
        std::lock_guard lock(mutex_);
        ++requested_;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    work_.notify_one();
}

void BackgroundFlush::Wait() {
    std::unique_lock lock(mutex_);
    // Fixed at entry, so later requests do not prolong the wait. A failed flush counts as
    // completed too; TakeErrors() tells the difference.
    const std::uint64_t target = requested_;
    done_.wait(lock, [&] { return completed_ >= target; });
}

std::uint64_t BackgroundFlush::Done() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

std::vector<std::string> BackgroundFlush::TakeErrors() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> errors;
    errors.swap(errors_);
    return errors;
}

void BackgroundFlush::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return completed_ < requested_ || stop_; });
        // A flush still asked for is done before the thread ends.
        if (completed_ >= requested_) return;
        // Read before flushing: if it is 3 and a fourth request arrives meanwhile, completed_
        // becomes 3 and the loop flushes once more.
        const std::uint64_t target = requested_;
        lock.unlock();
        FlushOnce();
        lock.lock();
        completed_ = target;
        done_.notify_all();
    }
}

void BackgroundFlush::FlushOnce() {
    std::string error;
    int fd = OpenForFlush(file_, O_RDONLY);
    if (fd < 0) {
        error = "cannot open " + file_.string() + " to flush it: " + std::strerror(errno);
    } else {
        if (::fdatasync(fd) != 0) error = "flushing " + file_.string() + " failed: " + std::strerror(errno);
        ::close(fd);
    }
    bool flushFolder = false;
    {
        std::lock_guard lock(mutex_);
        // The folder is tried again on later flushes until it has succeeded once.
        flushFolder = error.empty() && !folderFlushed_;
    }
    if (flushFolder) {
        const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
        int dir = OpenForFlush(folder, O_RDONLY | O_DIRECTORY);
        if (dir < 0 || ::fsync(dir) != 0)
            error = "flushing the folder " + folder.string() + " failed: " + std::strerror(errno);
        if (dir >= 0) ::close(dir);
    }
    std::lock_guard lock(mutex_);
    if (flushFolder && error.empty()) folderFlushed_ = true;
    if (!error.empty()) errors_.push_back(error);
}

}  // namespace engine
