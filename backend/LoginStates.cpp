/*
 * Runs the backend login as a chain of states, each of which starts its work in Enter and hands
 * over with ExitTo. PrepareToLoginState picks a guest, Facebook or Apple login; a successful login
 * carries its result to LockAccountState. Facebook and Apple logins that find no account fall back
 * to the device login and link the new identity to it. OfflineState lets the game run and later
 * starts again from PrepareToLoginState. Callbacks hold a shared pointer to their state, which
 * keeps it alive until they have run.
 */
#include "backend/LoginStates.h"

#include "analytics/Analytic.h"
#include "backend/FacebookAccess.h"
#include "backend/PlayFabManager.h"
#include "backend/SynchronizationStates.h"
#include "backend/popups/BackendPopups.h"
#include "core/Constants.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/config/ApplicationConfig.h"
#include "core/config/BingoConfig.h"
#include "engine/Application.h"
#include "player/Player.h"
#include "ui/MessagePopupControllers.h"
#include "services/playfab/PlayFabClient.h"
#include "ui/PopupsManager.h"

namespace {

bool InternetReachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// Falls back to the default client, so the states can also log in when no manager exists.
std::shared_ptr<services::PlayFabClient> Client() {
    PlayFabManager* manager = PlayFabManager::Instance();
    return manager ? manager->Client() : services::PlayFabClient::DefaultInstance();
}

}  // namespace

// ---- PrepareToLoginState ----

void PrepareToLoginState::Enter() {
    // Tested before the timeout starts: with no network there is no login to time.
    if (!InternetReachable()) {
        ExitToOfflineState();
        return;
    }
    if (PlayFabManager* manager = Manager()) manager->StartTimeoutCounting();
    // A stored 0 or no stored value means no login was recorded yet. That case comes before the
    // Facebook checks, so the first login uses the device and shows no popup.
    if (PersistenceManager::GetInt(WAS_LOGIN_KEY, 0) == 0) {
        ExitTo(std::make_shared<FirstTimeCheckLogin>(player, converter, canPauseGame));
        return;
    }
    // This guest login passes true for fromDialog although no dialog was shown; the guest logins
    // further down pass false. LoginState copies the flag into the login data.
    if (!FacebookAccess::IsAvailable()) {
        LoginAsGuest(true);
        return;
    }
    // A forced popup goes ahead of the rules below: it is neither checked with
    // CanShowFacebookPopup nor recorded as shown. The Facebook and Apple states come back this way
    // after an error, so the player can choose again.
    if (forceShowLoginPopup) {
        ShowLoginPopup();
    } else if (isOnline) {
        if (player && player->ConnectedToFacebook()) {
            LoginWithFacebook(false);
        } else if (FacebookAccess::CanShowFacebookPopup(Popup::LOGIN)) {
            // Recorded before the popup is opened, so the showing counts even if the popup then
            // fails to appear.
            FacebookAccess::RecordFacebookPopupShowing(Popup::LOGIN);
            ShowLoginPopup();
        } else {
            LoginAsGuest(false);
        }
    } else if (player && player->ConnectedToFacebook() && FacebookAccess::IsLoggedIn()) {
        // A login that is not online, such as a reconnect from OfflineState, shows no popup here.
        // Facebook is used just when its session is still live; a connected player without one
        // goes in as a guest first, and LoginState then moves on to Facebook.
        LoginWithFacebook(false);
    } else {
        LoginAsGuest(false);
    }
}

void PrepareToLoginState::LoginAsGuest(bool fromDialog) {
    ExitTo(std::make_shared<LoginState>(player, converter, isOnline, fromDialog, canPauseGame));
}

void PrepareToLoginState::LoginWithFacebook(bool fromDialog) {
    ExitTo(std::make_shared<LoginWithFacebookState>(player, converter, isOnline, fromDialog, canPauseGame));
}

