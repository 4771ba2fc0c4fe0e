/*
 * Runs the logged-in game: login facts are written into the player, and player changes are
 * gathered and uploaded through the request queue. Enter subscribes to the player before
 * initialising it, so changes made by the initialisation are gathered too. EntitiesChanged fills
 * playerChangesData, SendChanges passes it on, and ProcessRequest decides whether an upload goes
 * out or waits in requestsQueue. Waiting uploads are released by a change of the pausable flag, by
 * Update once the interval is over, or by the quit path, which bypasses the queue.
 */
#include "backend/PlayerListenerState.h"

#include <chrono>

#include "analytics/Analytic.h"
#include "backend/DeviceIdentity.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabPlayerConverter.h"
#include "core/Constants.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/config/ApplicationConfig.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowManager.h"
#include "core/config/OffersConfiguration.h"
#include "engine/Time.h"
#include "player/Player.h"
#include "services/playfab/PlayFabClient.h"

namespace {
constexpr const char* UPDATE_USER_DATA = "UpdateUserData";
}

// Each setting missing from the configuration keeps its header default: 3 seconds between uploads,
// clean-up from 200 items down to 100. The tag provider may be null, so its users test it.
PlayerListenerState::PlayerListenerState(Player* player, PlayFabPlayerConverter* converter,
                                         std::shared_ptr<PlayFabLoginData> loginData, bool canPauseGame)
    : InitializedState(player, converter, std::move(loginData), canPauseGame) {
    if (const auto& config = GameContext::BingoConfig()) {
        if (config->ApplicationConfig())
            minimumTimeBetweenUserUpdates = config->ApplicationConfig()->MinimumTimeBetweenUserUpdates();
        if (config->OffersConfiguration()) {
            databaseMinItemsToCleanup = config->OffersConfiguration()->DatabaseMinItemsToCleanup;
            databaseMaxItemsAfterCleanup = config->OffersConfiguration()->DatabaseMaxItemsAfterCleanup;
        }
    }
    tagConfigProvider = BingoResourcesManager::Instance();
}

// Real time since start-up, not game time, so the upload interval does not depend on the game's
// time scale.
float PlayerListenerState::Now() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

void PlayerListenerState::Enter() {
    Log("Enter");
    LoadingScreen::Hide(Constants::LoadingSource::PLAY_FAB);
    PlayFabManager* manager = Manager();
    // The handlers below capture this shared pointer, so the state stays alive while they are
    // stored; Unsubscribe lets go of them.
    auto self = Self<PlayerListenerState>();
    if (manager) {
        if (engine::Event<>* updated = manager->Application().PrivacyPolicyUpdated)
            privacyUpdated = updated->Add([self] { self->SetPrivacyConsent(); });
        manager->StopTimeoutCounting();
    }
    if (LoginData->PlayFabIdChanged || LoginData->PlayerWasLoadedFromServer)
        ReloadGame();
    else
        StartGameIfNotStarted();
    // Each value is the full text of its key, so a later change simply replaces the earlier one.
    // If Currencies changes twice and Powerups once before a send, the pending map holds two
    // entries, with the newest Currencies.
    entitiesChanged = player->EntitiesChanged.Add([self](const std::vector<PlayerField>& fields, bool) {
        auto changes = self->converter->ToDictionary(*self->player, fields);
        if (!self->playerChangesData) {
            self->playerChangesData = std::move(changes);
            return;
        }
        for (auto& [key, value] : changes) (*self->playerChangesData)[key] = value;
    });
    // Becoming pausable is what frees held updates; the switch to not pausable needs no action, as
    // ProcessRequest tests the flag itself.
    canPauseChanged = CanPauseGameChanged.Add([self] {
        if (!self->canPauseGame) return;
        self->CheckPrivacyPolicyVersion();
        self->ProcessRequestFromQueue();
    });
    InitializePlayer();
    std::string current = player->PersonalData().CurrentName().value_or("");
    if (GetDisplayName(current) != LoginData->DisplayName.value_or("")) SendDisplayNameRequest(current);
    if (GameFlowManager* flow = GameFlowManager::Instance()) flow->ClearProgressForUnavailableGames();
    if (tagConfigProvider)
        configChanged = tagConfigProvider->Changed().Add([self] {
            self->SetTagConfig();
            if (self->canPauseGame) self->CheckPrivacyPolicyVersion();
        });
}

