#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

// The Facebook user the stand-in logs in as.
struct FacebookUser {
    std::string id;
    std::string name;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string pictureUrl;
};

// One app request waiting for the user: its id and the data text its sender attached.
struct FacebookAppRequest {
    std::string id;
    std::string data;
};

// A Graph API answer as the SDK reports it.
struct FacebookGraphResult {
    std::string error;
    bool cancelled = false;
    std::string rawResult;
};

struct FacebookLoginResult {
    std::string error;
    bool cancelled = false;
};

enum class FacebookLoginOutcome { Success, Cancelled, Failed };

// The Facebook SDK as this machine stands in for it: no network. A test or a tool sets the user
// (a name and a picture address), how the next logins end (success, cancelled by the user, or an
// error) and the app requests waiting. Every answer arrives on a later frame of the calling world,
// as the SDK's callbacks arrive on the main thread. The Graph API knows "/me?fields=..." (the user
// with the waiting app requests) and DELETE of "/<request id>" (a request of the user's only). Like
// the SDK, it keeps a login in the game's data folder until LogOut, and the next launch's Init
// finds it.
class FacebookSdk {
public:
    struct AppEvent {
        std::string name;
        std::optional<float> valueToSum;
        nlohmann::ordered_json parameters;
    };
    struct Invitation {
        std::string message;
        std::vector<std::string> filters;
        std::string data;
    };

    static FacebookSdk& Instance();

    // ---- what the game calls (main thread) ----
    void Init(std::function<void()> onInitComplete);
    bool IsInitialized() const;
    bool IsLoggedIn() const;
    void ActivateApp();
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const FacebookLoginResult&)> done);
    void LogOut();
    // The current token's text; empty when logged out.
    std::string CurrentAccessToken() const;
    // error, then the refreshed token (none when there is none).
    void RefreshCurrentAccessToken(std::function<void(const std::string& error, std::optional<std::string> token)> done);
    void AppRequest(const std::string& message, const std::vector<std::string>& filters, const std::string& data);
    // method "GET" or "DELETE"; a null result stands for the SDK giving no result object.
    void API(const std::string& path, const std::string& method, std::function<void(const FacebookGraphResult*)> done);
    // App events are kept (AppEvents) and handed to the app-events client (the Facebook analytics
    // stand-in), which starts with the first event.
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum, nlohmann::ordered_json parameters);
    // Kept as the event "fb_mobile_purchase" with the currency among its parameters.
    void LogPurchase(float price, const std::string& currency, nlohmann::ordered_json parameters);

    // ---- the stand-in's controls (tests, tools) ----
    void SetUser(std::optional<FacebookUser> user);
    void SetLoginOutcome(FacebookLoginOutcome outcome, std::string error = "");
    // The access token logins give (the backend's Facebook test users are keyed by it).
    void SetAccessToken(std::string token);
    void AddAppRequest(FacebookAppRequest request);
    std::vector<FacebookAppRequest> AppRequests() const;
    std::vector<Invitation> Invitations() const;
    std::vector<AppEvent> AppEvents() const;
    std::vector<std::string> Permissions() const;
    // The next Graph call answers with no result object.
    void DropNextGraphResult();
    void Reset();

private:
    void Later(std::function<void()> action);

    mutable std::mutex mutex_;
    bool initialized_ = false;
    bool loggedIn_ = false;
    std::optional<FacebookUser> user_;
    FacebookLoginOutcome outcome_ = FacebookLoginOutcome::Success;
    std::string outcomeError_;
    std::string token_ = "local-facebook-token";
    std::vector<FacebookAppRequest> requests_;
    std::vector<Invitation> invitations_;
    std::vector<AppEvent> events_;
    std::vector<std::string> permissions_;
    bool dropNextGraph_ = false;
};

}  // namespace services
