#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer };
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

// Application facts and requests. The values are settable so tests can play any device.
struct ApplicationState {
    std::string version = "1.0.0";
    std::string identifier = "com.brastel.bingo";
    std::string productName = "Bingo";
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string persistentDataPath;
    std::string streamingAssetsPath;
    bool runInBackground = false;
    int targetFrameRate = 60;
    int sleepTimeout = 0;  // -1: the screen never sleeps
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string clipboard;
    // Schemes OpenURL accepts; everything else is refused.
    std::vector<std::string> allowedUrlSchemes{"https", "http", "mailto", "market"};
    std::vector<std::string> openedUrls;
    // Where accepted links leave the process; none: they are only recorded (tests).
    std::function<bool(const std::string&)> urlOpener;
    bool quitRequested = false;
    int exitCode = 0;
};

// Device facts as the platform reports them.
struct DeviceInfo {
    int systemMemorySize = 4096;  // MB
    bool isLowRamDevice = false;
    int apiLevel = 33;
    std::string operatingSystem = "Linux";
    std::string deviceModel = "Desktop";
    std::string deviceUniqueIdentifier = "0000000000000000";
    std::string locale = "en-US";
    int screenWidth = 1280;
    int screenHeight = 720;
    int qualityLevel = 1;
    std::string processorType = "x86_64";
};

class Application {
public:
    static ApplicationState& State();
    static const std::string& version() { return State().version; }
    static const std::string& identifier() { return State().identifier; }
    static const std::string& persistentDataPath() { return State().persistentDataPath; }
    static NetworkReachability internetReachability() { return State().internetReachability; }
    static int targetFrameRate() { return State().targetFrameRate; }
    static void SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }

    // Asks the host to end the game; raises QuitRequested. Library code never ends the process.
    static void Quit(int exitCode = 0);
    static bool IsQuitRequested() { return State().quitRequested; }
    static Event<int>& QuitRequested();

    // Opens a URL with an allowed scheme (never through a shell) through the link opener; false when
    // refused. Every accepted link is recorded in openedUrls.
    static bool OpenURL(std::string_view url);
    static void SetUrlOpener(std::function<bool(const std::string&)> opener) { State().urlOpener = std::move(opener); }
};

class SystemInfo {
public:
    static DeviceInfo& State();
};

// The rendering quality levels, 0 (lowest) to 2. The level lives in DeviceInfo::qualityLevel; what a
// level changes: the share of each particle system's particles that are shown ("Low" a quarter,
// "Medium" a half, "High" all).
class QualitySettings {
public:
    static constexpr int LevelCount = 3;
    static int GetQualityLevel();
    // Clamped to 0..LevelCount-1.
    static void SetQualityLevel(int level);
    static const char* LevelName(int level);
    static float ParticleBudget();
};

}  // namespace engine
