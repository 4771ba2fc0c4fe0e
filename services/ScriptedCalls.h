#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace services {

// What every stand-in shares with its worker threads: the calls in flight, the delays and holds a
// test scripts (a release lets go of every call made before it), and the readable log of what the
// service received.
struct ScriptedCalls {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t releases = 0;
    int inFlight = 0;
    std::uint64_t nextId = 1;

    // With `mutex` held: counts the call in and returns its ticket for Wait.
    std::uint64_t BeginLocked() {
        ++inFlight;
        return releases;
    }
    // On the worker thread: sleeps the scripted delay (60 s at most), then waits while held.
    void Wait(double delaySeconds, bool hold, std::uint64_t ticket);
    void Done();
    void ReleaseHeld();
    // Releases every held call and waits until none is in flight.
    void WaitForIdle();
    // Waits until none is in flight, at most `seconds` of real time; held calls stay held. False when
    // calls were still in flight.
    bool WaitForIdleFor(double seconds);
    // Appends a time-stamped line to folder/fileName; nothing without a folder. A log that cannot be
    // written never fails the service.
    void Log(const std::filesystem::path& folder, const char* fileName, const std::string& line);

private:
    std::mutex logMutex_;
};

}  // namespace services