void PrepareToLoginState::ShowLoginPopup() {
    PlayFabManager* manager = Manager();
    PopupsManager* popups = manager ? manager->Popups() : nullptr;
    LoadingScreen::Show(Constants::LoadingSource::PLAY_FAB);
    LoginPopupController* popup = popups ? popups->ShowLoginPopup() : nullptr;
    // With no popup there would be no event to move the login on, so it continues as a guest.
    if (!popup) {
        Logger::LogError("The login popup cannot be shown", LoggerGroups::PLAY_FAB);
        LoginAsGuest(false);
        return;
    }
    Analytic::SendUniqueEvent("show_login_dialog");
    // The player may take any time to choose, and that must not count as a slow login. Choose
    // resumes the count; the fallback above returns earlier and leaves it running.
    if (manager) manager->PauseTimeoutCounting();
    // The handlers share ownership of the state, which has to live until the player chooses.
    auto self = Self<PrepareToLoginState>();
    popup->FacebookSelected.AddToken([self] {
        self->Choose(std::make_shared<LoginWithFacebookState>(self->player, self->converter, self->isOnline, true,
                                                              self->canPauseGame),
                     "login_dialog_facebook");
    });
    popup->GuestSelected.AddToken([self] {
        self->Choose(std::make_shared<LoginState>(self->player, self->converter, self->isOnline, true, self->canPauseGame),
                     "login_dialog_guest");
    });
    popup->AppleIdSelected.AddToken([self] {
        self->Choose(std::make_shared<LoginWithAppleIdState>(self->player, self->converter, self->isOnline, true,
                                                             self->canPauseGame, false),
                     "login_dialog_apple_id");
    });
    // Closed without a choice (the back key, or every popup hidden): taken as a cancel, the login
    // goes on as a guest instead of waiting for ever behind the overlay.
    // A popup that hides within the call of a choice reports Hidden before the choice's event: the
    // choice it keeps is left to that event.
    popup->Hidden.AddToken([self](PopupController& sender, const EventArgs&) {
        // A popup that hides after its choice was handled ends up here, and the hiding must not
        // start a second login.
        if (self->chosen) return;
        auto* login = dynamic_cast<LoginPopupController*>(&sender);
        if (login && login->Chosen() != LoginPopupController::Choice::None) return;
        // Differs from a chosen guest login in two ways: fromDialog is false, and the null event
        // means no analytics event is sent.
        self->Choose(std::make_shared<LoginState>(self->player, self->converter, self->isOnline, false, self->canPauseGame),
                     nullptr);
    });
}

// The single way out of the popup. The first call wins, so two events from one popup cannot start
// two logins.
void PrepareToLoginState::Choose(std::shared_ptr<IPlayFabManagerState> next, const char* event) {
    if (chosen) return;
    chosen = true;
    if (event) Analytic::SendUniqueEvent(event);
    // Resumed before the exit, so the next state's requests run against the timeout again.
    if (PlayFabManager* manager = Manager()) manager->ResumeTimeoutCounting();
    ExitTo(std::move(next));
}

// ---- FirstTimeCheckLogin ----

void FirstTimeCheckLogin::Enter() {
    auto self = Self<FirstTimeCheckLogin>();
    // A local helper is enough because the callbacks below make no further calls on it. The
    // Facebook and Apple states keep theirs as a member for their follow-up requests.
    PlayFabLoginHelper helper(Client());
    helper.LoginUsingDeviceId(
        helper.TitleId(),
        [self](const services::LoginResult& result) {
            self->SaveLoginFlag();
            if (result.NewlyCreated) {
                Analytic::SendUniqueEvent("first_open_new_playfab_user");
                // A new backend account can meet a player who already has local data; just then is
                // it also reported which configuration that player was created from.
                if (self->player && self->player->HasData())
                    Analytic::SendEvent(self->player->Statistic().WasCreatedFromRemoteConfig()
                                            ? "player_created_from_remote_config"
                                            : "player_created_from_local_config");
            }
            auto data = PlayFabLoginData::FromLoginResult(result);
            data->FromDialog = false;
            self->ExitTo(std::make_shared<LockAccountState>(self->player, self->converter, data, "", self->canPauseGame));
        },
        [self](const services::PlayFabError& error) { self->ProcessError(&error); });
}

// ---- LoginState ----

void LoginState::Enter() {
    auto self = Self<LoginState>();
    PlayFabLoginHelper helper(Client());
    helper.LoginUsingDeviceId(
        helper.TitleId(),
        [self](const services::LoginResult& result) {
            self->SaveLoginFlag();
            // Finishes the quiet reconnect of a player connected to Facebook whose session is
            // gone. The device login has shown that the backend answers, so the Facebook login,
            // which may need the player, is started now. Example: not online, connected,
            // available, not logged in leads to LoginWithFacebookState with isOnline true.
            if (!self->isOnline && self->player && self->player->ConnectedToFacebook() && FacebookAccess::IsAvailable() &&
                !FacebookAccess::IsLoggedIn()) {
                // The device login's result is dropped: the next state logs in afresh. Its
                // fromDialog is false, so it will not link the device.
                self->ExitTo(std::make_shared<LoginWithFacebookState>(self->player, self->converter, true, false,
                                                                      self->canPauseGame));
                return;
            }
            auto data = PlayFabLoginData::FromLoginResult(result);
            data->FromDialog = self->fromDialog;
            self->ExitTo(std::make_shared<LockAccountState>(self->player, self->converter, data, "", self->canPauseGame));
        },
        [self](const services::PlayFabError& error) { self->ProcessError(&error); });
}

