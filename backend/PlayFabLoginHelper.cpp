/*
 * Turns login and link calls into PlayFab client requests and passes the answers on to the
 * caller's callbacks. Device and custom-id logins send at once, while Facebook and Apple logins
 * may first wait for an SDK to start or for the player to sign in. The steps that wait capture the
 * shared client instead of this, so a pending login does not need the helper to stay alive.
 */
#include "backend/PlayFabLoginHelper.h"

#include "backend/DeviceIdentity.h"
#include "backend/FacebookAccess.h"
#include "backend/SignInWithAppleManager.h"
#include "core/Dispatcher.h"
#include "services/playfab/PlayFabClient.h"

namespace {

// Gives a local failure the shape of a backend error, so a missing token reaches the caller
// through the same ErrorCallback as a rejected request.
services::PlayFabError InvalidParams(const std::string& message) {
    services::PlayFabError error;
    error.Error = static_cast<std::int32_t>(services::PlayFabErrorCode::InvalidParams);
    error.ErrorMessage = message;
    error.ErrorName = "InvalidParams";
    return error;
}

// Calling an empty std::function throws, so the wrapper lets a caller leave out the result
// callback. The error callback gets no such wrapper and goes to the client as it is.
PlayFabLoginHelper::LoginCallback Forward(PlayFabLoginHelper::LoginCallback callback) {
    return [callback](const services::LoginResult& result) {
        if (callback) callback(result);
    };
}

}  // namespace

PlayFabLoginHelper::PlayFabLoginHelper(std::shared_ptr<services::PlayFabClient> client) : client(std::move(client)) {}

services::GetPlayerCombinedInfoRequestParams PlayFabLoginHelper::GetInfoRequestParameters() {
    services::GetPlayerCombinedInfoRequestParams parameters;
    parameters.GetPlayerProfile = true;
    services::PlayerProfileViewConstraints constraints;
    constraints.ShowDisplayName = true;
    parameters.ProfileConstraints = constraints;
    return parameters;
}

std::string PlayFabLoginHelper::TitleId() const {
    return client->TitleId();
}

void PlayFabLoginHelper::LoginUsingDeviceId(const std::string& titleId, LoginCallback resultCallback,
                                            ErrorCallback errorCallback) {
    const Device& device = PlayFabDeviceUtility::Device();
    services::LoginWithAndroidDeviceIDRequest request;
    request.AndroidDeviceId = device.Id;
    request.TitleId = titleId;
    // With this flag PlayFab makes an account for an unknown device id instead of answering with
    // an error.
    request.CreateAccount = true;
    request.AndroidDevice = device.Model;
    request.OS = device.OS;
    request.InfoRequestParameters = GetInfoRequestParameters();
    client->LoginWithAndroidDeviceID(request, Forward(std::move(resultCallback)), std::move(errorCallback));
}

void PlayFabLoginHelper::LinkDeviceId(LinkCallback resultCallback, ErrorCallback errorCallback) {
    // The same id that LoginUsingDeviceId sends, so a later device login reaches the account
    // linked here.
    services::LinkAndroidDeviceIDRequest request{PlayFabDeviceUtility::Device().Id, true};
    client->LinkAndroidDeviceID(
        request,
        [resultCallback](const services::EmptyResult&) {
            if (resultCallback) resultCallback();
        },
        std::move(errorCallback));
}

void PlayFabLoginHelper::LinkFacebookAccount(LinkCallback resultCallback, ErrorCallback errorCallback) {
    // The token arrives through a callback; a local copy of the client stays valid there even if
    // this helper is destroyed first.
    auto client = this->client;
    FacebookAccess::GetCurrentAccessTokenString([client, resultCallback, errorCallback](std::optional<std::string> token) {
        // Without a token no request goes out, and the caller gets InvalidParams instead.
        if (!token || token->empty()) {
            if (errorCallback) errorCallback(InvalidParams("Facebook access token is empty"));
            return;
        }
        client->LinkFacebookAccount(
            services::LinkFacebookAccountRequest{*token, true},
            [resultCallback](const services::EmptyResult&) {
                if (resultCallback) resultCallback();
            },
            errorCallback);
    });
}

void PlayFabLoginHelper::LoginWithFacebook(bool createAccount, const std::string& titleId, LoginCallback resultCallback,
                                           ErrorCallback errorCallback, TextErrorCallback facebookErrorCallback) {
    // The Facebook SDK's events may come from elsewhere: the next step runs on the main loop.
    auto client = this->client;
    // Captures by value, because it can run from the SDK's initialization event, long after
    // LoginWithFacebook has returned.
    auto next = [client, createAccount, titleId, resultCallback, errorCallback, facebookErrorCallback] {
        Dispatcher::ExecuteInUpdate(
            [client, createAccount, titleId, resultCallback, errorCallback, facebookErrorCallback] {
                // A temporary helper around the captured client reaches the private
                // SendFacebookLogin without relying on the original helper.
                PlayFabLoginHelper helper(client);
                // A current or earlier Facebook session skips the permission dialog.
                // SendFacebookLogin still checks the token, so a session that yields none ends in
                // InvalidParams.
                if (FacebookAccess::IsLoggedIn() || FacebookAccess::IsLoggedPreviously()) {
                    helper.SendFacebookLogin(createAccount, titleId, resultCallback, errorCallback, facebookErrorCallback);
                    return;
                }
                FacebookAccess::LogInWithReadPermissions(
                    {"public_profile", "email", "user_friends"},
                    [client, createAccount, titleId, resultCallback, errorCallback, facebookErrorCallback] {
                        PlayFabLoginHelper(client).SendFacebookLogin(createAccount, titleId, resultCallback, errorCallback,
                                                                     facebookErrorCallback);
                    },
                    facebookErrorCallback);
            },
            1);
    };
    // When the SDK is already up there is no initialization event left to wait for, so the login
    // continues directly.
    if (FacebookAccess::IsInitialized()) {
        next();
        return;
    }
    // The handler has to remove itself, but its token is known only once AddToken returns. The
    // shared int carries the value into the lambda, and the removal keeps a later event from
    // starting this login again.
    auto token = std::make_shared<int>(0);
    *token = FacebookAccess::Initialized().AddToken([token, next] {
        FacebookAccess::Initialized().Remove(*token);
        next();
    });
}

