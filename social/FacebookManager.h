#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "player/FacebookData.h"
#include "services/analytics/AnalyticsService.h"

// What an app request carries: the inviting player's backend id.
struct FacebookInviteData {
    std::string SenderId;
};

// One app request waiting for the player.
struct FacebookInvite {
    std::string Id;
    FacebookInviteData Data;
};

// The Facebook profile and invitations kept in the backend login data.
struct FacebookFields {
    std::optional<::FacebookData> FacebookData;
    std::vector<FacebookInvite> FacebookInvites;
};

// The Facebook SDK as the game uses it. No such SDK exists on this platform; tests give one.
class IFacebookSdk {
public:
    virtual ~IFacebookSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;
    // Ends with none on success, else the SDK's error text.
    virtual void LogIn(const std::vector<std::string>& permissions,
                       std::function<void(std::optional<std::string> error)> done) = 0;
    virtual void LogOut() = 0;
    // None when the token cannot be refreshed.
    virtual void GetAccessToken(std::function<void(std::optional<std::string>)> done) = 0;
    virtual void GetUserInformation(std::function<void(FacebookFields)> done,
                                    std::function<void(std::string)> error) = 0;
    // A Graph API delete; the result text on success, else the error text.
    virtual void DeleteRequest(const std::string& /*path*/, std::function<void(std::string)> /*done*/,
                               std::function<void(std::string)> error) {
        if (error) error("");
    }
    // App events and purchases go to the app-events client (the Facebook analytics stand-in), which
    // the SDK starts with its first event.
    virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const services::ServiceJson& parameters);
    virtual void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters);
};

// The game's one entry point to Facebook (static, no instances). This cut carries the remote switch
// and what the backend's logins ask of Facebook; without an SDK Facebook is unavailable and nothing
// is ever called back.
class FacebookManager {
public:
    static constexpr const char* FACEBOOK_DISABLED_MODE_KEY = "facebook_disabled_mode";
    static constexpr const char* LOGGED_PREVIOUSLY_KEY = "facebook_is_logged_previously";

    // Read once from the preference "facebook_disabled_mode"; true (disabled) when absent.
    static bool IsDisabled();
    // A new value is kept, stored under the preference and the preferences are saved; the value
    // already held changes nothing.
    static void SetIsDisabled(bool value);

    // Raised after the SDK initialised.
    static inline engine::Event<> Initialized;
    static bool IsAvailable();
    static bool IsInitialized();
    static bool IsLoggedIn();
    static bool IsLoggedPreviously();
    // Whether the named Facebook popup may show now; false while Facebook is unavailable.
    static bool CanShowFacebookPopup(const std::string& name);
    static void RecordFacebookPopupShowing(const std::string& name);
    // Unavailable: the callback is never called.
    static void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback);
    // Unavailable: the error callback gets "".
    static void GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                           std::function<void(std::string)> errorCallback);
    // A login that ends without error and without a user reports "Canceled by User".
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> success,
                                         std::function<void(std::string)> error);
    static void LogOut();
    // Deletes the app request: a delete of "/" followed by its id. Unavailable: the error callback
    // gets "" at once.
    static void RemoveInvite(const std::string& requestId, std::function<void(std::string)> callback,
                             std::function<void(std::string)> errorCallback);
    // Dropped while Facebook is unavailable.
    static void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                            const services::ServiceJson& parameters);
    static void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters);

    // The SDK to use (tests); none leaves Facebook unavailable.
    static void SetSdk(std::shared_ptr<IFacebookSdk> sdk);
    // Forgets the cached switch and the SDK (tests).
    static void ResetForTests();

private:
    static inline std::optional<bool> isDisabled;
    static inline std::shared_ptr<IFacebookSdk> sdk;
};