// ---- LoginWithFacebookState ----

void LoginWithFacebookState::Enter() {
    loginManager = std::make_unique<PlayFabLoginHelper>(Client());
    auto self = Self<LoginWithFacebookState>();
    loginManager->LoginWithFacebook(
        false, loginManager->TitleId(),
        [self](const services::LoginResult& result) {
            // Saved before the linking and profile steps, so the login stays recorded even if one
            // of those fails.
            self->SaveLoginFlag();
            self->OnLoginResult(result, true);
        },
        [self](const services::PlayFabError& error) { self->OnPlayFabError(error); },
        [self](const std::string& error) { self->OnFacebookError(error); });
}

// Links the device if needed, then fetches the profile, then calls Finish. canLinkDevice is false
// when the session was opened with the device id itself, as there is nothing left to link.
void LoginWithFacebookState::OnLoginResult(const services::LoginResult& result, bool canLinkDevice) {
    auto self = Self<LoginWithFacebookState>();
    // Takes a copy of the result, because the reference may be gone by the time the link or
    // profile request answers.
    auto profile = [self, result] {
        if (!FacebookAccess::IsLoggedIn()) {
            self->Finish(result, std::nullopt);
            return;
        }
        self->loginManager->GetFacebookUserInformation(
            [self, result](FacebookFields fields) { self->Finish(result, std::move(fields)); },
            [self, result](const std::string& error) {
                self->Log("Failed to GetFacebookUserInformation " + error);
                // The profile is optional: a failure is logged and the login completes without it.
                self->Finish(result, std::nullopt);
            });
    };
    // The device is linked just when the player chose this login in the popup. The profile waits
    // for the link to succeed, and a failed link goes to ProcessError instead of finishing the
    // login.
    if (fromDialog && canLinkDevice) {
        loginManager->LinkDeviceId(profile, [self](const services::PlayFabError& error) { self->ProcessError(&error); });
        return;
    }
    profile();
}

void LoginWithFacebookState::Finish(const services::LoginResult& result, std::optional<FacebookFields> fields) {
    auto data = PlayFabLoginData::FromLoginResult(result);
    // Set even when the fields are none, so a Facebook login without a profile can still be told
    // from a guest login.
    data->LoginWithFacebook = true;
    data->FacebookFields = std::move(fields);
    data->FromDialog = fromDialog;
    ExitTo(std::make_shared<LockAccountState>(player, converter, data, "", canPauseGame));
}

void LoginWithFacebookState::OnPlayFabError(const services::PlayFabError& error) {
    auto self = Self<LoginWithFacebookState>();
    switch (error.Code()) {
        // No account for this Facebook identity yet: log in with the device id and link Facebook
        // to that account. If the link fails with AccountAlreadyLinked, log in with Facebook once
        // more, now with true as the first argument. Any other link error ends in ProcessError.
        case services::PlayFabErrorCode::AccountNotFound:
            loginManager->LoginUsingDeviceId(
                loginManager->TitleId(),
                [self](const services::LoginResult& deviceResult) {
                    // Kept in the state because the link's success callback brings no result of
                    // its own, and this reference is good just for the current callback.
                    self->lastLoginResult = deviceResult;
                    self->loginManager->LinkFacebookAccount(
                        [self] {
                            self->SaveLoginFlag();
                            self->OnLoginResult(*self->lastLoginResult, false);
                        },
                        [self](const services::PlayFabError& linkError) {
                            if (linkError.Code() != services::PlayFabErrorCode::AccountAlreadyLinked) {
                                self->ProcessError(&linkError);
                                return;
                            }
                            self->loginManager->LoginWithFacebook(
                                true, self->loginManager->TitleId(),
                                [self](const services::LoginResult& result) {
                                    self->SaveLoginFlag();
                                    // This session came from Facebook and not from the device, so
                                    // the device may be linked again.
                                    self->OnLoginResult(result, true);
                                },
                                [self](const services::PlayFabError& e) { self->OnPlayFabError(e); },
                                [self](const std::string& e) { self->OnFacebookError(e); });
                        });
                },
                [self](const services::PlayFabError& deviceError) { self->ProcessError(&deviceError); });
            break;
        case services::PlayFabErrorCode::InvalidFacebookToken:
        case services::PlayFabErrorCode::FacebookAPIError:
            // The session and the player's flag are both cleared, or a later pass through
            // PrepareToLoginState could choose the same failing Facebook login by itself. The
            // popup is then forced, so the player decides how to go on.
            if (FacebookAccess::IsLoggedIn()) FacebookAccess::LogOut();
            if (player) player->SetConnectedToFacebook(false);
            ExitTo(std::make_shared<PrepareToLoginState>(player, converter, isOnline, true, canPauseGame));
            break;
        default:
            ProcessError(&error);
    }
}

