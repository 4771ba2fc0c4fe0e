/*
 * Keeps count of the calls that worker threads are answering and lets a test hold and release
 * them. A call's ticket is the release count at its start, so a release frees the calls begun
 * before it and no later ones. Every BeginLocked needs one matching Done, or WaitForIdle never
 * returns.
 */
#include "services/ScriptedCalls.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/runtime/DateTime.h"
#include "engine/storage/FileSystem.h"

namespace services {

void ScriptedCalls::Wait(double delaySeconds, bool hold, std::uint64_t ticket) {
    if (delaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(delaySeconds, 60.0)));
    if (hold) {
        std::unique_lock lock(mutex);
        // A call with ticket 2 waits until releases is 3; a release during the delay above counts
        // too.
        changed.wait(lock, [&] { return releases > ticket; });
    }
}

void ScriptedCalls::Done() {
    {
        std::lock_guard lock(mutex);
        --inFlight;
    }
    changed.notify_all();
}

void ScriptedCalls::ReleaseHeld() {
    {
        std::lock_guard lock(mutex);
        ++releases;
    }
    changed.notify_all();
}

void ScriptedCalls::WaitForIdle() {
    ReleaseHeld();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inFlight == 0; });
}

bool ScriptedCalls::WaitForIdleFor(double seconds) {
    std::unique_lock lock(mutex);
    // A negative time becomes zero, which just tests the count.
    return changed.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)), [&] { return inFlight == 0; });
}

void ScriptedCalls::Log(const std::filesystem::path& folder, const char* fileName, const std::string& line) {
    if (folder.empty()) return;
    std::lock_guard lock(logMutex_);
    // Taking the error code keeps a folder that cannot be created from throwing.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Kept 0600 like everything else in the data folder; something other than a file in the log's
    // place is refused rather than blocking the service's thread.
    engine::FileSystem::AppendText(folder / fileName, engine::DateTime::UtcNow().ToString("o") + " " + line + "\n");
}

}  // namespace services
