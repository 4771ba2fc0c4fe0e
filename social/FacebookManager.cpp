/*
 * Puts one static front, FacebookManager, before an exchangeable Facebook back end and adds
 * availability rules, profile parsing and limits on how often Facebook prompts appear. Calls go to
 * the object Native() returns: the SDK wrapper by default, or whatever SetNative or SetSdk
 * installed. Profile requests, logins and event reports first pass IsAvailable, which combines the
 * stored disabled flag, the back end's own answer and the mode. An Init that comes while Facebook
 * is unavailable is remembered and repeated when SetIsDisabled turns Facebook on. ManagerAccess
 * offers the same front to code that knows only IFacebookAccess.
 */
#include "social/FacebookManager.h"

#include <exception>

#include "analytics/Analytic.h"
#include "backend/DeviceClock.h"
#include "backend/FacebookAccess.h"
#include "core/AndroidUtility.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/ConfigChecks.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/TextLimits.h"
#include "services/facebook/FacebookSdk.h"

namespace {

// Facebook's profile answer, by the JSON keys.
struct PictureData {
    std::int32_t height = 0;
    bool is_silhouette = false;
    std::string url;
    std::int32_t width = 0;
};
// The macro gets the member names, and these have to match the keys of the answer, so renaming a
// member changes which key is read.
BINGO_JSON_RECORD(PictureData, height, is_silhouette, url, width)
struct Picture {
    std::optional<PictureData> data;
};
BINGO_JSON_RECORD(Picture, data)
struct AppRequest {
    // This text is itself JSON: SetFacebookData parses it a second time to fill the invite's Data.
    std::string data;
    std::string id;
};
BINGO_JSON_RECORD(AppRequest, data, id)
struct AppRequests {
    // Kept as raw JSON so that each request can be read on its own later. Typed entries here would
    // let one malformed request fail the whole profile.
    std::optional<std::vector<Json>> data;
};
BINGO_JSON_RECORD(AppRequests, data)
struct FacebookProfile {
    std::string birthday, email, first_name, gender, id, last_name, name;
    std::optional<Picture> picture;
    std::optional<AppRequests> apprequests;
};
BINGO_JSON_RECORD(FacebookProfile, birthday, email, first_name, gender, id, last_name, name, picture, apprequests)

FacebookFields SetFacebookData(const FacebookProfile& profile) {
    FacebookFields fields;
    FacebookData data;
    data.Name = profile.name;
    data.Birthday = profile.birthday;
    data.Email = profile.email;
    data.FirstName = profile.first_name;
    data.Gender = profile.gender;
    data.ID = profile.id;
    data.LastName = profile.last_name;
    // Both levels are optional in the answer; if either is missing, PictureUrl keeps its default.
    if (profile.picture && profile.picture->data) data.PictureUrl = profile.picture->data->url;
    fields.FacebookData = data;
    // Without a request list FacebookInvites is left at its default.
    if (!profile.apprequests || !profile.apprequests->data) return fields;
    std::vector<FacebookInvite> invites;
    invites.reserve(profile.apprequests->data->size());
    for (const Json& entry : *profile.apprequests->data) {
        // The try sits inside the loop: if the second of three requests is broken, it is reported
        // and dropped while the first and third come through.
        try {
            AppRequest request;
            JsonIO::Read(entry, request);
            FacebookInvite invite;
            invite.Id = request.id;
            JsonIO::Read(JsonIO::Parse(request.data), invite.Data);
            invites.push_back(std::move(invite));
        } catch (const std::exception& e) {
            Analytic::SendError("error_parse_fb_invite", std::current_exception());
            Logger::LogError(std::string("error_parse_fb_invite ") + e.what(), "FACEBOOK");
        }
    }
    fields.FacebookInvites = std::move(invites);
    return fields;
}

// No Facebook at all.
class UnavailableFacebook : public IFacebookManager {
public:
    engine::Event<>& Initialized() override { return initialized; }
    bool IsAvailable() const override { return false; }
    bool IsLoggedIn() const override { return false; }
    bool IsLoggedPreviously() const override { return false; }
    bool IsInitialized() const override { return false; }
    void LogOut() override {}
    void Invite(const std::string&, const std::string&) override {}
    void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)>) override {}
    void Init() override {}
    void LogInWithReadPermissions(const std::vector<std::string>&, std::function<void()>,
                                  std::function<void(std::string)> error) override {
        // The login and the requests still answer, with an empty error text, so a caller that
        // waits for one of its two callbacks is not left without a reply.
        if (error) error("");
    }
    void FacebookGetRequest(const std::string&, std::function<void(std::string)>,
                            std::function<void(std::string)> error) override {
        if (error) error("");
    }
    void FacebookDeleteRequest(const std::string&, std::function<void(std::string)>,
                               std::function<void(std::string)> error) override {
        if (error) error("");
    }
    void LogAppEvent(const std::string&, std::optional<float>, const services::ServiceJson&) override {}
    void ActivateApp() override {}
    void LogPurchase(float, const std::string&, const services::ServiceJson&) override {}

