/*
 * Runs the backend session as a state machine: Initialize enters the first login state, a state
 * names its successor through Exited, and SetCurrentState makes the switch and tracks whether the
 * player is logged in. Backend requests are forwarded to the current state when it is an
 * InitializedState; otherwise callers with callbacks are told of the failure. Player changes leave
 * through PlayerListenerState on demand, on pause and on quit. Update drives the current state and
 * a time-out that interrupts a login stuck behind the loading screen.
 */
#include "backend/PlayFabManager.h"

#include "analytics/Analytic.h"
#include "backend/AuthorizedState.h"
#include "backend/DeviceIdentity.h"
#include "backend/LoginStates.h"
#include "backend/PlayFabPlayerConverter.h"
#include "backend/PlayerListenerState.h"
#include "core/Constants.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/runtime/Format.h"
#include "engine/storage/FileSystem.h"
#include "player/Player.h"
#include "services/playfab/PlayFabClient.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

// Waits in real time, so a time scale of zero cannot hold up the quit.
engine::Routine QuitAfter(float seconds) {
    co_await engine::WaitForSecondsRealtime{seconds};
    engine::Application::Quit(0);
}

}  // namespace

PlayFabManager::PlayFabManager() {
    playerChangesToSend = Player::ChangesToSend.Add([this] {
        // An instance that is not the current one ignores the event, so one change is not sent by
        // two managers.
        if (Instance() == this) TrySendChanges();
    });
}
PlayFabManager::~PlayFabManager() = default;

// The exit handler goes first so that disposing the state cannot start another transition.
// updatableState points into currentState and must be cleared along with it.
void PlayFabManager::OnDestroy() {
    if (currentState) {
        currentState->Exited.Remove(exitedToken);
        currentState->Dispose();
    }
    currentState.reset();
    updatableState = nullptr;
}

// A paused mobile application may be ended without further notice, so the changes are sent now.
void PlayFabManager::OnApplicationPause(bool paused) {
    if (paused) TrySendChanges();
}

void PlayFabManager::OnApplicationQuit() {
    auto* listener = dynamic_cast<PlayerListenerState*>(currentState.get());
    // With no listener state there is no upload to wait for, and nothing is logged.
    if (!listener || listener->SendChangesBeforeQuit(quitUploadWait)) return;
    // Kept on this device all the same: the next login uploads it.
    Logger::LogError(engine::Format("The backend did not take the last changes within {0} s of quitting",
                                    quitUploadWait),
                     LoggerGroups::PLAY_FAB);
}

// Prefers the object given to Initialize and falls back to the global instance when that reference
// is empty.
PopupsManager* PlayFabManager::Popups() const {
    if (PopupsManager* popups = popupsManager.Get()) return popups;
    return PopupsManager::Instance();
}

LoadingScreen* PlayFabManager::Loading() const {
    if (LoadingScreen* loading = loadingScreen.Get()) return loading;
    return LoadingScreen::Instance();
}