// The last step of both Facebook paths: it fetches the access token after sign-in and sends the
// login request.
void PlayFabLoginHelper::SendFacebookLogin(bool createAccount, const std::string& titleId, LoginCallback resultCallback,
                                           ErrorCallback errorCallback, TextErrorCallback) {
    auto client = this->client;
    FacebookAccess::GetCurrentAccessTokenString(
        [client, createAccount, titleId, resultCallback, errorCallback](std::optional<std::string> token) {
            if (!token || token->empty()) {
                if (errorCallback) errorCallback(InvalidParams("Facebook access token is empty"));
                return;
            }
            services::LoginWithFacebookRequest request;
            request.AccessToken = *token;
            request.TitleId = titleId;
            // When false, PlayFab answers an unknown Facebook account with an error, which leaves
            // the caller free to link an existing account instead.
            request.CreateAccount = createAccount;
            request.InfoRequestParameters = GetInfoRequestParameters();
            client->LoginWithFacebook(request, Forward(resultCallback), errorCallback);
        });
}

void PlayFabLoginHelper::LoginWithAppleId(bool createAccount, const std::string& titleId, LoginCallback resultCallback,
                                          ErrorCallback errorCallback, TextErrorCallback appleErrorCallback,
                                          bool isAuthorized) {
    auto client = this->client;
    // Reads the identity token when it runs, not when it is built, so after a sign-in it picks up
    // the token that sign-in left behind.
    auto send = [client, createAccount, titleId, resultCallback, errorCallback] {
        services::LoginWithAppleRequest request;
        request.IdentityToken = SignInWithAppleManager::GetLastIdentityToken();
        request.TitleId = titleId;
        request.CreateAccount = createAccount;
        request.InfoRequestParameters = GetInfoRequestParameters();
        client->LoginWithApple(request, Forward(resultCallback), errorCallback);
    };
    // An already authorized player skips the sign-in, and the last stored identity token is sent
    // as it is.
    if (isAuthorized) {
        send();
        return;
    }
    SignInWithAppleManager* manager = SignInWithAppleManager::Instance();
    // This failure happens before any backend request, so it goes to the Apple text callback and
    // not to errorCallback.
    if (!manager) {
        if (appleErrorCallback) appleErrorCallback("Sign in with Apple is not available");
        return;
    }
    // Holds the LoggedIn token first and the Error token second. It is shared because either
    // handler has to remove both subscriptions.
    auto tokens = std::make_shared<std::pair<int, int>>();
    auto stop = [tokens] {
        // The manager is looked up again since it may be gone by the time a handler runs.
        if (SignInWithAppleManager* m = SignInWithAppleManager::Instance()) {
            m->LoggedIn.Remove(tokens->first);
            m->Error.Remove(tokens->second);
        }
    };
    tokens->first = manager->LoggedIn.AddToken([stop, send] {
        // Unsubscribing before sending keeps a later sign-in from repeating this login.
        stop();
        send();
    });
    tokens->second = manager->Error.AddToken([stop, appleErrorCallback](const std::string& error) {
        stop();
        if (appleErrorCallback) appleErrorCallback(error);
    });
    // Comes last so that both handlers are in place even if the sign-in answers immediately.
    manager->Login();
}

void PlayFabLoginHelper::LinkAppleId(LinkCallback resultCallback, ErrorCallback errorCallback) {
    client->LinkApple(
        services::LinkAppleRequest{SignInWithAppleManager::GetLastIdentityToken(), true},
        [resultCallback](const services::EmptyResult&) {
            if (resultCallback) resultCallback();
        },
        std::move(errorCallback));
}

// Drops the stored identity token, which LoginWithAppleId with isAuthorized and LinkAppleId would
// otherwise send again.
void PlayFabLoginHelper::ProcessAppleError() {
    SignInWithAppleManager::ClearIdentityToken();
}

void PlayFabLoginHelper::GetFacebookUserInformation(std::function<void(FacebookFields)> callbackResult,
                                                    TextErrorCallback facebookErrorCallback) {
    FacebookAccess::GetFacebookUserInformation(std::move(callbackResult), std::move(facebookErrorCallback));
}

// The custom id is the device id, the same value LoginWithCustomId sends.
void PlayFabLoginHelper::LinkCustomId(LinkCallback resultCallback, ErrorCallback errorCallback) {
    client->LinkCustomID(
        services::LinkCustomIDRequest{PlayFabDeviceUtility::Device().Id, true},
        [resultCallback](const services::EmptyResult&) {
            if (resultCallback) resultCallback();
        },
        std::move(errorCallback));
}

void PlayFabLoginHelper::LoginWithCustomId(const std::string& titleId, LoginCallback resultCallback,
                                           ErrorCallback errorCallback) {
    services::LoginWithCustomIDRequest request;
    request.CustomId = PlayFabDeviceUtility::Device().Id;
    request.TitleId = titleId;
    request.CreateAccount = true;
    request.InfoRequestParameters = GetInfoRequestParameters();
    client->LoginWithCustomID(request, Forward(std::move(resultCallback)), std::move(errorCallback));
}
