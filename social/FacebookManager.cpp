#include "social/FacebookManager.h"

#include "core/Persistence.h"
#include "engine/Application.h"

bool FacebookManager::IsDisabled() {
    if (!isDisabled) isDisabled = PersistenceManager::GetBool(FACEBOOK_DISABLED_MODE_KEY, true);
    return *isDisabled;
}

void FacebookManager::SetIsDisabled(bool value) {
    if (isDisabled && *isDisabled == value) return;
    isDisabled = value;
    PersistenceManager::SetBool(FACEBOOK_DISABLED_MODE_KEY, value);
    PersistenceManager::Save();
}

bool FacebookManager::IsAvailable() {
    return sdk && !IsDisabled();
}

bool FacebookManager::IsInitialized() {
    return IsAvailable() && sdk->IsInitialized();
}

bool FacebookManager::IsLoggedIn() {
    return IsAvailable() && sdk->IsLoggedIn();
}

bool FacebookManager::IsLoggedPreviously() {
    return IsAvailable() && PersistenceManager::GetBool(LOGGED_PREVIOUSLY_KEY, false);
}

bool FacebookManager::CanShowFacebookPopup(const std::string&) {
    return IsAvailable();
}

void FacebookManager::RecordFacebookPopupShowing(const std::string&) {}

void FacebookManager::GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) {
    if (!IsAvailable()) return;
    sdk->GetAccessToken(std::move(callback));
}

void FacebookManager::GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                                 std::function<void(std::string)> errorCallback) {
    if (!IsAvailable()) {
        if (errorCallback) errorCallback("");
        return;
    }
    sdk->GetUserInformation(std::move(callback), std::move(errorCallback));
}

void FacebookManager::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                               std::function<void()> success, std::function<void(std::string)> error) {
    if (!IsAvailable()) {
        if (error) error("");
        return;
    }
    sdk->LogIn(permissions, [success, error](std::optional<std::string> failure) {
        if (failure) {
            if (error) error(*failure);
        } else if (!IsLoggedIn()) {
            if (error) error("Canceled by User");
        } else {
            PersistenceManager::SetBool(LOGGED_PREVIOUSLY_KEY, true);
            PersistenceManager::Save();
            if (success) success();
        }
    });
}

void FacebookManager::LogOut() {
    if (IsAvailable()) sdk->LogOut();
}

void FacebookManager::RemoveInvite(const std::string& requestId, std::function<void(std::string)> callback,
                                   std::function<void(std::string)> errorCallback) {
    if (!IsAvailable()) {
        if (errorCallback) errorCallback("");
        return;
    }
    sdk->DeleteRequest("/" + requestId, std::move(callback), std::move(errorCallback));
}

void FacebookManager::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                  const services::ServiceJson& parameters) {
    if (IsAvailable()) sdk->LogAppEvent(name, valueToSum, parameters);
}

void FacebookManager::LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) {
    if (IsAvailable()) sdk->LogPurchase(price, currency, parameters);
}

namespace {
services::AnalyticsService& AppEvents() {
    services::AnalyticsService& service = services::AnalyticsService::Facebook();
    if (!service.IsStarted()) service.Start(services::ServiceJson::object(), engine::Application::persistentDataPath());
    return service;
}
}  // namespace

void IFacebookSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                               const services::ServiceJson& parameters) {
    services::ServiceJson values = {{"name", name}};
    if (valueToSum) values["valueToSum"] = *valueToSum;
    values["parameters"] = parameters;
    AppEvents().Call("logAppEvent", std::move(values));
}

void IFacebookSdk::LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) {
    AppEvents().Call("logPurchase", {{"price", price}, {"currency", currency}, {"parameters", parameters}});
}

void FacebookManager::SetSdk(std::shared_ptr<IFacebookSdk> value) {
    sdk = std::move(value);
}

void FacebookManager::ResetForTests() {
    isDisabled.reset();
    sdk.reset();
}