void PlayFabManager::Initialize(float timeOut, Player* player, PopupsManager* popups, LoadingScreen* loading,
                                std::shared_ptr<BingoConfig> config, PlayfabMode mode) {
    applicationMode = mode;
    this->config = config;
    this->player = player;
    // States receive this converter as a raw pointer, so it has to exist before the first state is
    // built and outlive those that use it.
    converter = std::make_unique<PlayFabPlayerConverter>(config);
    popupsManager = popups;
    loadingScreen = loading;
    initializationTimeout = timeOut;
    // The scene loader when the application has one, else the engine's scenes by name.
    if (!application.IsStartScene)
        application.IsStartScene = [] {
            if (ScenesManager* scenes = ScenesManager::Instance()) return scenes->IsStartScene();
            return engine::SceneManager::GetActiveSceneName() == "Start";
        };
    // Serves both scene hooks. The lobby flag matters only when there is a ScenesManager; the
    // engine fallback loads either kind by name.
    auto load = [](const std::string& scene, bool forceReload, bool lobby) {
        if (ScenesManager* scenes = ScenesManager::Instance()) {
            if (lobby)
                scenes->LoadLobby(scene, forceReload);
            else
                scenes->LoadScene(scene, forceReload);
            return;
        }
        if (!engine::World::Current().HasScene(scene)) {
            Logger::Log("No scene " + scene + " to start", LoggerGroups::PLAY_FAB);
            return;
        }
        // Without forceReload, a scene that is already active is left running.
        if (!forceReload && engine::SceneManager::GetActiveSceneName() == scene) return;
        engine::SceneManager::LoadSceneAsync(scene);
    };
    // A hook is filled in only when empty, so one set before Initialize stays in force.
    if (!application.LoadScene)
        application.LoadScene = [load](const std::string& scene, bool force) { load(scene, force, false); };
    if (!application.LoadLobby)
        application.LoadLobby = [load](const std::string& scene, bool force) { load(scene, force, true); };
    if (!application.QuitWithDelay) application.QuitWithDelay = [this] { StartCoroutine(QuitAfter(0.1f)); };
    // Disabled mode starts the game without entering a login state, so forwarded requests then
    // take their not-logged-in path.
    if (mode == PlayfabMode::Disabled) {
        PlayFabState::StartGameIfNotStarted(player);
        return;
    }
    SetCurrentState(std::make_shared<PrepareToLoginState>(player, converter.get(), true, false, canPauseGame));
}

void PlayFabManager::SetConfig(std::shared_ptr<BingoConfig> value) {
    config = std::move(value);
    // The converter exists only after Initialize; before that the config is just stored.
    if (converter) converter->SetConfig(config);
}

// Enter may exit the new state at once, which calls this method again from inside. The handler is
// therefore attached before Enter, and the login bookkeeping waits until after it.
void PlayFabManager::SetCurrentState(std::shared_ptr<IPlayFabManagerState> newState) {
    if (currentState) currentState->Exited.Remove(exitedToken);
    // Null for a state that needs no per-frame update. Caching the cast saves repeating it each
    // frame.
    updatableState = dynamic_cast<IUpdatable*>(newState.get());
    bool loggedIn = dynamic_cast<InitializedState*>(newState.get()) != nullptr;
    bool wasConnected = isConnected;
    currentState = newState;
    exitedToken = currentState->Exited.AddToken(
        [this](IPlayFabManagerState& sender, const ExitPlayFabManagerStateEventArgs& e) { State_Exited(sender, e); });
    currentState->Enter();
    // If A exits to B during Enter, the inner call has already done the bookkeeping for B. Going
    // on would overwrite isConnected with the value worked out for A.
    if (currentState != newState) return;
    // Requests 99 users only while no list is held, so a later login keeps the list it has.
    if (loggedIn && (!lastUsers || lastUsers->empty())) UpdateUsers(99);
    isConnected = loggedIn;
    // Runs only on the change from not connected to connected; moving from one InitializedState to
    // another raises nothing.
    if (!wasConnected && isConnected) {
        if (!lastLoginFailure.empty())
            Logger::Log("The backend answers again after failed logins", LoggerGroups::PLAY_FAB);
        lastLoginFailure.clear();
        CheckFirstSynchronization();
        // An unknown amount of free space is reported as 0.
        auto freeSpace = engine::FileSystem::FreeSpaceMB(engine::Application::persistentDataPath());
        Analytic::Login(PlayFabId(), GetLoginData() && GetLoginData()->PlayFabIdChanged,
                        {{"free_space", std::int64_t(freeSpace.value_or(0))}});
        // Raised last, so handlers find isConnected set and the first synchronization already
        // attempted.
        Connected.Invoke();
    }
}

// Compares with the latest failure only: A, A, B, A gives true, false, true, true. A successful
// login clears the memory, so the same failure counts as new afterwards.
bool PlayFabManager::IsNewLoginFailure(const std::string& failure) {
    if (failure == lastLoginFailure) return false;
    lastLoginFailure = failure;
    return true;
}

