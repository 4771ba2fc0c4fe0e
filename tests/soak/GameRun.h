#pragma once

#include <cstdint>
#include <string>

namespace soak {

// One start of the game on a data folder, as one process: what it is to do and where it reports.
struct RunPlan {
    std::string dataDir;
    std::string journal;
    std::uint64_t seed = 1;
    // Player actions before the run quits (or is killed).
    int actions = 0;
    // The action from which the next save of the preferences is interrupted by the parent's SIGKILL;
    // -1 for a run that quits normally.
    int killAt = -1;
    // Writes or syncs of that save let through before the kill.
    int killSkip = 0;
    int killFd = -1;
    // The device's clock at the start, in Unix seconds.
    std::int64_t startUnix = 0;
    // The backend server ("" plays offline) and the file where the run keeps its device clock in Unix
    // milliseconds for the server to read, so both agree on the day.
    std::string backendUrl;
    std::string clockFile;
    // Only reads the saved balances (the last check of a soak).
    bool readOnly = false;
};

// The Facebook account of the soak's phone, as the backend knows it.
inline constexpr const char* kFacebookId = "10001";
inline constexpr const char* kFacebookToken = "soak-facebook-token";

// Runs the game headless on a manual clock and plays it with random taps; the exit code of the
// process.
int RunGame(const RunPlan& plan);

}  // namespace soak