private:
    engine::Event<> initialized;
};

// The narrow SDK of the screens' tests as a full implementation.
class SdkAdapter : public UnavailableFacebook {
public:
    // What this class does not override keeps the inherited behaviour: Init, Invite and
    // ActivateApp do nothing, profile requests fail with an empty error, and Initialized is not
    // raised from here.
    explicit SdkAdapter(std::shared_ptr<IFacebookSdk> sdk) : sdk(std::move(sdk)) {}
    bool IsAvailable() const override { return true; }
    bool IsLoggedIn() const override { return sdk->IsLoggedIn(); }
    bool IsLoggedPreviously() const override {
        // Read from storage at each call, under the same key the SDK wrapper uses; the wrapper
        // keeps a cached copy instead.
        return PersistenceManager::GetBool(FacebookSdkWrapper::IS_LOGGED_PREVIOUSLY_KEY, false);
    }
    bool IsInitialized() const override { return sdk->IsInitialized(); }
    void LogOut() override { sdk->LogOut(); }
    void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) override {
        sdk->GetAccessToken(std::move(callback));
    }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> success,
                                  std::function<void(std::string)> error) override {
        // The lambda shares ownership of the SDK, so it can still ask IsLoggedIn if SetNative has
        // replaced this adapter before the login answers.
        auto self = sdk;
        sdk->LogIn(permissions, [self, success, error](std::optional<std::string> failure) {
            // Having no failure text is not yet a login. The SDK is asked for its state, and if it
            // is still logged out the attempt counts as canceled by the user.
            if (failure) {
                if (error) error(*failure);
            } else if (!self->IsLoggedIn()) {
                if (error) error("Canceled by User");
            } else {
                PersistenceManager::SetBool(FacebookSdkWrapper::IS_LOGGED_PREVIOUSLY_KEY, true);
                if (success) success();
            }
        });
    }
    void FacebookDeleteRequest(const std::string& path, std::function<void(std::string)> callback,
                               std::function<void(std::string)> error) override {
        sdk->DeleteRequest(path, std::move(callback), std::move(error));
    }
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const services::ServiceJson& parameters) override {
        sdk->LogAppEvent(name, valueToSum, parameters);
    }
    void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) override {
        sdk->LogPurchase(price, currency, parameters);
    }
    std::shared_ptr<IFacebookSdk> sdk;
};

}  // namespace

// ---- IFacebookSdk ----

void IFacebookSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                               const services::ServiceJson& parameters) {
    // This base version reports to the shared SDK instance, so an implementation without event
    // logging of its own still sends its events there.
    services::FacebookSdk::Instance().LogAppEvent(name, valueToSum, parameters);
}

void IFacebookSdk::LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) {
    services::FacebookSdk::Instance().LogPurchase(price, currency, parameters);
}