void PlayerListenerState::InitializePlayer() {
    // While this flag is set, ProcessRequest queues any update, so no upload starts from a
    // half-initialised player.
    playerInitialization = true;
    // Taken before the inactivity check, so the login data keeps the date as it stood before that
    // check ran.
    LoginData->LastActivityDateUtc = player->LastActivityDateUtc();
    player->CheckInactivityTime();
    if (!player->PersonalData().CountryCode() && LoginData->CountryCode)
        player->PersonalData().SetCountryCode(LoginData->CountryCode);
    SetFacebookData();
    SetPrivacyConsent();
    SetDatabaseStatistic();
    player->PersonalData().AddDevice(PlayFabDeviceUtility::Device().Id);
    SetTagConfig();
    player->PersonalData().SetAndroidAppVersion(Configuration::Instance().applicationVersion);
    playerInitialization = false;
    // If the game cannot pause yet, both steps are left to the CanPauseGameChanged handler set up
    // in Enter.
    if (canPauseGame) {
        CheckPrivacyPolicyVersion();
        ProcessRequestFromQueue();
    }
}

// Only a login made from the dialog may change the connected flag and the name. Any other login
// refreshes the avatar alone, and not for a player who is using the guest avatar.
void PlayerListenerState::SetFacebookData() {
    if (LoginData->FromDialog) player->SetConnectedToFacebook(LoginData->LoginWithFacebook);
    if (!LoginData->FacebookFields || !LoginData->FacebookFields->FacebookData || !player->ConnectedToFacebook()) return;
    const auto& mine = player->FacebookData();
    // Must run before SetFacebookData: the connect event is meant for a player with no stored name
    // and ID, and the next step fills them.
    if (!mine || (mine->Name.empty() && mine->ID.empty())) Analytic::FacebookConnect();
    const FacebookData& facebook = *LoginData->FacebookFields->FacebookData;
    player->SetFacebookData(facebook);
    auto& personal = player->PersonalData();
    if (LoginData->FromDialog) {
        personal.SetCurrentAvatar(facebook.PictureUrl);
        personal.SetCurrentName(facebook.Name);
    } else if (personal.CurrentAvatar() != personal.GuestAvatar()) {
        personal.SetCurrentAvatar(facebook.PictureUrl);
    }
}

void PlayerListenerState::SetPrivacyConsent() {
    PlayFabManager* manager = Manager();
    if (!manager || !manager->Application().PrivacyConsentLog) return;
    player->Statistic().AddPrivacyPolicyConsent(
        manager->Application().PrivacyConsentLog(),
        manager->Application().PrivacyPolicyVersion ? manager->Application().PrivacyPolicyVersion() : 0);
}

void PlayerListenerState::SetDatabaseStatistic() {
    std::optional<DatabaseStatistic> statistic =
        CleanUpDatabase ? CleanUpDatabase(databaseMinItemsToCleanup, databaseMaxItemsAfterCleanup) : std::nullopt;
    if (!statistic) {
        Analytic::SendEvent("db_statistic_is_null");
        return;
    }
    player->Statistic().SetDatabaseStatistic(statistic);
    Analytic::SendEvent("database_statistic",
                        {{"offers", std::int64_t(statistic->Offers)},
                         {"purchases", std::int64_t(statistic->Purchases)},
                         {"sessions", std::int64_t(statistic->Sessions)}});
}

void PlayerListenerState::SetTagConfig() {
    if (!tagConfigProvider) return;
    const auto& loaded = tagConfigProvider->LoadedConfigData();
    if (loaded) player->PersonalData().SetTagConfig(loaded->Description, loaded->ConfigFile());
}

void PlayerListenerState::CheckPrivacyPolicyVersion() {
    PlayFabManager* manager = Manager();
    if (manager && manager->Application().CheckPrivacyConfigVersion)
        manager->Application().CheckPrivacyConfigVersion(player->Statistic().PrivacyPolicyVersion());
}

void PlayerListenerState::SendChanges() {
    if (!playerChangesData) return;
    auto data = std::move(*playerChangesData);
    // Emptied before the send, so a change raised during it starts a new batch.
    playerChangesData.reset();
    SendUserData(data, nullptr);
}

