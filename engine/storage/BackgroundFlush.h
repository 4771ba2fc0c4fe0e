#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Flushes one file to the disk on a thread of its own: for a database log whose commit was written
// without waiting for the disk. The written commit survives the process being killed at once (it is
// in the system's cache); the flush makes it survive a power cut too, a moment later, without the
// main thread waiting for the disk. The file's folder is flushed with the first flush, so a log made
// by that commit keeps its entry. Requests made while a flush runs are served by one more flush.
// The file is opened anew for each flush, so a log replaced in between is the one flushed.
// Destruction carries out a flush still asked for. Errors are kept for the owner to log on its own
// thread (TakeErrors).
// While one lives, every preference store saved on this thread writes its commit into its log
// without waiting for the disk and leaves the flush to a BackgroundFlush of its own: the commit is in
// the log when Save() returns (a kill loses nothing) and on the disk, for a power cut, a moment later;
// any later Save() flushes the log as well, the log keeping the commits in order. For saves of what
// nobody is told is saved (records kept for a later send), so the main thread waits on no flush.
class FlushLater {
public:
    FlushLater();
    ~FlushLater();
    FlushLater(const FlushLater&) = delete;
    FlushLater& operator=(const FlushLater&) = delete;

private:
    bool outer_;
};
bool FlushLaterWanted();

class BackgroundFlush {
public:
    explicit BackgroundFlush(std::filesystem::path file);
    ~BackgroundFlush();
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Asks for a flush of everything written to the file before this call.
    void Request();
    // Waits until every flush asked for before this call is done (tests, and the owner's closing).
    void Wait();
    // Flushes done so far.
    std::uint64_t Done() const;
    std::vector<std::string> TakeErrors();

private:
    void Run();
    void FlushOnce();

    std::filesystem::path file_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::uint64_t requested_ = 0;
    std::uint64_t completed_ = 0;
    bool folderFlushed_ = false;
    bool stop_ = false;
    std::vector<std::string> errors_;
};

}  // namespace engine
