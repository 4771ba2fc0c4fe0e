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
    // The phone: 0 is the soak's player, 1 his friend's phone, with a device and accounts of its own.
    int phone = 0;
    // The backend account of the other phone ("" while unknown).
    std::string otherAccount;
};

// The Facebook accounts of the two phones, as the backend knows them.
inline constexpr const char* kFacebookIds[] = {"10001", "10002"};
inline constexpr const char* kFacebookTokens[] = {"soak-facebook-token-1", "soak-facebook-token-2"};
inline constexpr const char* kFacebookNames[] = {"Sam Soak", "Kim Friend"};

// Runs the game headless on a manual clock and plays it with random taps; the exit code of the
// process.
int RunGame(const RunPlan& plan);

}  // namespace soak