// Merges queued updates in queue order, then the pending changes, so the newest value of each key
// wins. Requests that are not user-data updates go back into the queue in their old order. With
// nothing to send it returns true at once, without waiting.
bool PlayerListenerState::SendChangesBeforeQuit(double waitSeconds) {
    std::map<std::string, std::string> data;
    std::deque<std::shared_ptr<IRequestData>> others;
    for (auto& request : requestsQueue) {
        auto* cloud = dynamic_cast<RequestCloudScriptData*>(request.get());
        auto* message = cloud ? dynamic_cast<UpdateUserDataRequestDto*>(cloud->Message.get()) : nullptr;
        if (request->FunctionName() != UPDATE_USER_DATA || !message) {
            others.push_back(request);
            continue;
        }
        for (const auto& [key, value] : message->Data) data[key] = value;
    }
    requestsQueue = std::move(others);
    if (playerChangesData)
        for (auto& [key, value] : *playerChangesData) data[key] = value;
    playerChangesData.reset();
    if (data.empty()) return true;

    auto client = Client();
    const auto start = std::chrono::steady_clock::now();
    // An upload already on its way lands first, so an older value never overwrites the last one.
    client->WaitForIdle(waitSeconds);
    auto publicPart = std::make_shared<UpdateUserDataRequestDto>();
    auto privatePart = std::make_shared<UpdateUserDataRequestDto>();
    publicPart->Token = privatePart->Token = LoginData ? LoginData->Token : "";
    publicPart->Permission = UserDataPermission::Public;
    privatePart->Permission = UserDataPermission::Private;
    // Permission applies to a whole message, so personal data needs a private message of its own;
    // the other keys share the public one.
    for (const auto& [key, value] : data)
        (key == PlayFabPlayerConverter::PERSONAL_DATA ? privatePart : publicPart)->Data[key] = value;
    Log("SendChangesBeforeQuit");
    for (const auto& part : {publicPart, privatePart}) {
        if (part->Data.empty()) continue;
        services::ExecuteCloudScriptRequest request;
        request.FunctionName = UPDATE_USER_DATA;
        request.FunctionParameter = part->ToJson();
        // Their answers come after the last frame: the playfab log keeps them.
        client->ExecuteCloudScript(request, nullptr, nullptr);
    }
    // Both waits share one budget: with 2 seconds allowed and 0.5 spent before this point, the
    // last wait gets 1.5.
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return client->WaitForIdle(waitSeconds - spent);
}

// Decides between sending now and queueing. An update waits while the game cannot pause, during
// initialisation, or until the interval has passed. With a 3 second interval, an update sent at 10
// sets the next slot to 13; one arriving at 11 is queued and Update releases it from 13 on.
void PlayerListenerState::ProcessRequest(std::shared_ptr<IRequestData> request) {
    bool isUpdate = request->FunctionName() == UPDATE_USER_DATA;
    if ((!canPauseGame || playerInitialization) && isUpdate) {
        AddRequestToQueue(std::move(request));
        // Held updates never stall the calls queued behind them.
        if (!executingRequest)
            for (auto it = requestsQueue.begin(); it != requestsQueue.end(); ++it)
                if ((*it)->FunctionName() != UPDATE_USER_DATA) {
                    // The pointer is copied before the erase destroys the queue's own. The erase
                    // also invalidates the iterator, so the loop must stop after this one request.
                    auto next = *it;
                    requestsQueue.erase(it);
                    AuthorizedState::ProcessRequest(next);
                    break;
                }
        return;
    }
    if (!waitUserUpdateTimeOut) {
        // The private half of an upload (the personal data) travels with its public half and takes
        // no throttle slot of its own.
        bool privateHalf = false;
        if (auto* cloud = dynamic_cast<RequestCloudScriptData*>(request.get()))
            if (auto* message = dynamic_cast<UpdateUserDataRequestDto*>(cloud->Message.get()))
                privateHalf = message->Permission == UserDataPermission::Private;
        // The interval is tested only when no call is running; otherwise the update goes straight
        // to the base without using a slot.
        if (isUpdate && !privateHalf && !executingRequest) {
            if (Now() < nextAllowUserUpdate) {
                waitUserUpdateTimeOut = true;
                AddRequestToQueue(std::move(request));
                return;
            }
            nextAllowUserUpdate = Now() + minimumTimeBetweenUserUpdates;
        }
        AuthorizedState::ProcessRequest(std::move(request));
        return;
    }
    AddRequestToQueue(std::move(request));
    // A call other than an update ends the wait early and restarts the queue from its front. An
    // update found there is tested against the interval again, since nextAllowUserUpdate is
    // unchanged.
    if (!isUpdate) {
        waitUserUpdateTimeOut = false;
        ProcessRequestFromQueue();
    }
}

void PlayerListenerState::ProcessRequestFromQueue() {
    if (executingRequest || requestsQueue.empty()) return;
    // Removed from the queue before processing, because ProcessRequest may queue the same request
    // again.
    auto next = requestsQueue.front();
    requestsQueue.pop_front();
    ProcessRequest(next);
}

void PlayerListenerState::ExitFromUpdateTimeOut() {
    waitUserUpdateTimeOut = false;
    ProcessRequestFromQueue();
}

void PlayerListenerState::Update() {
    // The flag is tested first, so frames without a held update do not touch the queue.
    if (waitUserUpdateTimeOut && Now() >= nextAllowUserUpdate) ExitFromUpdateTimeOut();
}

// Called from both OnExit and Dispose, since a state can end by a hand-over or with the facade. It
// runs before the base clean-up, so no handler acts on a state being taken down.
void PlayerListenerState::Unsubscribe() {
    configChanged.Reset();
    entitiesChanged.Reset();
    canPauseChanged.Reset();
    privacyUpdated.Reset();
}

void PlayerListenerState::OnExit(const ExitPlayFabManagerStateEventArgs& e) {
    Unsubscribe();
    InitializedState::OnExit(e);
}

void PlayerListenerState::Dispose() {
    Unsubscribe();
    InitializedState::Dispose();
}