// ---- FacebookSdkWrapper ----

bool FacebookSdkWrapper::IsAvailable() const { return AndroidUtility::AndroidApiLevel() > 23; }
bool FacebookSdkWrapper::IsLoggedIn() const { return services::FacebookSdk::Instance().IsLoggedIn(); }
bool FacebookSdkWrapper::IsInitialized() const { return services::FacebookSdk::Instance().IsInitialized(); }

bool FacebookSdkWrapper::IsLoggedPreviously() const {
    // Read from storage on the first call and answered from memory afterwards, so a write to the
    // key that bypasses SetIsLoggedPreviously goes unnoticed.
    if (!isLoggedPreviously) isLoggedPreviously = PersistenceManager::GetBool(IS_LOGGED_PREVIOUSLY_KEY, false);
    return *isLoggedPreviously;
}

void FacebookSdkWrapper::SetIsLoggedPreviously(bool value) {
    isLoggedPreviously = value;
    // Sets the value without saving; after a login the Save follows in the success callback of
    // FacebookManager::LogInWithReadPermissions.
    PersistenceManager::SetBool(IS_LOGGED_PREVIOUSLY_KEY, value);
}

void FacebookSdkWrapper::Init() {
    // One wrapper initializes the SDK at most once; a repeated call is logged and otherwise
    // ignored.
    if (initWasCalled) {
        Logger::LogError("Init has been already called", "FACEBOOK");
        return;
    }
    initWasCalled = true;
    services::FacebookSdk::Instance().Init([this] { initialized.Invoke(); });
}

void FacebookSdkWrapper::ActivateApp() { services::FacebookSdk::Instance().ActivateApp(); }

void FacebookSdkWrapper::LogOut() {
    services::FacebookSdk::Instance().LogOut();
    // A logout also forgets the earlier login, in the cache as well as in storage, so
    // IsLoggedPreviously answers false from here on.
    SetIsLoggedPreviously(false);
}

// The filter limits the recipients to people who do not use the app yet. The data text has to be
// JSON that reads into an invite's Data, or SetFacebookData drops the request on the receiving
// side.
void FacebookSdkWrapper::Invite(const std::string& message, const std::string& data) {
    services::FacebookSdk::Instance().AppRequest(message, {"app_non_users"}, data);
}

void FacebookSdkWrapper::GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) {
    auto& sdk = services::FacebookSdk::Instance();
    std::string token = sdk.CurrentAccessToken();
    // With a token at hand the callback runs before this method returns; otherwise it waits for
    // the refresh. Callers have to cope with both timings.
    if (!token.empty()) {
        if (callback) callback(token);
        return;
    }
    sdk.RefreshCurrentAccessToken([callback](const std::string& error, std::optional<std::string> refreshed) {
        if (!callback) return;
        // A failed refresh reaches the caller as an empty optional; the error text itself is not
        // passed on.
        if (!error.empty())
            callback(std::nullopt);
        else
            callback(std::move(refreshed));
    });
}

void FacebookSdkWrapper::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                  std::function<void()> callback,
                                                  std::function<void(std::string)> errorCallback) {
    services::FacebookSdk::Instance().LogInWithReadPermissions(
        permissions, [this, callback, errorCallback](const services::FacebookLoginResult& result) {
            // The error text is looked at first, then the SDK's actual login state. With neither
            // an error nor a login, the user is taken to have canceled.
            if (!result.error.empty()) {
                if (errorCallback) errorCallback(result.error);
            } else if (services::FacebookSdk::Instance().IsLoggedIn()) {
                // Set before the callback, so code run by it already sees the player as logged in
                // previously.
                SetIsLoggedPreviously(true);
                if (callback) callback();
            } else if (errorCallback) {
                errorCallback("Canceled by User");
            }
        });
}