void PlayFabManager::State_Exited(IPlayFabManagerState& sender, const ExitPlayFabManagerStateEventArgs& e) {
    // A state that is no longer current (a late answer after a time-out) changes nothing.
    if (&sender != currentState.get() || !e.NextState) return;
    // The permission to pause may have changed since the next state was built, so it gets the
    // present value before it is entered.
    if (dynamic_cast<InitializedState*>(e.NextState.get())) e.NextState->SetCanPauseGame(canPauseGame);
    SetCurrentState(e.NextState);
}

void PlayFabManager::SetCanPauseGame(bool value) {
    // Stored as well as passed on, because later states are given this value.
    canPauseGame = value;
    if (currentState) currentState->SetCanPauseGame(value);
    if (value) CheckFirstSynchronization();
}

// The order of the conditions matters: sending comes last, so nothing is sent when pausing is not
// allowed or the flag is already set. The flag is saved only if a listener state took the request;
// otherwise a later call tries again.
void PlayFabManager::CheckFirstSynchronization() {
    if (canPauseGame && !PersistenceManager::GetBool(WAS_FIRST_SYNCHRONIZATION_KEY, false) && TrySendChanges()) {
        PersistenceManager::SetBool(WAS_FIRST_SYNCHRONIZATION_KEY, true);
        PersistenceManager::Save();
    }
}

// True means the changes were handed to the listener state, not that the backend has accepted
// them.
bool PlayFabManager::TrySendChanges() {
    auto* listener = dynamic_cast<PlayerListenerState*>(currentState.get());
    if (!listener) return false;
    listener->SendChanges();
    return true;
}

// The data belongs to the current state, so the pointer must not be kept across a state change.
// Null when that state is not an AuthorizedState.
PlayFabLoginData* PlayFabManager::GetLoginData() const {
    auto* authorized = dynamic_cast<AuthorizedState*>(currentState.get());
    return authorized ? authorized->LoginData.get() : nullptr;
}

void PlayFabManager::SetLastUsers(std::vector<User> users) {
    // An empty list is ignored, which keeps the users already known.
    if (!users.empty()) lastUsers = std::move(users);
}

// The device id stands in only in disabled mode. In other modes the result is empty until an id
// has been saved.
std::string PlayFabManager::PlayFabId() const {
    std::string id = PersistenceManager::GetString(PLAYFAB_ID_KEY, "");
    if (id.empty() && applicationMode == PlayfabMode::Disabled) id = DeviceIdentity::GetDeviceId();
    return id;
}

// The gate for the forwarded requests. It looks at the current state alone, so a session set
// through SetSessionConnected does not pass it.
InitializedState* PlayFabManager::LoggedIn() const {
    return dynamic_cast<InitializedState*>(currentState.get());
}

void PlayFabManager::GetFriendsList(std::function<void(std::optional<std::vector<FriendData>>)> callback) {
    if (auto* state = LoggedIn()) return state->GetFriendsList(config ? config->FramesConfig().get() : nullptr, callback);
    // nullopt tells the caller that no list was obtained, which differs from an empty list of
    // friends.
    if (callback) callback(std::nullopt);
}

void PlayFabManager::GetUserInventory(std::function<void(bool, const services::GetUserInventoryResult*)> callback) {
    if (auto* state = LoggedIn()) return state->GetUserInventory(callback);
    if (callback) callback(false, nullptr);
}

void PlayFabManager::ClaimGifts(const std::vector<GiftItemDTO>& gifts, const std::string& senderName,
                                std::function<void()> callback, std::function<void()> errorCallback) {
    if (auto* state = LoggedIn()) return state->ClaimGifts(gifts, senderName, callback, errorCallback);
    if (errorCallback) errorCallback();
}

void PlayFabManager::SendGifts(const std::vector<std::string>& friends, const std::string& itemId,
                               const std::string& senderName, std::function<void()> callback,
                               std::function<void()> errorCallback) {
    if (auto* state = LoggedIn()) return state->SendGifts(friends, itemId, senderName, callback, errorCallback);
    if (errorCallback) errorCallback();
}

