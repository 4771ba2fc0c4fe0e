#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace services {

// A failure thrown across the Java bridge.
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PermissionResult { Granted = 0, Denied = 1, DeniedAndDontAskAgain = 2 };

// What the game reaches on the Android side through the engine's Java bridge, as this machine stands
// in for it: the platform's build version and the activity manager's low-RAM flag (the engine's
// device facts), the runtime permission request, and the game's own Android class
// "com.brastel.gamebridge.Bridge" with its static methods "Init", "GetInstallReferrer",
// "IsAppInstalled" and "GetLocale".
//
// On this machine there is no install referrer (the answer is the message "OnReferrerEmpty"), no other
// app is installed, the locale comes from the environment (LC_ALL, LC_MESSAGES, LANG: "en_US.UTF-8"
// gives "en_US"), and a permission request is answered Denied on a platform thread of its own. Tests
// script failures (a call throws JavaException), the answers and what is installed. Every call is
// written to "android.log" in the world's data folder.
class AndroidPlatform {
public:
    static constexpr const char* BRIDGE_CLASS = "com.brastel.gamebridge.Bridge";
    // The object the bridge's answers are sent to by name, with the answer as the message's text.
    static constexpr const char* MESSAGE_RECEIVER = "ZizoBridge";
    static constexpr const char* LOG_FILE = "android.log";

    static AndroidPlatform& Instance();
    AndroidPlatform();
    ~AndroidPlatform();
    AndroidPlatform(const AndroidPlatform&) = delete;
    AndroidPlatform& operator=(const AndroidPlatform&) = delete;

    // ---- the platform (main thread) ----
    // android.os.Build$VERSION.SDK_INT.
    std::int32_t GetBuildVersionSdkInt();
    // isLowRamDevice() of the current activity's "activity" system service.
    bool IsLowRamDevice();
    // The answer arrives on a platform thread.
    void RequestPermission(const std::string& permission, std::function<void(PermissionResult)> onResult);

    // ---- the activity (main thread) ----
    // A static text field of an Android class (the storage manager's "ACTION_MANAGE_STORAGE" is known
    // here; any other throws JavaException as the missing field would).
    std::string GetStaticStringField(const std::string& className, const std::string& field);
    // The current activity's startActivityForResult with a new intent of that action; the result is
    // not awaited. Nothing opens on this machine: the call is recorded.
    void StartActivityForResult(const std::string& intentAction, std::int32_t requestCode);

    // ---- the game's bridge class (main thread) ----
    void BridgeInit();
    // Answers later (on a following frame of the calling world): "OnReferrerFetched" with the referrer,
    // or "OnReferrerEmpty" with an empty text, sent to the object MESSAGE_RECEIVER.
    void BridgeGetInstallReferrer();
    std::int32_t BridgeIsAppInstalled(const std::string& packageId);
    std::string BridgeGetLocale();

    // ---- the stand-in's controls (tests, tools) ----
    // The next call of that method ("SDK_INT", "isLowRamDevice", "requestPermission", "getStatic",
    // "startActivityForResult", "Init", "GetInstallReferrer", "IsAppInstalled", "GetLocale") throws
    // JavaException with the message.
    void FailNext(const std::string& method, std::string message);
    void SetPermissionAnswer(PermissionResult answer);
    // nullopt: no referrer.
    void SetInstallReferrer(std::optional<std::string> referrer);
    void SetInstalledApps(std::set<std::string> packageIds);
    // nullopt: the environment decides.
    void SetLocale(std::optional<std::string> locale);
    // The calls received, in order ("Init", "GetInstallReferrer", "IsAppInstalled com.x", ...).
    std::vector<std::string> Calls() const;
    // Waits until every permission answer has been delivered.
    void WaitForIdle();
    // Back to this machine's defaults.
    void Reset();

    // The locale of an environment value: its language and country before any encoding or modifier;
    // empty for none, "C" and "POSIX".
    static std::string LocaleFromEnvironmentValue(const std::string& value);

private:
    struct Shared;
    void Called(const std::string& call, const std::string& method);
    std::shared_ptr<Shared> shared_;
};

}  // namespace services