void FacebookSdkWrapper::FacebookGetRequest(const std::string& path, std::function<void(std::string)> callback,
                                            std::function<void(std::string)> errorCallback) {
    FacebookRequest(path, "GET", std::move(callback), std::move(errorCallback));
}

void FacebookSdkWrapper::FacebookDeleteRequest(const std::string& path, std::function<void(std::string)> callback,
                                               std::function<void(std::string)> errorCallback) {
    FacebookRequest(path, "DELETE", std::move(callback), std::move(errorCallback));
}

// GET and DELETE share this path. Each answer leads to one of the two callbacks at most: only a
// non-empty raw result without error or cancellation counts as success, and everything else
// becomes an error text.
void FacebookSdkWrapper::FacebookRequest(const std::string& path, const std::string& httpMethod,
                                         std::function<void(std::string)> callback,
                                         std::function<void(std::string)> errorCallback) {
    services::FacebookSdk::Instance().API(path, httpMethod,
                                          [callback, errorCallback](const services::FacebookGraphResult* result) {
                                              // The null test has to come first, because the later
                                              // branches read through the pointer.
                                              if (!result) {
                                                  if (errorCallback) errorCallback("Null Response\n");
                                              } else if (!result->error.empty()) {
                                                  if (errorCallback) errorCallback(result->error);
                                              } else if (result->cancelled) {
                                                  if (errorCallback) errorCallback("Cancelled");
                                              } else if (!result->rawResult.empty()) {
                                                  if (callback) callback(result->rawResult);
                                              } else if (errorCallback) {
                                                  errorCallback("Empty Response");
                                              }
                                          });
}

void FacebookSdkWrapper::LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                                     const services::ServiceJson& parameters) {
    services::FacebookSdk::Instance().LogAppEvent(logEvent, valueToSum, parameters);
}

void FacebookSdkWrapper::LogPurchase(float price, const std::string& currency,
                                     const services::ServiceJson& parameters) {
    services::FacebookSdk::Instance().LogPurchase(price, currency, parameters);
}

// ---- FacebookPopupsTimer ----

namespace {

struct StoredStatistic {
    std::int32_t CountInCurrentStep = 0;
    std::int32_t CurrentStepIndex = 0;
    engine::DateTime LastShowingTime;
};

// Writes one object per popup name with the keys that LoadPopupsStatistic demands. The round-trip
// date format here and the RoundtripKind style there belong together, so change them as a pair.
Json StatisticsToJson(const std::map<std::string, FacebookPopupsTimer::FacebookPopupStatistic>& statistics) {
    Json all = Json::object();
    for (const auto& [name, s] : statistics)
        all[name] = Json{{"CountInCurrentStep", s.CountInCurrentStep},
                         {"CurrentStepIndex", s.CurrentStepIndex},
                         {"LastShowingTime", s.LastShowingTime.ToString(engine::DateTime::IsoRoundTripFormat)}};
    return all;
}

}  // namespace

// A null provider is allowed and leads to the built-in steps. When the configuration changes, only
// the steps are read again; the statistics stay, so a stored step index can lie beyond a shorter
// new list, which GetConfigByIndex handles.
FacebookPopupsTimer::FacebookPopupsTimer(ITagConfigProvider* tagConfigProvider) : tagConfigProvider(tagConfigProvider) {
    if (tagConfigProvider) changed = tagConfigProvider->Changed().Add([this] { SetConfig(); });
    SetConfig();
    LoadPopupsStatistic();
}

