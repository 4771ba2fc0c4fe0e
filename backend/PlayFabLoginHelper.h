/*
 * Offers the login states one call per login or link operation, with results delivered through
 * callbacks instead of return values. Backend failures arrive as PlayFabError, while failures of
 * the Facebook or Apple sign-in itself arrive as text. Calls that need an external token can
 * finish long after they return.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/playfab/PlayFabModels.h"
#include "backend/FacebookFields.h"

namespace services {
class PlayFabClient;
}

// Builds each login and link request of the login states and, for the Facebook and Apple logins,
// first obtains the external token.
class PlayFabLoginHelper {
public:
    using LoginCallback = std::function<void(const services::LoginResult&)>;
    using LinkCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const services::PlayFabError&)>;
    using TextErrorCallback = std::function<void(const std::string&)>;

    // The client must not be null, since the methods use it without a check.
    explicit PlayFabLoginHelper(std::shared_ptr<services::PlayFabClient> client);

    // Every login asks for the player profile with its display name.
    static services::GetPlayerCombinedInfoRequestParams GetInfoRequestParameters();
    std::string TitleId() const;

    // Creates the account when the device id is unknown.
    void LoginUsingDeviceId(const std::string& titleId, LoginCallback resultCallback, ErrorCallback errorCallback);
    void LinkDeviceId(LinkCallback resultCallback, ErrorCallback errorCallback);
    // Needs a Facebook token already; without one errorCallback gets InvalidParams.
    void LinkFacebookAccount(LinkCallback resultCallback, ErrorCallback errorCallback);
    // A missing token after sign-in goes to errorCallback, and a failed sign-in to
    // facebookErrorCallback.
    void LoginWithFacebook(bool createAccount, const std::string& titleId, LoginCallback resultCallback,
                           ErrorCallback errorCallback, TextErrorCallback facebookErrorCallback);
    // With isAuthorized true, the stored identity token is sent without a new sign-in.
    void LoginWithAppleId(bool createAccount, const std::string& titleId, LoginCallback resultCallback,
                          ErrorCallback errorCallback, TextErrorCallback appleErrorCallback, bool isAuthorized);
    void LinkAppleId(LinkCallback resultCallback, ErrorCallback errorCallback);
    void ProcessAppleError();
    void GetFacebookUserInformation(std::function<void(FacebookFields)> callbackResult,
                                    TextErrorCallback facebookErrorCallback);
    void LinkCustomId(LinkCallback resultCallback, ErrorCallback errorCallback);
    void LoginWithCustomId(const std::string& titleId, LoginCallback resultCallback, ErrorCallback errorCallback);

private:
    // Expects the Facebook sign-in to be done; it opens no dialog itself.
    void SendFacebookLogin(bool createAccount, const std::string& titleId, LoginCallback resultCallback,
                           ErrorCallback errorCallback, TextErrorCallback facebookErrorCallback);

    std::shared_ptr<services::PlayFabClient> client;
};
