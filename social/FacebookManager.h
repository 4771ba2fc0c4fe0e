#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/FacebookFields.h"
#include "core/ApplicationModes.h"
#include "core/JSONDataSerializer.h"
#include "engine/Event.h"
#include "engine/runtime/DateTime.h"
#include "player/FacebookData.h"
#include "services/analytics/AnalyticsService.h"

class ITagConfigProvider;

// Everything Facebook-specific, behind one interface.
class IFacebookManager {
public:
    virtual ~IFacebookManager() = default;
    virtual engine::Event<>& Initialized() = 0;
    virtual bool IsAvailable() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual bool IsLoggedPreviously() const = 0;
    virtual bool IsInitialized() const = 0;
    virtual void LogOut() = 0;
    virtual void Invite(const std::string& message, const std::string& data) = 0;
    virtual void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) = 0;
    virtual void Init() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> callback,
                                          std::function<void(std::string)> errorCallback) = 0;
    virtual void FacebookGetRequest(const std::string& path, std::function<void(std::string)> callback,
                                    std::function<void(std::string)> errorCallback) = 0;
    virtual void FacebookDeleteRequest(const std::string& path, std::function<void(std::string)> callback,
                                       std::function<void(std::string)> errorCallback) = 0;
    virtual void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                             const services::ServiceJson& parameters) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogPurchase(float price, const std::string& currency,
                             const services::ServiceJson& parameters) = 0;
};

// The Facebook SDK as the game used it before the wrapper (kept for the screens' tests): a narrow
// SDK the manager adapts.
class IFacebookSdk {
public:
    virtual ~IFacebookSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual void LogIn(const std::vector<std::string>& permissions,
                       std::function<void(std::optional<std::string> error)> done) = 0;
    virtual void LogOut() = 0;
    virtual void GetAccessToken(std::function<void(std::optional<std::string>)> done) = 0;
    virtual void GetUserInformation(std::function<void(FacebookFields)> done,
                                    std::function<void(std::string)> error) = 0;
    virtual void DeleteRequest(const std::string& /*path*/, std::function<void(std::string)> /*done*/,
                               std::function<void(std::string)> error) {
        if (error) error("");
    }
    // App events and purchases go through the Facebook SDK stand-in, which hands them to the
    // app-events client (the Facebook analytics stand-in).
    virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const services::ServiceJson& parameters);
    virtual void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters);
};

// The IFacebookManager over the Facebook SDK (services::FacebookSdk on this machine).
class FacebookSdkWrapper : public IFacebookManager {
public:
    static constexpr const char* IS_LOGGED_PREVIOUSLY_KEY = "facebook_is_logged_previously";

    engine::Event<>& Initialized() override { return initialized; }
    // Android API level 24 or higher.
    bool IsAvailable() const override;
    bool IsLoggedIn() const override;
    bool IsLoggedPreviously() const override;
    void SetIsLoggedPreviously(bool value);
    bool IsInitialized() const override;
    void LogOut() override;
    void Invite(const std::string& message, const std::string& data) override;
    void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) override;
    void Init() override;
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> callback,
                                  std::function<void(std::string)> errorCallback) override;
    void FacebookGetRequest(const std::string& path, std::function<void(std::string)> callback,
                            std::function<void(std::string)> errorCallback) override;
    void FacebookDeleteRequest(const std::string& path, std::function<void(std::string)> callback,
                               std::function<void(std::string)> errorCallback) override;
    void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                     const services::ServiceJson& parameters) override;
    void ActivateApp() override;
    void LogPurchase(float price, const std::string& currency,
                     const services::ServiceJson& parameters) override;
    void Log(const std::string&) {}

private:
    void FacebookRequest(const std::string& path, const std::string& httpMethod, std::function<void(std::string)> callback,
                         std::function<void(std::string)> errorCallback);

    engine::Event<> initialized;
    bool initWasCalled = false;
    mutable std::optional<bool> isLoggedPreviously;
};

// Limits how often each Facebook prompt may show: a number of showings per step, then a wait.
class FacebookPopupsTimer {
public:
    struct FacebookPopupsTimerConfig {
        std::int32_t Count = 0;
        std::int32_t DelayMinutes = 0;
    };
    struct FacebookPopupStatistic {
        std::int32_t CountInCurrentStep = 0;
        std::int32_t CurrentStepIndex = 0;
        engine::DateTime LastShowingTime;
    };
    static constexpr const char* CONFIG_TAG = "facebook_popups_delay";
    static constexpr const char* STATISTIC_KEY = "FacebookPopupsStatistic";

