/*
 * Calls the Android side through one guarded helper, which turns an exception into an error report
 * and a fallback value, and receives the install referrer later as a named message. UniqueAwake
 * initializes the bridge and requests the referrer unless it was checked before. Either answer,
 * fetched or empty, updates the stored state and then raises the same event.
 */
#include "core/ZizoBridge.h"

#include <exception>
#include <functional>

#include "analytics/Analytic.h"
#include "core/Logger.h"
#include "core/config/Configuration.h"
#include "engine/Application.h"
#include "services/android/AndroidPlatform.h"
#include "social/InstallReferrerHandler.h"

namespace {

// One call of the bridge class; a failure is reported and answers the fallback.
template <class T>
T CallBridge(const char* method, T fallback, const std::function<T()>& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        // The current exception exists only inside the handler, so it is reported here. The method
        // name keeps failures apart: a failing GetLocale is sent as
        // error_zizo_bridge_function_call_GetLocale.
        Analytic::SendError(std::string("error_zizo_bridge_function_call_") + method, std::current_exception());
        Logger::LogError(e.what(), LoggerGroups::UNGROUPED);
        return fallback;
    }
}

void CallBridge(const char* method, const std::function<void()>& call) {
    // Borrows the version with a result so that both share one error path; the bool itself is
    // dropped.
    CallBridge<bool>(method, false, [&call] {
        call();
        return true;
    });
}

}  // namespace

engine::Event<>& ZizoBridge::InstallReferrerFetched() {
    // Created on first use, so listeners can subscribe before a bridge object exists.
    static engine::Event<> event;
    return event;
}

void ZizoBridge::Awake() {
    BaseSingleton::Awake();
    // The Android side answers by name, with the answer as the message's text.
    RegisterMessage("OnReferrerFetched", [this](const std::optional<std::string>& text) {
        OnReferrerFetched(text.value_or(std::string()));
    });
    RegisterMessage("OnReferrerEmpty", [this](const std::optional<std::string>& text) {
        OnReferrerEmpty(text.value_or(std::string()));
    });
}

void ZizoBridge::UniqueAwake() {
    Initialize();
    if (!InstallReferrerHandler::WasInstallReferrerChecked()) GetInstallReferrer();
}

void ZizoBridge::Initialize() {
    androidJavaClass = true;
    CallBridge("Init", [] { services::AndroidPlatform::Instance().BridgeInit(); });
}

void ZizoBridge::GetInstallReferrer() {
    androidJavaClass = true;
    CallBridge("GetInstallReferrer", [] { services::AndroidPlatform::Instance().BridgeGetInstallReferrer(); });
}

bool ZizoBridge::IsAppInstalled(const std::string& packId) {
    androidJavaClass = true;
    // The answer is a number, and only values above 0 count as installed. A failed call reads as
    // not installed.
    return CallBridge<bool>("IsAppInstalled", false,
                            [&packId] { return services::AndroidPlatform::Instance().BridgeIsAppInstalled(packId) > 0; });
}

std::string ZizoBridge::GetLocale() {
    androidJavaClass = true;
    return CallBridge<std::string>("GetLocale", std::string(),
                                   [] { return services::AndroidPlatform::Instance().BridgeGetLocale(); });
}

void ZizoBridge::OnReferrerFetched(const std::string& text) {
    // Flag and text are set before the event, so its handlers already see the final state.
    isReferrerFetched = true;
    referrerString = text;
    InstallReferrerFetched().Invoke();
}

void ZizoBridge::OnReferrerEmpty(const std::string&) {
    isReferrerFetched = true;
    // An empty answer counts as fetched too. The missing text tells it apart from a fetched
    // message without text, which stores an empty string.
    referrerString.reset();
    InstallReferrerFetched().Invoke();
}

void ZizoBridge::ResetForTests() {
    isReferrerFetched = false;
    referrerString.reset();
    androidJavaClass = false;
    InstallReferrerFetched().Clear();
}
