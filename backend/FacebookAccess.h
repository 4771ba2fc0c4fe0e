/*
 * Lets the login states and other callers use Facebook through static calls without depending on
 * the class that does the work. An implementation hands its pointer to Register; from then on each
 * static call is passed to it. Before that, or after a null is registered, yes-or-no questions
 * answer false and the other calls take a harmless default. The pointer is the one piece of shared
 * state, so callers need no null checks of their own.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "services/analytics/AnalyticsService.h"

// Declared, not included: naming it in a callback's signature needs no more. Code that calls or
// supplies such a callback has to include backend/FacebookFields.h.
struct FacebookFields;

// Facebook as the backend's login and the analytics reports use it. The social subsystem's
// FacebookManager implements it and registers itself at start-up.
class IFacebookAccess {
public:
    virtual ~IFacebookAccess() = default;
    virtual engine::Event<>& Initialized() = 0;
    virtual bool IsAvailable() = 0;
    virtual bool IsInitialized() = 0;
    virtual bool IsLoggedIn() = 0;
    virtual bool IsLoggedPreviously() = 0;
    virtual void LogOut() = 0;
    // Asks without recording anything. A caller that goes on to show the popup reports it through
    // RecordFacebookPopupShowing, as PrepareToLoginState does.
    virtual bool CanShowFacebookPopup(const std::string& name) = 0;
    virtual void RecordFacebookPopupShowing(const std::string& name) = 0;
    virtual void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> success,
                                          std::function<void(std::string)> error) = 0;
    virtual void GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                            std::function<void(std::string)> errorCallback) = 0;
    virtual void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                             const services::ServiceJson& parameters) = 0;
    virtual void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) = 0;
};

// The registered Facebook, static like the manager behind it. Nothing registered: Facebook is
// unavailable, as the manager is then (nothing logged in, no token, a login or profile request fails
// with an empty error, events are dropped, Initialized is never raised).
class FacebookAccess {
public:
    // Keeps the bare pointer without owning it: the object must outlive its registration, or be
    // replaced here, with null if need be, before it is destroyed.
    static void Register(IFacebookAccess* access) { registered = access; }

    static engine::Event<>& Initialized();
    // The null test comes first, so the call through the pointer is not made when nothing is
    // registered.
    static bool IsAvailable() { return registered && registered->IsAvailable(); }
    static bool IsInitialized() { return registered && registered->IsInitialized(); }
    static bool IsLoggedIn() { return registered && registered->IsLoggedIn(); }
    static bool IsLoggedPreviously() { return registered && registered->IsLoggedPreviously(); }
    static void LogOut() {
        if (registered) registered->LogOut();
    }
    static bool CanShowFacebookPopup(const std::string& name) {
        return registered && registered->CanShowFacebookPopup(name);
    }
    static void RecordFacebookPopupShowing(const std::string& name) {
        if (registered) registered->RecordFacebookPopupShowing(name);
    }
    // With nothing registered the callback is dropped uncalled, unlike the two requests below that
    // report an error, so a caller cannot count on it to continue.
    static void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) {
        if (registered) registered->GetCurrentAccessTokenString(std::move(callback));
    }
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> success,
                                         std::function<void(std::string)> error);
    static void GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                           std::function<void(std::string)> errorCallback);
    static void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                            const services::ServiceJson& parameters) {
        if (registered) registered->LogAppEvent(logEvent, valueToSum, parameters);
    }
    static void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) {
        if (registered) registered->LogPurchase(price, currency, parameters);
    }

private:
    // Inline, so every source file that includes this header shares one pointer. It is null before
    // any code runs, so the calls above work even ahead of Register.
    static inline IFacebookAccess* registered = nullptr;
};