    explicit FacebookPopupsTimer(ITagConfigProvider* tagConfigProvider);

    bool CanShowPopup(const std::string& name);
    void RecordPopupShowing(const std::string& name);
    const std::vector<FacebookPopupsTimerConfig>& Steps() const { return facebookPopupsTimerConfig; }

private:
    void SetConfig();
    void LoadPopupsStatistic();
    FacebookPopupStatistic& GetStatisticForPopup(const std::string& name);
    const FacebookPopupsTimerConfig& GetConfigByIndex(std::int32_t index) const;

    ITagConfigProvider* tagConfigProvider;
    std::vector<FacebookPopupsTimerConfig> facebookPopupsTimerConfig;
    std::map<std::string, FacebookPopupStatistic> popupsStatistics;
    engine::Subscription changed;
};
BINGO_JSON_RECORD(FacebookPopupsTimer::FacebookPopupsTimerConfig, Count, DelayMinutes)

// The game's one entry point to Facebook (static, no instances): whether Facebook may be used (the
// device, the remote switch and the backend mode), its start, the login, the token, the profile and
// app requests, invitations, app events and how often its prompts may show.
class FacebookManager {
public:
    static constexpr const char* FACEBOOK_DISABLED_MODE_KEY = "facebook_disabled_mode";
    static constexpr const char* LOGGED_PREVIOUSLY_KEY = FacebookSdkWrapper::IS_LOGGED_PREVIOUSLY_KEY;
    static constexpr const char* USER_INFORMATION_PATH =
        "/me?fields=name,picture.width(256).height(256),first_name,last_name,email,apprequests";

    // Raised once the SDK has initialised.
    static inline engine::Event<> Initialized;

    // Read once from the preference "facebook_disabled_mode"; true (disabled) when absent.
    static bool IsDisabled();
    // A new value is kept, stored and the preferences saved; enabling runs a deferred Init.
    static void SetIsDisabled(bool value);
    // What the remote value "facebook_current_mode" means: disabled when it holds "disabled" or "0".
    static bool IsDisabledByRemoteValue(const std::optional<std::string>& value);

    static void Init(PlayfabMode applicationMode);
    static bool IsAvailable();
    static bool IsAvailableInternal();
    static bool IsInitialized();
    static bool IsLoggedIn();
    static bool IsLoggedPreviously();
    static bool CanShowFacebookPopup(const std::string& name);
    static void RecordFacebookPopupShowing(const std::string& name);
    // Unavailable: the callback is never called.
    static void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback);
    static void Invite(const std::string& message, const std::string& data);
    // Deletes the app request ("/" + its id). Unavailable: the error callback gets "" at once.
    static void RemoveInvite(const std::string& requestId, std::function<void(std::string)> callback,
                             std::function<void(std::string)> errorCallback);
    // Unavailable: the error callback gets "" at once.
    // A null profile answer gives fields without a profile.
    static void GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                           std::function<void(std::string)> errorCallback);
    // A login that ends without error and without a user reports "Canceled by User".
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> success,
                                         std::function<void(std::string)> error);
    static void LogOut();
    // Dropped while Facebook is unavailable.
    static void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                            const services::ServiceJson& parameters);
    static void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters);

    static void GetFacebookDataFromString(const std::string& result,
                                          std::function<void(FacebookFields)> callback,
                                          std::function<void(std::string)> errorCallback);

    // The implementation to use (tests); none leaves Facebook unavailable.
    static void SetNative(std::shared_ptr<IFacebookManager> native);
    // The narrow SDK of the screens' tests, adapted; none leaves Facebook unavailable.
    static void SetSdk(std::shared_ptr<IFacebookSdk> sdk);
    static FacebookPopupsTimer& PopupsTimer();
    // Back to a fresh start (tests).
    static void ResetForTests();

private:
    static IFacebookManager& Native();
    static void Native_Initialized();

    static inline std::shared_ptr<IFacebookManager> native;
    static inline std::unique_ptr<FacebookPopupsTimer> facebookPopupsTimer;
    static inline bool isInitCalled = false;
    static inline std::optional<bool> isDisabled;
    static inline bool needToInit = false;
    static inline PlayfabMode mode = PlayfabMode::Enabled;
    static inline engine::Subscription nativeInitialized;
};