void PlayFabManager::SetFriendTags(const std::string& playFabId, const std::vector<std::string>& tags,
                                   std::function<void(bool)> callback) {
    if (auto* state = LoggedIn()) return state->SetFriendTags(playFabId, tags, callback);
    // Not logged in nothing reached the backend: that is a failure, never a success.
    if (callback) callback(false);
}

void PlayFabManager::GetFriendInfo(const std::string& playFabId,
                                   std::function<void(std::shared_ptr<IPlayerData>)> callback) {
    if (auto* state = LoggedIn()) return state->GetFriendInfo(playFabId, callback, config);
    if (callback) callback(nullptr);
}

void PlayFabManager::GetPlayerProfile(const std::string& playfabId, std::function<void(const FriendData&)> callback,
                                      std::function<void()> wrongUserIdErrorCallback,
                                      std::function<void()> errorCallback,
                                      std::vector<services::PlayFabErrorCode> ignoreCodes) {
    if (auto* state = LoggedIn())
        return state->GetPlayerProfile(playfabId, config ? config->FramesConfig().get() : nullptr, callback,
                                       wrongUserIdErrorCallback, errorCallback, std::move(ignoreCodes));
    // Goes to the general error callback, since without a request nothing is known about the user
    // id.
    if (errorCallback) errorCallback();
}

void PlayFabManager::AddFriend(const std::string& playerId, const std::string& friendId,
                               std::function<void(const AddFriendResponseDto&)> callback,
                               std::function<void()> errorCallback) {
    if (auto* state = LoggedIn()) return state->AddFriend(playerId, friendId, callback, errorCallback);
    if (errorCallback) errorCallback();
}

// Without a logged-in state the name is dropped, and the caller gets no sign of it.
void PlayFabManager::SetDisplayName(const std::string& displayName) {
    if (auto* state = LoggedIn()) state->SetDisplayName(displayName);
}

void PlayFabManager::UpdateStatistic(const PlayerStatistic& statistic) {
    if (auto* state = LoggedIn()) state->UpdateStatistic(statistic);
}

void PlayFabManager::UpdateUsers(int count) {
    auto* state = LoggedIn();
    if (!state) return;
    // The answer can arrive after this manager is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    engine::Ref<PlayFabManager> self = this;
    state->GetUsers(count, PlayFabId(), config ? config->FramesConfig().get() : nullptr,
                    [self](const std::vector<User>& users) {
                        if (PlayFabManager* manager = self.Get())
                            if (!users.empty()) manager->lastUsers = users;
                    });
}

void PlayFabManager::GetTime(std::function<void(std::optional<engine::DateTime>)> callback) {
    if (!callback) return;
    if (auto* state = LoggedIn()) return state->GetTime(callback);
    // Without a state and without an external session there is no one to ask, so the answer is
    // nullopt at once.
    if (!externalSession) {
        callback(std::nullopt);
        return;
    }
    // Connected outside the state machine (tests of callers): the client call itself.
    Client()->GetTime([callback](const services::GetTimeResult& result) { callback(result.Time); },
                      [callback](const services::PlayFabError& error) {
                          Logger::LogError("PlayFabError from GetTime code " + std::to_string(error.Error) +
                                               " message " + error.ErrorMessage,
                                           LoggerGroups::PLAY_FAB);
                          callback(std::nullopt);
                      });
}

void PlayFabManager::FacebookLogin() {
    if (auto* state = LoggedIn()) return state->FacebookLogin();
    if (PopupsManager* popups = Popups()) popups->TryShowCheckInternetConnectionPopup(true);
}

void PlayFabManager::SignInWithApple() {
    if (auto* state = LoggedIn()) return state->SignInWithApple();
    if (PopupsManager* popups = Popups()) popups->TryShowCheckInternetConnectionPopup(true);
}

