/*
 * Plays the Facebook SDK from local state: a scripted user, login outcome and token decide what
 * login, token refresh and graph calls answer. Those calls and Init do their work in actions
 * posted to the current world, so their callbacks come later and not inside the call, while
 * logging out, the setters and the getters act at once. All fields are guarded by mutex_, which is
 * released before a callback or the analytics service is called, so a callback may use the object
 * again. The login also leaves a marker file in the data folder, which Init reads to restore it.
 */
#include "services/facebook/FacebookSdk.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/World.h"
#include "engine/storage/FileSystem.h"
#include "services/analytics/AnalyticsService.h"

namespace services {

namespace {

// The SDK keeps its login on the device, so the player stays logged in from one launch to the next
// until he logs out.
std::filesystem::path SessionFile() {
    const std::string& folder = engine::Application::persistentDataPath();
    // Without a data folder the path stays empty, which the helpers below take as no storage;
    // joining the name to an empty folder would give a path relative to the working directory.
    return folder.empty() ? std::filesystem::path() : std::filesystem::path(folder) / "facebook_sdk_session";
}

// Only the file's existence counts; its text is not read.
bool SessionKept() {
    std::filesystem::path file = SessionFile();
    return !file.empty() && engine::FileSystem::FileExists(file);
}

// Through the data folder's own file operations: written whole or not at all, a failure logged.
void KeepSession(bool loggedIn) {
    std::filesystem::path file = SessionFile();
    if (file.empty()) return;
    if (loggedIn)
        engine::FileSystem::WriteAllText(file, "logged_in\n");
    else
        engine::FileSystem::Delete(file);
}

}  // namespace

FacebookSdk& FacebookSdk::Instance() {
    static FacebookSdk instance;
    return instance;
}

// Takes the world that is current at the time of the call, so one must exist before any of the
// calls that answer through a callback.
void FacebookSdk::Later(std::function<void()> action) { engine::World::Current().Post(std::move(action)); }

void FacebookSdk::Init(std::function<void()> onInitComplete) {
    Later([this, onInitComplete = std::move(onInitComplete)] {
        {
            std::lock_guard lock(mutex_);
            initialized_ = true;
            // The login of an earlier launch, as long as the stand-in has the user it was made for.
            if (user_ && outcome_ == FacebookLoginOutcome::Success && SessionKept()) loggedIn_ = true;
        }
        if (onInitComplete) onInitComplete();
    });
}

bool FacebookSdk::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

bool FacebookSdk::IsLoggedIn() const {
    std::lock_guard lock(mutex_);
    return loggedIn_;
}

void FacebookSdk::ActivateApp() { LogAppEvent("fb_mobile_activate_app", std::nullopt, {}); }

void FacebookSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                           std::function<void(const FacebookLoginResult&)> done) {
    {
        std::lock_guard lock(mutex_);
        // Recorded at the call and replaced by the next login, whatever the outcome. The user and
        // the outcome are read later, in the action, so a change made before the world runs it
        // still counts.
        permissions_ = permissions;
    }
    Later([this, done = std::move(done)] {
        FacebookLoginResult result;
        {
            std::lock_guard lock(mutex_);
            // Having no user fails the login even when the outcome is Success or Cancelled.
            // Failure and cancellation leave an existing login and its file untouched.
            if (!user_ || outcome_ == FacebookLoginOutcome::Failed) {
                result.error = outcomeError_.empty() ? "Login failed" : outcomeError_;
            } else if (outcome_ == FacebookLoginOutcome::Cancelled) {
                result.cancelled = true;
            } else {
                loggedIn_ = true;
                // Written under the lock together with the flag, so that a LogOut from another
                // thread cannot come between the two and leave them disagreeing.
                KeepSession(true);
            }
        }
        if (done) done(result);
    });
}

void FacebookSdk::LogOut() {
    std::lock_guard lock(mutex_);
    loggedIn_ = false;
    KeepSession(false);
}

std::string FacebookSdk::CurrentAccessToken() const {
    std::lock_guard lock(mutex_);
    return loggedIn_ ? token_ : std::string();
}

void FacebookSdk::RefreshCurrentAccessToken(
    std::function<void(const std::string& error, std::optional<std::string> token)> done) {
    Later([this, done = std::move(done)] {
        std::string error;
        std::optional<std::string> token;
        {
            std::lock_guard lock(mutex_);
            if (loggedIn_)
                token = token_;
            else
                error = "No current access token";
        }
        if (done) done(error, token);
    });
}

void FacebookSdk::AppRequest(const std::string& message, const std::vector<std::string>& filters,
                             const std::string& data) {
    std::lock_guard lock(mutex_);
    // Outgoing invitations are only recorded; they are kept apart from requests_, the incoming
    // ones that the graph call lists and deletes.
    invitations_.push_back({message, filters, data});
}

