#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/Dto.h"
#include "backend/FriendData.h"
#include "backend/IBackendSession.h"
#include "backend/IServerClock.h"
#include "backend/PlayFabState.h"
#include "backend/User.h"
#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/runtime/DateTime.h"

class BingoConfig;
class IPlayerData;
class LoadingScreen;
class Player;
class PlayerStatistic;
class PlayFabPlayerConverter;
class PopupsManager;
namespace services {
class PlayFabClient;
}

// What the backend asks of the application around it. The application's start-up sets the parts it
// has; until then the defaults apply: the start scene is the active scene "Start", a scene is loaded
// by name through the engine when it is registered, and quitting asks the engine to quit 0.1 s of
// real time later.
struct PlayFabApplication {
    std::function<bool()> IsStartScene;
    std::function<void(const std::string& scene, bool forceReload)> LoadScene;
    std::function<void(const std::string& lobby, bool forceReload)> LoadLobby;
    std::function<void()> QuitWithDelay;
    // The privacy policy: its version check, the consent log and version, and its update event.
    std::function<void(std::int32_t playerVersion)> CheckPrivacyConfigVersion;
    std::function<std::vector<std::string>()> PrivacyConsentLog;
    std::function<std::int32_t()> PrivacyPolicyVersion;
    engine::Event<>* PrivacyPolicyUpdated = nullptr;
};

// The game's one entry point to its backend. It runs one backend state at a time (logging in,
// locking the account to this device, synchronising the player, listening for player changes, or
// waiting offline), counts the login time-out, ticks the listening state every frame, raises
// Connected whenever a logged-in state is reached from a not-logged-in one, and forwards the game's
// backend requests to the current state while it is logged in, answering with a fixed fallback
// otherwise. Main thread only.
class PlayFabManager : public Singleton<PlayFabManager>, public IBackendSession, public IServerClock {
public:
    static constexpr const char* PLAYFAB_ID_KEY = "PlayFabIdKey";
    static constexpr const char* WAS_FIRST_SYNCHRONIZATION_KEY = "WasFirstSynchronization";

    // Raised when a logged-in state is reached while the facade was not connected.
    engine::Event<> Connected;

    PlayFabManager();
    ~PlayFabManager() override;

    void Initialize(float timeOut, Player* player, PopupsManager* popups, LoadingScreen* loading,
                    std::shared_ptr<BingoConfig> config, PlayfabMode mode);
    // The earlier form, without the user interface (tests of callers).
    void Initialize(float timeOut, Player* player, std::shared_ptr<BingoConfig> config, PlayfabMode mode) {
        Initialize(timeOut, player, nullptr, nullptr, std::move(config), mode);
    }
    void SetConfig(std::shared_ptr<BingoConfig> config);
    const std::shared_ptr<BingoConfig>& Config() const { return config; }

    PlayfabMode ApplicationMode() const { return applicationMode; }
    float InitializationTimeout() const { return initializationTimeout; }
    bool IsConnected() const override { return isConnected || externalSession; }
    // A login that keeps failing the same way (the offline game retrying without a server) is logged
    // once: true when `failure` is not the failure logged last. A login that succeeds forgets it.
    bool IsNewLoginFailure(const std::string& failure);
    // The running state; null before Initialize and in the disabled mode.
    const std::shared_ptr<IPlayFabManagerState>& CurrentState() const { return currentState; }
    PlayFabPlayerConverter* Converter() const { return converter.get(); }
    PopupsManager* Popups() const;
    LoadingScreen* Loading() const;

    void SetCanPauseGame(bool value) override;
    bool CanPauseGame() const { return canPauseGame; }
    bool TrySendChanges() override;
    // The current state's login data while it is an authorized state, else null.
    virtual PlayFabLoginData* GetLoginData() const;
    virtual std::string PlayFabId() const;

    const std::optional<std::vector<User>>& LastUsers() const override { return lastUsers; }
    // Replaced only by a non-empty list.
    void SetLastUsers(std::vector<User> users);

