/*
 * Answers the game's Android calls from scripted values, the engine's device facts and the
 * environment. The game-facing calls first pass through Called, which records and logs them and
 * throws a scripted failure before any answer is produced. Permission answers come from a detached
 * thread and the install referrer from a task on the world's main loop, while the rest return
 * directly. The scripted state lives in Shared, which such a thread keeps alive, and its mutex
 * guards that state.
 */
#include "services/android/AndroidPlatform.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/Application.h"
#include "engine/World.h"
#include "services/ScriptedCalls.h"

namespace services {

// The mutex and the count of running answers come from ScriptedCalls. Failures are keyed by method
// name, with one message waiting for each.
struct AndroidPlatform::Shared : ScriptedCalls {
    std::map<std::string, std::string> failures;
    PermissionResult permissionAnswer = PermissionResult::Denied;
    std::optional<std::string> referrer;
    std::set<std::string> installedApps;
    std::optional<std::string> locale;
    std::vector<std::string> calls;
};

AndroidPlatform& AndroidPlatform::Instance() {
    static AndroidPlatform instance;
    return instance;
}

AndroidPlatform::AndroidPlatform() : shared_(std::make_shared<Shared>()) {}

AndroidPlatform::~AndroidPlatform() {
    shared_->WaitForIdle();
}

// Takes the full text for the record and the bare method for the failure: "IsAppInstalled com.x"
// is recorded, but its failure is looked up under "IsAppInstalled". A failing call is recorded and
// logged too.
void AndroidPlatform::Called(const std::string& call, const std::string& method) {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->calls.push_back(call);
        if (auto it = shared_->failures.find(method); it != shared_->failures.end()) {
            failure = it->second;
            // Removed once used, so the following call of that method works again.
            shared_->failures.erase(it);
        }
    }
    std::filesystem::path folder = engine::Application::persistentDataPath();
    shared_->Log(folder, LOG_FILE, call + (failure ? " threw: " + *failure : ""));
    if (failure) throw JavaException(*failure);
}

std::int32_t AndroidPlatform::GetBuildVersionSdkInt() {
    Called("SDK_INT", "SDK_INT");
    return engine::SystemInfo::State().apiLevel;
}

bool AndroidPlatform::IsLowRamDevice() {
    Called("isLowRamDevice", "isLowRamDevice");
    return engine::SystemInfo::State().isLowRamDevice;
}

std::string AndroidPlatform::GetStaticStringField(const std::string& className, const std::string& field) {
    // A failure scripted for "getStatic" hits the next lookup whatever its class and field are.
    Called("getStatic " + className + "." + field, "getStatic");
    if (className == "android.os.storage.StorageManager" && field == "ACTION_MANAGE_STORAGE")
        return "android.os.storage.action.MANAGE_STORAGE";
    throw JavaException("java.lang.NoSuchFieldError: " + className + "." + field);
}

void AndroidPlatform::StartActivityForResult(const std::string& intentAction, std::int32_t requestCode) {
    Called("startActivityForResult " + intentAction + " " + std::to_string(requestCode), "startActivityForResult");
}

void AndroidPlatform::RequestPermission(const std::string& permission,
                                        std::function<void(PermissionResult)> onResult) {
    Called("requestPermission " + permission, "requestPermission");
    // The thread holds the shared state and not this object, so it does not depend on the
    // platform's lifetime.
    auto shared = shared_;
    PermissionResult answer;
    {
        std::lock_guard lock(shared->mutex);
        // Counted before the thread exists, so WaitForIdle cannot miss a request that has just
        // been made. The answer is fixed here too: a later SetPermissionAnswer affects only later
        // requests.
        shared->BeginLocked();
        answer = shared->permissionAnswer;
    }
    // The system dialog answers on a thread of the platform.
    std::thread([shared, answer, onResult = std::move(onResult)] {
        // Done follows the callback, so WaitForIdle also covers the game's handling. The callback
        // must therefore not call WaitForIdle or Reset, which would wait for itself.
        if (onResult) onResult(answer);
        shared->Done();
    }).detach();
}