void FacebookPopupsTimer::SetConfig() {
    std::vector<FacebookPopupsTimerConfig> steps;
    bool found = false;
    if (tagConfigProvider) {
        try {
            found = tagConfigProvider->TryGetObjectByTag(CONFIG_TAG, steps);
        } catch (const std::exception& e) {
            Logger::LogError(std::string("Failed to read facebook_popups_delay: ") + e.what(), "FACEBOOK");
            // The exception may have left steps partly filled; with found false the list is
            // replaced below.
            found = false;
        }
    }
    // A negative count or delay would show the prompts at every chance: such a list is not used.
    for (std::size_t i = 0; found && i < steps.size(); ++i) {
        if (steps[i].Count >= 0 && steps[i].DelayMinutes >= 0) continue;
        ConfigCheck::Replaced(std::string(CONFIG_TAG) + "[" + std::to_string(i) + "]",
                              engine::Format("the count {0} or the delay {1} is negative", steps[i].Count, steps[i].DelayMinutes),
                              "the built-in steps");
        // One negative step discards the whole list. Clearing found also ends the loop, so only
        // the first such step is reported.
        found = false;
    }
    // An empty list would leave no step to apply.
    if (!found || steps.empty()) steps = {{3, 4320}, {1, 7200}};
    // From here on the list has at least one step, which GetConfigByIndex relies on when it calls
    // back().
    facebookPopupsTimerConfig = std::move(steps);
}

void FacebookPopupsTimer::LoadPopupsStatistic() {
    popupsStatistics.clear();
    std::string text = PersistenceManager::GetString(STATISTIC_KEY, "");
    // Nothing stored yet is the normal state before the first prompt, so it is not reported as an
    // error.
    if (text.empty()) return;
    try {
        Json all = JsonIO::Parse(text);
        if (!all.is_object()) throw std::invalid_argument("the statistics are not an object");
        for (const auto& [name, value] : all.items()) {
            FacebookPopupStatistic s;
            // at() throws when a key is missing, which sends an incomplete entry to the handler
            // below instead of letting it pass with default numbers.
            s.CountInCurrentStep = value.at("CountInCurrentStep").get<std::int32_t>();
            s.CurrentStepIndex = value.at("CurrentStepIndex").get<std::int32_t>();
            s.LastShowingTime = engine::DateTime::Parse(value.at("LastShowingTime").get<std::string>(),
                                                        engine::DateTimeStyles::RoundtripKind);
            popupsStatistics[name] = s;
        }
    } catch (const std::exception&) {
        // Loading is all or nothing: entries read before the bad one are dropped too, and each
        // popup starts again from the first step.
        popupsStatistics.clear();
        Analytic::SendError("error_facebook_deserialize_popups", std::current_exception());
        Logger::LogError("Failed to deserialize facebook popups statistic.", "UNGROUPED");
    }
}

FacebookPopupsTimer::FacebookPopupStatistic& FacebookPopupsTimer::GetStatisticForPopup(const std::string& name) {
    // An unknown name gets a default entry, so even asking whether a popup can be shown adds one.
    // References into a map survive later insertions, so callers may hold on to the result while
    // others are added.
    return popupsStatistics[name];
}

const FacebookPopupsTimer::FacebookPopupsTimerConfig& FacebookPopupsTimer::GetConfigByIndex(std::int32_t index) const {
    // Clamps the index at both ends: with two steps, -1 gives the first, and 5 gives the second.
    // The last step therefore repeats without end once the list is used up.
    if (index < 0) index = 0;
    if (static_cast<std::size_t>(index) >= facebookPopupsTimerConfig.size()) return facebookPopupsTimerConfig.back();
    return facebookPopupsTimerConfig[static_cast<std::size_t>(index)];
}

// Within a step's count prompts need no wait; once the count is used up, the step's delay since
// the last showing must pass. With a step of 3 showings and 4320 minutes followed by one of 1 and
// 7200, three prompts may come freely, the fourth after three days, and each later one five days
// after the one before.
bool FacebookPopupsTimer::CanShowPopup(const std::string& name) {
    FacebookPopupStatistic& statistic = GetStatisticForPopup(name);
    const FacebookPopupsTimerConfig& step = GetConfigByIndex(statistic.CurrentStepIndex);
    if (statistic.CountInCurrentStep < step.Count) return true;
    // Measured by the device clock. If that was set back, the difference is negative and the
    // answer stays false until the clock catches up.
    double minutes = (DeviceClock::UtcNow() - statistic.LastShowingTime).TotalMinutes();
    return minutes >= step.DelayMinutes;
}