void PlayFabManager::FacebookLogout() {
    PopupsManager* popups = Popups();
    if (!LoggedIn()) {
        if (popups) popups->TryShowCheckInternetConnectionPopup(true);
        return;
    }
    MessagePopupController* popup = popups ? popups->ShowFacebookLogoutPopup() : nullptr;
    if (!popup) return;
    // The state current when the confirmation opened is the one that logs out.
    std::shared_ptr<IPlayFabManagerState> captured = currentState;
    // The captured shared pointer keeps that state alive while the popup is open, even if the
    // manager has moved on. Closing the popup with any result other than Ok does nothing.
    popup->Hidden.AddToken([captured](PopupController& sender, const EventArgs&) {
        auto* message = dynamic_cast<MessagePopupController*>(&sender);
        if (!message || message->DialogResult() != MessagePopupController::Result::Ok) return;
        LoadingScreen::Show(Constants::LoadingSource::PLAY_FAB);
        auto* state = dynamic_cast<InitializedState*>(captured.get());
        // A logout the state ignores changes no state, so nothing else would release the overlay.
        if (!state || !state->FacebookLogout()) LoadingScreen::Hide(Constants::LoadingSource::PLAY_FAB);
    });
}

void PlayFabManager::StartTimeoutCounting() {
    // A count already running is not restarted, so repeated calls do not extend it.
    if (isTimeoutCountingEnabled) return;
    // Once a time-out has fired, later counts get double the time: 10 s becomes 20 s.
    curTime = timeoutWasFired ? initializationTimeout * 2 : initializationTimeout;
    prevTime = static_cast<float>(engine::Time::time());
    isTimeoutCountingEnabled = true;
}

// Leaves curTime as it is, so ResumeTimeoutCounting continues with what was left.
void PlayFabManager::PauseTimeoutCounting() {
    isTimeoutCountingEnabled = false;
}

void PlayFabManager::ResumeTimeoutCounting() {
    isTimeoutCountingEnabled = true;
}

void PlayFabManager::StopTimeoutCounting() {
    // With curTime at 0 a later resume has no effect, because Update counts only while it is
    // positive.
    curTime = 0;
    isTimeoutCountingEnabled = false;
}

void PlayFabManager::Update() {
    if (updatableState) updatableState->Update();
    float now = static_cast<float>(engine::Time::time());
    if (isTimeoutCountingEnabled && curTime > 0) {
        // Subtracts the time since the last frame: 10 s left and a 0.5 s frame give 9.5 s.
        float remaining = curTime - (now - prevTime);
        if (remaining > 0) {
            curTime = remaining;
        } else {
            LoadingScreen* loading = Loading();
            // With no loading screen the wait counts as visible, measured from the start of engine
            // time.
            bool showing = loading ? loading->IsShowing() : true;
            float since = loading ? now - loading->StartShowingTime() : now;
            // The login is interrupted only if the overlay itself has been up longer than the
            // time-out. Otherwise curTime keeps its last positive value and the following frames
            // test again.
            if (showing && since > initializationTimeout) {
                curTime = remaining;
                if (currentState) currentState->Interrupt();
                curTime = 0;
                isTimeoutCountingEnabled = false;
                timeoutWasFired = true;
            }
        }
    }
    // Updated even while counting is off, so a paused stretch is not subtracted after a resume.
    prevTime = now;
}

void PlayFabManager::SetSessionConnected(bool connected) {
    // Read before externalSession changes, so Connected is raised only when the session was not
    // connected before.
    const bool wasConnected = IsConnected();
    externalSession = connected;
    if (connected && !wasConnected) Connected.Invoke();
}

void PlayFabManager::SetClient(std::shared_ptr<services::PlayFabClient> value) {
    client = std::move(value);
}

std::shared_ptr<services::PlayFabClient> PlayFabManager::Client() const {
    // A client given to SetClient takes precedence, and setting null goes back to the default
    // instance.
    return client ? client : services::PlayFabClient::DefaultInstance();
}