void LoginWithFacebookState::OnFacebookError(const std::string& error) {
    Logger::LogError("FacebookConnect state " + GetName() + " error " + error, LoggerGroups::PLAY_FAB);
    // Compared with the exact text, so the Facebook side must keep this wording. A cancel leads
    // back to the login popup; any other error leads to the offline game.
    if (error == "Canceled by User") {
        PlayFabManager* manager = Manager();
        PopupsManager* popups = manager ? manager->Popups() : nullptr;
        MessagePopupController* popup = popups ? popups->ShowFacebookConnectErrorPopup() : nullptr;
        auto self = Self<LoginWithFacebookState>();
        auto next = [self] {
            self->ExitTo(std::make_shared<PrepareToLoginState>(self->player, self->converter, true, true,
                                                               self->canPauseGame));
        };
        // The next state waits until the message is closed, so the login popup does not open over
        // it. Without a message there is no event to wait for, and the step is taken at once.
        if (popup)
            popup->Hidden.AddToken([next](PopupController&, const EventArgs&) { next(); });
        else
            next();
        return;
    }
    ExitToOfflineState();
}

// ---- LoginWithAppleIdState ----

void LoginWithAppleIdState::Enter() {
    loginManager = std::make_unique<PlayFabLoginHelper>(Client());
    auto self = Self<LoginWithAppleIdState>();
    // The last argument is this state's own isAuthorized, which is false when coming from the
    // popup; the repeated login further down passes true in its place.
    loginManager->LoginWithAppleId(
        false, loginManager->TitleId(),
        [self](const services::LoginResult& result) {
            self->SaveLoginFlag();
            self->OnLoginResult(result, true);
        },
        [self](const services::PlayFabError& error) { self->OnPlayFabError(error); },
        [self](const std::string& error) { self->OnAppleError(error); }, isAuthorized);
}

void LoginWithAppleIdState::OnLoginResult(const services::LoginResult& result, bool canLinkDevice) {
    auto self = Self<LoginWithAppleIdState>();
    // Shared by both paths below. Unlike the Facebook login there is no profile to fetch, so the
    // account lock can follow directly.
    auto finish = [self, result] {
        auto data = PlayFabLoginData::FromLoginResult(result);
        data->LoginWithAppleId = true;
        data->FromDialog = self->fromDialog;
        self->ExitTo(std::make_shared<LockAccountState>(self->player, self->converter, data, "", self->canPauseGame));
    };
    if (fromDialog && canLinkDevice) {
        loginManager->LinkDeviceId(finish, [self](const services::PlayFabError& error) { self->ProcessError(&error); });
        return;
    }
    finish();
}