void FacebookPopupsTimer::RecordPopupShowing(const std::string& name) {
    // Takes the same step and makes the same count test as CanShowPopup, so the two have to change
    // together. It does not check whether the showing was allowed; it only counts it.
    FacebookPopupStatistic& statistic = GetStatisticForPopup(name);
    const FacebookPopupsTimerConfig& step = GetConfigByIndex(statistic.CurrentStepIndex);
    if (statistic.CountInCurrentStep < step.Count) {
        ++statistic.CountInCurrentStep;
    } else {
        // The showing after the delay is already the first of the next step, so the count restarts
        // at 1, not 0. The index may run past the end of the list, where the last step keeps
        // applying.
        statistic.CountInCurrentStep = 1;
        ++statistic.CurrentStepIndex;
    }
    statistic.LastShowingTime = DeviceClock::UtcNow();
    // The statistics of all popups are stored under one key, so each showing rewrites the whole
    // set, and the Save follows right away.
    PersistenceManager::SetString(STATISTIC_KEY, JsonIO::Dump(StatisticsToJson(popupsStatistics), Formatting::None));
    PersistenceManager::Save();
}

// ---- FacebookManager ----

namespace {

// The manager as the backend's login and the analytics reports reach it.
class ManagerAccess final : public IFacebookAccess {
public:
    // Each method here forwards to the static manager, so callers that come through this interface
    // meet the same availability checks as direct ones.
    engine::Event<>& Initialized() override { return FacebookManager::Initialized; }
    bool IsAvailable() override { return FacebookManager::IsAvailable(); }
    bool IsInitialized() override { return FacebookManager::IsInitialized(); }
    bool IsLoggedIn() override { return FacebookManager::IsLoggedIn(); }
    bool IsLoggedPreviously() override { return FacebookManager::IsLoggedPreviously(); }
    void LogOut() override { FacebookManager::LogOut(); }
    bool CanShowFacebookPopup(const std::string& name) override { return FacebookManager::CanShowFacebookPopup(name); }
    void RecordFacebookPopupShowing(const std::string& name) override {
        FacebookManager::RecordFacebookPopupShowing(name);
    }
    void GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) override {
        FacebookManager::GetCurrentAccessTokenString(std::move(callback));
    }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> success,
                                  std::function<void(std::string)> error) override {
        FacebookManager::LogInWithReadPermissions(permissions, std::move(success), std::move(error));
    }
    void GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                    std::function<void(std::string)> errorCallback) override {
        FacebookManager::GetFacebookUserInformation(std::move(callback), std::move(errorCallback));
    }
    void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                     const services::ServiceJson& parameters) override {
        FacebookManager::LogAppEvent(logEvent, valueToSum, parameters);
    }
    void LogPurchase(float price, const std::string& currency, const services::ServiceJson& parameters) override {
        FacebookManager::LogPurchase(price, currency, parameters);
    }
};

// Defined before the registration below, because objects in one source file are initialized in the
// order of their definition and the registration hands out this one's address.
ManagerAccess managerAccess;

// Registered before the game starts, and again by the manager's set-up calls.
[[maybe_unused]] const bool managerAccessRegistered = [] {
    FacebookAccess::Register(&managerAccess);
    return true;
}();

}  // namespace

IFacebookManager& FacebookManager::Native() {
    // Built on first use, unless SetNative has put something else here before. The returned
    // reference is good only until SetNative or ResetForTests exchanges the object.
    if (!native) native = std::make_shared<FacebookSdkWrapper>();
    return *native;
}

FacebookPopupsTimer& FacebookManager::PopupsTimer() {
    // Built on first use, because the constructor already reads the configuration and the stored
    // statistics.
    if (!facebookPopupsTimer) facebookPopupsTimer = std::make_unique<FacebookPopupsTimer>(BingoResourcesManager::Instance());
    return *facebookPopupsTimer;
}