void AndroidPlatform::BridgeInit() {
    Called("Init", "Init");
}

void AndroidPlatform::BridgeGetInstallReferrer() {
    Called("GetInstallReferrer", "GetInstallReferrer");
    std::optional<std::string> referrer;
    {
        std::lock_guard lock(shared_->mutex);
        // Read at the time of the call; changing the referrer before the answer arrives has no
        // effect on it.
        referrer = shared_->referrer;
    }
    // The referrer service answers asynchronously; the bridge sends the answer to the game's object.
    engine::World::Current().Post([referrer] {
        // Looked up at delivery, so the receiver may be created after the call; if there is none
        // by then, the answer is dropped.
        engine::GameObject* receiver = engine::World::Current().FindObject(MESSAGE_RECEIVER, true);
        if (!receiver) return;
        if (referrer && !referrer->empty())
            receiver->SendMessage("OnReferrerFetched", *referrer);
        else
            receiver->SendMessage("OnReferrerEmpty", "");
    });
}

std::int32_t AndroidPlatform::BridgeIsAppInstalled(const std::string& packageId) {
    Called("IsAppInstalled " + packageId, "IsAppInstalled");
    std::lock_guard lock(shared_->mutex);
    return shared_->installedApps.count(packageId) ? 1 : 0;
}

std::string AndroidPlatform::BridgeGetLocale() {
    Called("GetLocale", "GetLocale");
    {
        std::lock_guard lock(shared_->mutex);
        // A scripted locale wins and is returned as it stands, even when empty.
        if (shared_->locale) return *shared_->locale;
    }
    // The first variable that is set and not empty decides, even if it yields no locale: LC_ALL=C
    // with LANG=de_DE.UTF-8 gives an empty text.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return LocaleFromEnvironmentValue(value);
    return {};
}

std::string AndroidPlatform::LocaleFromEnvironmentValue(const std::string& value) {
    // The cut comes before the comparison, so "C.UTF-8" counts as "C" and gives an empty text,
    // while "de_DE@euro" gives "de_DE". Without either mark the whole value stays.
    std::string locale = value.substr(0, value.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return {};
    return locale;
}

void AndroidPlatform::FailNext(const std::string& method, std::string message) {
    std::lock_guard lock(shared_->mutex);
    // A second failure for the same method replaces the first; they do not queue up.
    shared_->failures[method] = std::move(message);
}

void AndroidPlatform::SetPermissionAnswer(PermissionResult answer) {
    std::lock_guard lock(shared_->mutex);
    shared_->permissionAnswer = answer;
}

void AndroidPlatform::SetInstallReferrer(std::optional<std::string> referrer) {
    std::lock_guard lock(shared_->mutex);
    shared_->referrer = std::move(referrer);
}

void AndroidPlatform::SetInstalledApps(std::set<std::string> packageIds) {
    std::lock_guard lock(shared_->mutex);
    shared_->installedApps = std::move(packageIds);
}

void AndroidPlatform::SetLocale(std::optional<std::string> locale) {
    std::lock_guard lock(shared_->mutex);
    shared_->locale = std::move(locale);
}

std::vector<std::string> AndroidPlatform::Calls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->calls;
}

void AndroidPlatform::WaitForIdle() {
    shared_->WaitForIdle();
}

void AndroidPlatform::Reset() {
    // Waits before locking, so that permission threads still running finish before the state is
    // cleared.
    WaitForIdle();
    std::lock_guard lock(shared_->mutex);
    shared_->failures.clear();
    shared_->permissionAnswer = PermissionResult::Denied;
    shared_->referrer.reset();
    shared_->installedApps.clear();
    shared_->locale.reset();
    shared_->calls.clear();
}

}  // namespace services