void FacebookSdk::API(const std::string& path, const std::string& method,
                      std::function<void(const FacebookGraphResult*)> done) {
    bool drop = false;
    {
        std::lock_guard lock(mutex_);
        // Taken at the call and not in the action, so the drop belongs to the first API call after
        // DropNextGraphResult, even if others are queued before the world runs.
        drop = dropNextGraph_;
        dropNextGraph_ = false;
    }
    Later([this, path, method, drop, done = std::move(done)] {
        FacebookGraphResult result;
        {
            std::lock_guard lock(mutex_);
            if (!loggedIn_ || !user_) {
                // The user is checked as well as the login, because SetUser can remove the user
                // without touching loggedIn_.
                result.error = "An active access token must be used to query information about the current user.";
            } else if (method == "GET" && path.rfind("/me?", 0) == 0) {
                nlohmann::json me{{"id", user_->id},
                                  {"name", user_->name},
                                  {"first_name", user_->firstName},
                                  {"last_name", user_->lastName},
                                  {"picture", {{"data", {{"url", user_->pictureUrl}, {"width", 256}, {"height", 256},
                                                         {"is_silhouette", false}}}}}};
                if (!user_->email.empty()) me["email"] = user_->email;
                // Like the email above, the key is left out when there is nothing to report, so
                // readers must allow for its absence.
                if (!requests_.empty()) {
                    nlohmann::json data = nlohmann::json::array();
                    for (const auto& request : requests_) data.push_back({{"id", request.id}, {"data", request.data}});
                    me["apprequests"] = {{"data", data}};
                }
                result.rawResult = me.dump();
            } else if (method == "DELETE" && path.size() > 1 && path[0] == '/') {
                // The path without its slash is the request id: "/123" deletes the request "123".
                // With duplicate ids only the first added goes, and a repeated delete of a single
                // request gets the error.
                std::string id = path.substr(1);
                auto it = std::find_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.id == id; });
                if (it == requests_.end()) {
                    result.error = "Unsupported delete request.";
                } else {
                    requests_.erase(it);
                    result.rawResult = R"({"success":true})";
                }
            } else {
                result.error = "Unknown path components: " + path;
            }
        }
        // A dropped result reaches the callback as null, but the work above has been done, so a
        // dropped delete has still removed its request. The pointer is to a local and is valid
        // only during the callback.
        if (done) done(drop ? nullptr : &result);
    });
}

namespace {
AnalyticsService& AppEventsClient() {
    AnalyticsService& service = AnalyticsService::Facebook();
    // Started on first use, so events can be logged before Init; later calls find the service
    // running.
    if (!service.IsStarted()) service.Start(ServiceJson::object(), engine::Application::persistentDataPath());
    return service;
}
}  // namespace

void FacebookSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                              nlohmann::ordered_json parameters) {
    // The {} passed by ActivateApp arrives as a JSON null; this turns it, and any other value that
    // is not an object, into an empty object.
    if (!parameters.is_object()) parameters = nlohmann::ordered_json::object();
    ServiceJson values = {{"name", name}};
    if (valueToSum) values["valueToSum"] = *valueToSum;
    // Copied here because the original is moved into the event record below.
    values["parameters"] = parameters;
    {
        std::lock_guard lock(mutex_);
        events_.push_back({name, valueToSum, std::move(parameters)});
    }
    AppEventsClient().Call("logAppEvent", std::move(values));
}

void FacebookSdk::LogPurchase(float price, const std::string& currency, nlohmann::ordered_json parameters) {
    if (!parameters.is_object()) parameters = nlohmann::ordered_json::object();
    ServiceJson values = {{"price", price}, {"currency", currency}, {"parameters", parameters}};
    // Added after values was built, so the recorded event carries fb_currency among its parameters
    // while the service gets the currency only as its own field.
    parameters["fb_currency"] = currency;
    {
        std::lock_guard lock(mutex_);
        events_.push_back({"fb_mobile_purchase", price, std::move(parameters)});
    }
    AppEventsClient().Call("logPurchase", std::move(values));
}

void FacebookSdk::SetUser(std::optional<FacebookUser> user) {
    std::lock_guard lock(mutex_);
    user_ = std::move(user);
}

void FacebookSdk::SetLoginOutcome(FacebookLoginOutcome outcome, std::string error) {
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    outcomeError_ = std::move(error);
}

void FacebookSdk::SetAccessToken(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

void FacebookSdk::AddAppRequest(FacebookAppRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<FacebookAppRequest> FacebookSdk::AppRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<FacebookSdk::Invitation> FacebookSdk::Invitations() const {
    std::lock_guard lock(mutex_);
    return invitations_;
}

std::vector<FacebookSdk::AppEvent> FacebookSdk::AppEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> FacebookSdk::Permissions() const {
    std::lock_guard lock(mutex_);
    return permissions_;
}

void FacebookSdk::DropNextGraphResult() {
    std::lock_guard lock(mutex_);
    dropNextGraph_ = true;
}

// Clears memory only: the session file stays, so a later Init with a user set can restore the
// login, as after a relaunch. Actions already posted are not cancelled and will run against the
// cleared state.
void FacebookSdk::Reset() {
    std::lock_guard lock(mutex_);
    initialized_ = false;
    loggedIn_ = false;
    user_.reset();
    outcome_ = FacebookLoginOutcome::Success;
    outcomeError_.clear();
    token_ = "local-facebook-token";
    requests_.clear();
    invitations_.clear();
    events_.clear();
    permissions_.clear();
    dropNextGraph_ = false;
}

}  // namespace services