bool FacebookManager::IsDisabled() {
    // The default is true: with nothing stored, Facebook stays off until SetIsDisabled(false) is
    // called.
    if (!isDisabled) isDisabled = PersistenceManager::GetBool(FACEBOOK_DISABLED_MODE_KEY, true);
    return *isDisabled;
}

void FacebookManager::SetIsDisabled(bool value) {
    // Skips the write only when the cached value is known and equal; if the flag has not been read
    // yet, the value is stored in any case.
    if (isDisabled && *isDisabled == value) return;
    isDisabled = value;
    PersistenceManager::SetBool(FACEBOOK_DISABLED_MODE_KEY, value);
    PersistenceManager::Save();
    // Makes up for an Init that came while Facebook was unavailable, using the mode it was given
    // then.
    if (!value && needToInit) Init(mode);
}

// Looks for either mark anywhere in the text, with case mattering: "disabled" and "0" give true,
// "1" and "enabled" give false. A missing or empty value does not disable anything.
bool FacebookManager::IsDisabledByRemoteValue(const std::optional<std::string>& value) {
    return value && !value->empty() &&
           (value->find("disabled") != std::string::npos || value->find('0') != std::string::npos);
}

void FacebookManager::Init(PlayfabMode applicationMode) {
    FacebookAccess::Register(&managerAccess);
    // Stored before the availability check, so that the repeated call from SetIsDisabled has it
    // and IsAvailable judges by the latest mode.
    mode = applicationMode;
    if (!IsAvailableInternal()) {
        needToInit = true;
        return;
    }
    // Further calls still update the mode above, but the back end is initialized only once.
    if (isInitCalled) return;
    needToInit = false;
    isInitCalled = true;
    // Subscribed before the back end's Init, so that an Initialized raised inside that call is not
    // missed.
    nativeInitialized = Native().Initialized().Add([] { Native_Initialized(); });
    Native().Init();
}

void FacebookManager::Native_Initialized() {
    // The app is activated before the listeners of Initialized run, so they find that step already
    // done.
    Native().ActivateApp();
    Initialized.Invoke();
}

// Leaves the mode out on purpose of Init, which sets up the back end in any mode; IsAvailable adds
// the mode test for the calls that follow.
bool FacebookManager::IsAvailableInternal() { return !IsDisabled() && Native().IsAvailable(); }
bool FacebookManager::IsAvailable() { return IsAvailableInternal() && mode == PlayfabMode::Enabled; }
bool FacebookManager::IsInitialized() { return IsAvailable() && Native().IsInitialized(); }
bool FacebookManager::IsLoggedIn() { return IsAvailable() && Native().IsLoggedIn(); }
bool FacebookManager::IsLoggedPreviously() { return IsAvailable() && Native().IsLoggedPreviously(); }

bool FacebookManager::CanShowFacebookPopup(const std::string& name) {
    return IsAvailable() && PopupsTimer().CanShowPopup(name);
}

void FacebookManager::RecordFacebookPopupShowing(const std::string& name) { PopupsTimer().RecordPopupShowing(name); }

void FacebookManager::GetCurrentAccessTokenString(std::function<void(std::optional<std::string>)> callback) {
    // When Facebook is unavailable the callback is not called at all, unlike the login and the
    // requests, which report an empty error. Do not make anything depend on an answer here.
    if (IsAvailable()) Native().GetCurrentAccessTokenString(std::move(callback));
}

void FacebookManager::Invite(const std::string& message, const std::string& data) { Native().Invite(message, data); }

void FacebookManager::RemoveInvite(const std::string& requestId, std::function<void(std::string)> callback,
                                   std::function<void(std::string)> errorCallback) {
    // The error callback runs before this returns, so a caller has to have its own state in order
    // before calling. FacebookInvitesHandler, for one, erases the invite first.
    if (!IsAvailable()) {
        if (errorCallback) errorCallback("");
        return;
    }
    Native().FacebookDeleteRequest("/" + requestId, std::move(callback), std::move(errorCallback));
}

