#pragma once

#include <memory>
#include <optional>

#include "backend/PlayFabLoginHelper.h"
#include "backend/PlayFabState.h"

// Chooses how to log in: the first device login of the installation, a guest device login, a Facebook
// login, or the login popup that lets the player choose.
class PrepareToLoginState : public PlayFabState {
public:
    PrepareToLoginState(Player* player, PlayFabPlayerConverter* converter, bool isOnline, bool forceShowLoginPopup,
                        bool canPauseGame)
        : PlayFabState(player, converter, isOnline, canPauseGame), forceShowLoginPopup(forceShowLoginPopup) {}
    void Enter() override;
    std::string GetName() const override { return "PrepareToLogin"; }

private:
    void ShowLoginPopup();
    void Choose(std::shared_ptr<IPlayFabManagerState> next, const char* event);
    void LoginAsGuest(bool fromDialog);
    void LoginWithFacebook(bool fromDialog);

    bool forceShowLoginPopup;
    bool chosen = false;
};

// The first login of the installation: a device login that creates the account.
class FirstTimeCheckLogin : public PlayFabState {
public:
    FirstTimeCheckLogin(Player* player, PlayFabPlayerConverter* converter, bool canPauseGame)
        : PlayFabState(player, converter, true, canPauseGame) {}
    void Enter() override;
    std::string GetName() const override { return "FirstTimeCheckLogin"; }
};

// A guest login with the device id.
class LoginState : public PlayFabState {
public:
    LoginState(Player* player, PlayFabPlayerConverter* converter, bool isOnline, bool fromDialog, bool canPauseGame)
        : PlayFabState(player, converter, isOnline, canPauseGame), fromDialog(fromDialog) {}
    void Enter() override;
    std::string GetName() const override { return "Login"; }

private:
    bool fromDialog;
};

// A login with the Facebook access token, linking this device's account when the backend does not
// know the Facebook account yet.
class LoginWithFacebookState : public PlayFabState {
public:
    LoginWithFacebookState(Player* player, PlayFabPlayerConverter* converter, bool isOnline, bool fromDialog,
                           bool canPauseGame)
        : PlayFabState(player, converter, isOnline, canPauseGame), fromDialog(fromDialog) {}
    void Enter() override;
    std::string GetName() const override { return "LoginWithFacebook"; }

private:
    void OnLoginResult(const services::LoginResult& result, bool canLinkDevice);
    void Finish(const services::LoginResult& result, std::optional<FacebookFields> fields);
    void OnPlayFabError(const services::PlayFabError& error);
    void OnFacebookError(const std::string& error);

    bool fromDialog;
    std::optional<services::LoginResult> lastLoginResult;
    std::unique_ptr<PlayFabLoginHelper> loginManager;
};

// A login with the Apple identity token (never entered where Apple sign-in is unavailable).
class LoginWithAppleIdState : public PlayFabState {
public:
    LoginWithAppleIdState(Player* player, PlayFabPlayerConverter* converter, bool isOnline, bool fromDialog,
                          bool canPauseGame, bool isAuthorized)
        : PlayFabState(player, converter, isOnline, canPauseGame), fromDialog(fromDialog), isAuthorized(isAuthorized) {}
    void Enter() override;
    std::string GetName() const override { return "LoginWithAppleId"; }

private:
    void OnLoginResult(const services::LoginResult& result, bool canLinkDevice);
    void OnPlayFabError(const services::PlayFabError& error);
    void OnAppleError(const std::string& error);

    bool fromDialog;
    bool isAuthorized;
    std::optional<services::LoginResult> lastLoginResult;
    std::unique_ptr<PlayFabLoginHelper> loginManager;
};

// The game plays on the local player; the whole login is tried again after a wait.
class OfflineState : public PlayFabState {
public:
    OfflineState(Player* player, PlayFabPlayerConverter* converter, bool canPauseGame)
        : PlayFabState(player, converter, false, canPauseGame) {}
    void Enter() override;
    std::string GetName() const override { return "Offline"; }

    // The relogin wait, read once per run from the configuration.
    static float ReloginWait();
    static constexpr float InternetWait = 1;
    static void ResetForTests() { reloginWait.reset(); }

private:
    static engine::Routine Reconnect(std::shared_ptr<OfflineState> self);
    bool ServerReachable() const;
    static inline std::optional<float> reloginWait;
    // The client had a server to reach when the game went offline.
    bool serverOnEntry = true;
};