    // ---- forwarded to the logged-in state, or answered with the fallback (virtual: tests of the
    // social lists script the answers) ----
    virtual void GetFriendsList(std::function<void(std::optional<std::vector<FriendData>>)> callback);
    virtual void GetUserInventory(std::function<void(bool, const services::GetUserInventoryResult*)> callback);
    virtual void ClaimGifts(const std::vector<GiftItemDTO>& gifts, const std::string& senderName, std::function<void()> callback,
                    std::function<void()> errorCallback);
    virtual void SendGifts(const std::vector<std::string>& friends, const std::string& itemId, const std::string& senderName,
                   std::function<void()> callback, std::function<void()> errorCallback);
    virtual void SetFriendTags(const std::string& playFabId, const std::vector<std::string>& tags,
                       std::function<void(bool)> callback);
    void GetFriendInfo(const std::string& playFabId, std::function<void(std::shared_ptr<IPlayerData>)> callback);
    virtual void GetPlayerProfile(const std::string& playfabId, std::function<void(const FriendData&)> callback,
                          std::function<void()> wrongUserIdErrorCallback, std::function<void()> errorCallback,
                          std::vector<services::PlayFabErrorCode> ignoreCodes);
    virtual void AddFriend(const std::string& playerId, const std::string& friendId,
                   std::function<void(const AddFriendResponseDto&)> callback, std::function<void()> errorCallback);
    virtual void SetDisplayName(const std::string& displayName);
    void UpdateStatistic(const PlayerStatistic& statistic) override;
    void UpdateUsers(int count);
    void GetTime(std::function<void(std::optional<engine::DateTime>)> callback) override;
    virtual void FacebookLogin();
    virtual void SignInWithApple();
    virtual void FacebookLogout();

    // ---- the login time-out ----
    void StartTimeoutCounting();
    void PauseTimeoutCounting();
    void ResumeTimeoutCounting();
    void StopTimeoutCounting();
    bool IsTimeoutCountingEnabled() const { return isTimeoutCountingEnabled; }
    float TimeoutLeft() const { return curTime; }

    // ---- set up around the facade ----
    PlayFabApplication& Application() { return application; }
    // The backend client the facade talks to; the default instance unless set.
    void SetClient(std::shared_ptr<services::PlayFabClient> client);
    std::shared_ptr<services::PlayFabClient> Client() const;
    // A logged-in state was reached (true) or left (false) outside the state machine (tests of the
    // facade's callers). Raises Connected on every change from not connected to connected.
    void SetSessionConnected(bool connected);

    void SetCurrentState(std::shared_ptr<IPlayFabManagerState> newState);

    // How long a quitting game waits for its last upload (real time).
    static constexpr double QUIT_UPLOAD_WAIT_SECONDS = 5;
    void SetQuitUploadWait(double seconds) { quitUploadWait = seconds; }

protected:
    void Update() override;
    void OnDestroy() override;
    // A paused game may be ended without another word: the player's changes leave now.
    void OnApplicationPause(bool paused) override;
    // The player's changes leave before the game ends, also those the interval or a round holds.
    void OnApplicationQuit() override;

private:
    void State_Exited(IPlayFabManagerState& sender, const ExitPlayFabManagerStateEventArgs& e);
    void CheckFirstSynchronization();
    class InitializedState* LoggedIn() const;

    Player* player = nullptr;
    std::shared_ptr<BingoConfig> config;
    std::unique_ptr<PlayFabPlayerConverter> converter;
    std::shared_ptr<services::PlayFabClient> client;
    std::shared_ptr<IPlayFabManagerState> currentState;
    IUpdatable* updatableState = nullptr;
    int exitedToken = -1;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<LoadingScreen> loadingScreen;
    PlayfabMode applicationMode = PlayfabMode::Enabled;
    bool canPauseGame = false;
    float initializationTimeout = 15;
    float curTime = 0;
    float prevTime = 0;
    bool isTimeoutCountingEnabled = false;
    bool timeoutWasFired = false;
    bool isConnected = false;
    std::string lastLoginFailure;
    bool externalSession = false;
    std::optional<std::vector<User>> lastUsers;
    PlayFabApplication application;
    engine::Subscription playerChangesToSend;
    double quitUploadWait = QUIT_UPLOAD_WAIT_SECONDS;
};