void FacebookManager::GetFacebookUserInformation(std::function<void(FacebookFields)> callback,
                                                 std::function<void(std::string)> errorCallback) {
    if (!IsAvailable()) {
        if (errorCallback) errorCallback("");
        return;
    }
    // The error callback goes in twice: the request uses it for a failed transfer, and the lambda
    // hands it on for an answer that arrives but cannot be parsed.
    Native().FacebookGetRequest(
        USER_INFORMATION_PATH,
        [callback, errorCallback](std::string result) { GetFacebookDataFromString(result, callback, errorCallback); },
        errorCallback);
}

void FacebookManager::GetFacebookDataFromString(const std::string& result, std::function<void(FacebookFields)> callback,
                                                std::function<void(std::string)> errorCallback) {
    if (result.empty()) {
        if (errorCallback) errorCallback("Empty Response");
        return;
    }
    std::optional<FacebookProfile> profile;
    try {
        Json json = JsonIO::Parse(result);
        // A literal JSON null is valid and is not an error: the profile stays empty and the
        // callback receives default fields. Broken text such as a cut-off object throws and ends
        // in the error callback.
        if (!json.is_null()) {
            FacebookProfile read;
            JsonIO::Read(json, read);
            profile = std::move(read);
        }
    } catch (const std::exception& e) {
        Analytic::SendError("error_facebook_parse_data", std::current_exception());
        if (errorCallback) errorCallback(e.what());
        return;
    }
    if (!callback) return;
    // Called outside the try, so an exception thrown by the callback is not mistaken for a parsing
    // error.
    callback(profile ? SetFacebookData(*profile) : FacebookFields{});
}

void FacebookManager::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                               std::function<void()> success, std::function<void(std::string)> error) {
    if (!IsAvailable()) {
        if (error) error("");
        return;
    }
    Native().LogInWithReadPermissions(permissions, [success] {
        // Saved before the caller hears of the login, so the logged-in-previously flag is written
        // out even if the success callback ends the session.
        PersistenceManager::Save();
        if (success) success();
    }, std::move(error));
}

void FacebookManager::LogOut() {
    if (IsAvailable()) Native().LogOut();
}

void FacebookManager::LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                                  const services::ServiceJson& parameters) {
    if (IsAvailable()) Native().LogAppEvent(logEvent, valueToSum, parameters);
}

void FacebookManager::LogPurchase(float price, const std::string& currency,
                                  const services::ServiceJson& parameters) {
    if (IsAvailable()) Native().LogPurchase(price, currency, parameters);
}

void FacebookManager::SetNative(std::shared_ptr<IFacebookManager> value) {
    FacebookAccess::Register(&managerAccess);
    // The subscription to the old back end is dropped before that object is released.
    nativeInitialized.Reset();
    // Null means no Facebook at all, not the default. Only an empty native makes Native() build
    // the SDK wrapper, and ResetForTests is what brings that state back.
    native = value ? std::move(value) : std::make_shared<UnavailableFacebook>();
}

void FacebookManager::SetSdk(std::shared_ptr<IFacebookSdk> sdk) {
    if (sdk)
        SetNative(std::make_shared<SdkAdapter>(std::move(sdk)));
    else
        SetNative(nullptr);
}

void FacebookManager::ResetForTests() {
    FacebookAccess::Register(&managerAccess);
    nativeInitialized.Reset();
    native.reset();
    facebookPopupsTimer.reset();
    isInitCalled = false;
    // Only the cached flag is forgotten. The stored flag and the popup statistics stay in
    // persistence and are read again on next use, so a test that needs them empty has to clear
    // them itself.
    isDisabled.reset();
    needToInit = false;
    mode = PlayfabMode::Enabled;
    services::FacebookSdk::Instance().Reset();
}
