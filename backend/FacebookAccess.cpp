/*
 * Passes calls on to the registered Facebook and stands in for it when there is none, failing a
 * request at once, within the call itself.
 */
#include "backend/FacebookAccess.h"

engine::Event<>& FacebookAccess::Initialized() {
    if (registered) return registered->Initialized();
    // Gives callers a valid event to subscribe to; handlers added here stay on it and do not move
    // to a Facebook registered later.
    static engine::Event<> never;
    return never;
}

void FacebookAccess::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                              std::function<void()> success, std::function<void(std::string)> error) {
    if (registered)
        registered->LogInWithReadPermissions(permissions, std::move(success), std::move(error));
    else if (error)
        error("");
}

void FacebookAccess::GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                                std::function<void(std::string)> errorCallback) {
    if (registered)
        registered->GetFacebookUserInformation(std::move(callback), std::move(errorCallback));
    else if (errorCallback)
        errorCallback("");
}