void LoginWithAppleIdState::OnPlayFabError(const services::PlayFabError& error) {
    auto self = Self<LoginWithAppleIdState>();
    // Treated as a failure of the Apple sign-in, with its message and a new choice, instead of
    // going to ProcessError with the other backend errors.
    if (error.Code() == services::PlayFabErrorCode::TokenSigningKeyNotFound) {
        OnAppleError(error.ErrorMessage);
        return;
    }
    if (error.Code() != services::PlayFabErrorCode::AccountNotFound) {
        ProcessError(&error);
        return;
    }
    // The same fallback as for Facebook: log in with the device id, link the Apple id to that
    // account, and on AccountAlreadyLinked repeat the Apple login.
    loginManager->LoginUsingDeviceId(
        loginManager->TitleId(),
        [self](const services::LoginResult& deviceResult) {
            self->lastLoginResult = deviceResult;
            self->loginManager->LinkAppleId(
                [self] {
                    self->SaveLoginFlag();
                    // Passes false because the device id opened this session and needs no link.
                    self->OnLoginResult(*self->lastLoginResult, false);
                },
                [self](const services::PlayFabError& linkError) {
                    if (linkError.Code() != services::PlayFabErrorCode::AccountAlreadyLinked) {
                        self->ProcessError(&linkError);
                        return;
                    }
                    self->loginManager->LoginWithAppleId(
                        true, self->loginManager->TitleId(),
                        [self](const services::LoginResult& result) {
                            self->SaveLoginFlag();
                            self->OnLoginResult(result, true);
                        },
                        [self](const services::PlayFabError& e) { self->OnPlayFabError(e); },
                        [self](const std::string& e) { self->OnAppleError(e); }, true);
                });
        },
        [self](const services::PlayFabError& deviceError) { self->ProcessError(&deviceError); });
}

// Every error that gets here leads back to the login popup once the message is closed. Unlike
// OnFacebookError, no text is singled out and none leads to the offline game.
void LoginWithAppleIdState::OnAppleError(const std::string& error) {
    Logger::LogError("LoginWithAppleIdState state " + GetName() + " error " + error, LoggerGroups::PLAY_FAB);
    if (loginManager) loginManager->ProcessAppleError();
    PlayFabManager* manager = Manager();
    PopupsManager* popups = manager ? manager->Popups() : nullptr;
    MessagePopupController* popup = popups ? popups->ShowSingInWithAppleErrorPopup() : nullptr;
    auto self = Self<LoginWithAppleIdState>();
    auto next = [self] {
        self->ExitTo(
            std::make_shared<PrepareToLoginState>(self->player, self->converter, true, true, self->canPauseGame));
    };
    if (popup)
        popup->Hidden.AddToken([next](PopupController&, const EventArgs&) { next(); });
    else
        next();
}

// ---- OfflineState ----

float OfflineState::ReloginWait() {
    // Read once and then kept, so later waits use the first value even if the configuration
    // changes. When the configuration is not there yet, the fallback of one second is what is
    // kept.
    if (!reloginWait) {
        const auto& config = GameContext::BingoConfig();
        reloginWait = config && config->ApplicationConfig() ? config->ApplicationConfig()->PlayFabReloginTimeOut() : 1.0f;
    }
    return *reloginWait;
}

bool OfflineState::ServerReachable() const {
    PlayFabManager* manager = Manager();
    // Without a manager the answer is yes, so Reconnect does not wait for a client that will not
    // come.
    return !manager || manager->Client()->CanAnswerCalls();
}

void OfflineState::Enter() {
    // The overlay goes and the timeout stops before the game starts, because an offline game is
    // playable and has no login to time.
    LoadingScreen::Hide(Constants::LoadingSource::PLAY_FAB);
    if (PlayFabManager* manager = Manager()) manager->StopTimeoutCounting();
    // Noted on entry for Reconnect: if the client could already send calls, the login failed for
    // another reason and is retried after the ordinary wait alone.
    serverOnEntry = ServerReachable();
    StartGameIfNotStarted();
    // The routine gets its own shared pointer, which keeps the state alive through the waits.
    StartRoutine(Reconnect(Self<OfflineState>()));
}

// Waits for the network and, if it was missing on entry, for a server address, then logs in again.
// Example with a relogin wait of 5, network present and no address: the first look is after 5
// seconds, then every 5 seconds until the client can send calls.
engine::Routine OfflineState::Reconnect(std::shared_ptr<OfflineState> self) {
    if (InternetReachable()) {
        co_await engine::WaitForSeconds{ReloginWait()};
    } else {
        while (!InternetReachable()) co_await engine::NextFrame{};
        // The network has only just come back, so a separate pause is made before it is used.
        co_await engine::WaitForSeconds{InternetWait};
    }
    // Offline for want of a server address, a new login would fail the same way at once: it is not
    // built until the client has somewhere to send it, so the offline game's idle frames stay idle.
    if (!self->serverOnEntry)
        while (!self->ServerReachable()) co_await engine::WaitForSeconds{ReloginWait()};
    // The two false values mean not online and no forced popup, so the new attempt does not open
    // the login popup over a running offline game.
    self->ExitTo(std::make_shared<PrepareToLoginState>(self->player, self->converter, false, false, self->canPauseGame));
}
