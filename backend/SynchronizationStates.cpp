/*
 * Takes the account lock for this device, then brings the local player and the server's copy into
 * agreement. LockAccountState passes the small data of the lock answer to SynchronizePlayerState,
 * which loads the server's player, pushes the local one, or fetches the server's data and compares
 * the two. The answers arrive in callbacks that hold the state through Self, and a synchronisation
 * that completes goes through Finish, which stores the PlayFab id and picks the next state. End
 * runs when the state is left, so that a compare popup still open cannot act afterwards.
 */
#include "backend/SynchronizationStates.h"

#include "backend/LoginStates.h"
#include "backend/FacebookAccess.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayFabPlayerConverter.h"
#include "backend/PlayerListenerState.h"
#include "backend/popups/BackendPopups.h"
#include "core/Constants.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "player/Player.h"
#include "player/PlayerData.h"
#include "player/PuzzlesUtility.h"
#include "ui/PopupsManager.h"

// ---- LockAccountState ----

void LockAccountState::Enter() {
    device = PlayFabDeviceUtility::Device();
    auto message = std::make_shared<LockAccountRequestDto>();
    message->Token = LoginData ? LoginData->Token : "";
    message->DeviceID = device.Id;
    message->Platform = PlatformUtility::GetCurrentPlatform();
    message->Model = device.Model;
    // These two entries are enough for ProcessData to choose a direction. The full player data is
    // fetched later with GetUserData, and only if that choice needs it.
    message->Keys = {PlayFabPlayerConverter::PERSONAL_DATA, PlayFabPlayerConverter::DATA_VERSION};
    if (!conflictToken.empty()) message->LastToken = conflictToken;
    auto self = Self<LockAccountState>();
    ExecuteCloudScript<LockAccountResponseDto>(
        conflictToken.empty() ? "LockIfFree" : "LockAccount", message,
        [self](const LockAccountResponseDto& answer) {
            self->LoginData->CountryCode = answer.CountryCode;
            // A lock answer without data becomes an empty map, so the synchronisation starts in
            // any case.
            self->OnExit({std::make_shared<SynchronizePlayerState>(
                self->player, self->converter, answer.Data.value_or(std::map<std::string, std::string>{}),
                self->LoginData, self->canPauseGame)});
        },
        nullptr);
}

// ---- SynchronizePlayerState ----

void SynchronizePlayerState::Enter() {
    std::string stored = PersistenceManager::GetString(GetPlayfabIdKey(), "");
    // With "A" stored and "B" logged in, the account counts as changed. An empty stored id means
    // that no synchronisation has finished here yet, and that alone does not count as a change.
    if (!stored.empty() && stored != LoginData->PlayFabId) LoginData->PlayFabIdChanged = true;
    // A changed account does not wait for a running round: its data is processed even when the
    // game cannot be paused.
    if (canPauseGame || LoginData->PlayFabIdChanged) {
        LoadingScreen::Show(Constants::LoadingSource::PLAY_FAB);
        ProcessData();
        return;
    }
    // A round is being played: the synchronisation waits for its end, without the overlay.
    LoadingScreen::Hide(Constants::LoadingSource::PLAY_FAB);
    auto self = Self<SynchronizePlayerState>();
    waitingForPause = CanPauseGameChanged.Add([self] {
        if (!self->canPauseGame) return;
        // The subscription is dropped before the work starts, so a later change of the pause state
        // cannot run ProcessData a second time.
        self->waitingForPause.Reset();
        LoadingScreen::Show(Constants::LoadingSource::PLAY_FAB);
        self->ProcessData();
    });
}

void SynchronizePlayerState::Interrupt() {
    End();
    AuthorizedState::Interrupt();
}

void SynchronizePlayerState::OnExit(const ExitPlayFabManagerStateEventArgs& e) {
    End();
    AuthorizedState::OnExit(e);
}

void SynchronizePlayerState::Dispose() {
    // The facade goes away with the game: the popup goes with it.
    End(false);
    AuthorizedState::Dispose();
}

// A repeated call is harmless, because comparePopup is already null by then and the method returns
// early. The pointer is copied before the member is cleared, since the popup is still needed for
// removing the handler and hiding.
void SynchronizePlayerState::End(bool closePopup) {
    ended = true;
    waitingForPause.Reset();
    ComparePlayersPopupController* popup = comparePopup.Get();
    comparePopup = nullptr;
    if (!popup) return;
    // The next state asks again if it has to; this popup's answer would act behind its back.
    popup->Hidden.Remove(compareHiddenToken);
    if (closePopup) popup->HideInternal(false);
}

bool SynchronizePlayerState::IsSameFacebookUser(const PlayFabLoginData& loginData, const IPlayerData& player) {
    // The account ids, never the names: two people may share a name.
    if (!loginData.FacebookFields || !loginData.FacebookFields->FacebookData) return false;
    const auto& local = player.FacebookData();
    if (!local) return false;
    const std::string& id = loginData.FacebookFields->FacebookData->ID;
    // An empty id matches nothing, so two records that both lack an id are not taken for one user.
    return !id.empty() && id == local->ID;
}

// Decides in a fixed order. A changed account that is not the same Facebook user takes the
// server's player without any comparison. Next, server data last written by another device leads
// to a comparison. Only when the last device is this one or unknown do the data versions decide.
void SynchronizePlayerState::ProcessData() {
    if (LoginData->PlayFabIdChanged && !IsSameFacebookUser(*LoginData, *player)) {
        LoadFromServer();
        return;
    }
    try {
        lastDeviceFromServer = converter->GetLastDevice(serverSmallData, *player);
    } catch (const std::exception& error) {
        Logger::LogError(std::string("Corrupt user data PersonalData ") + error.what(), LoggerGroups::PLAY_FAB);
        // An unreadable device record counts as no last device, so the decision falls through to
        // the data versions.
        lastDeviceFromServer.reset();
    }
    localDevice = PlayFabDeviceUtility::Device();
    if (lastDeviceFromServer && lastDeviceFromServer->Id != localDevice.Id) {
        CompareWithServer();
        return;
    }
    // Stays 0 if the version cannot be read, so a local version above 0 is then pushed. Normally,
    // server 7 against local 5 loads, 5 against 7 pushes, and 5 against 5 finishes without moving
    // any data.
    std::uint64_t server = 0;
    try {
        server = converter->GetDataVersion(serverSmallData, *player);
    } catch (const std::exception& error) {
        Logger::LogError(std::string("Corrupt user data DataVersion ") + error.what(), LoggerGroups::PLAY_FAB);
    }
    std::uint64_t local = player->DataVersion();
    if (server > local)
        LoadFromServer();
    else if (server < local)
        PushLocalPlayer();
    else
        Finish();
}

void SynchronizePlayerState::LoadFromServer() {
    Log("SetPlayerFromServer");
    auto message = std::make_shared<RequestDto>();
    message->Token = LoginData->Token;
    auto self = Self<SynchronizePlayerState>();
    ExecuteCloudScript<GetUserDataResponseDto>(
        "GetUserData", message,
        [self](const GetUserDataResponseDto& answer) {
            // Starts from new player data and not from the local player, whose progress belongs to
            // the losing side here. CompareWithServer starts from the local player's data instead.
            auto fresh = self->player->CreateNewPlayerData();
            self->converter->UpdatePlayerData(*fresh, answer.Data.value_or(std::map<std::string, std::string>{}));
            self->LoginData->PlayerWasLoadedFromServer = true;
            self->player->SetValues(*fresh);
            self->Finish();
        },
        nullptr);
}

void SynchronizePlayerState::CompareWithServer() {
    auto message = std::make_shared<RequestDto>();
    message->Token = LoginData->Token;
    auto self = Self<SynchronizePlayerState>();
    ExecuteCloudScript<GetUserDataResponseDto>(
        "GetUserData", message,
        [self](const GetUserDataResponseDto& answer) {
            std::shared_ptr<IPlayerData> server = self->player->ToData();
            self->converter->UpdatePlayerData(*server, answer.Data.value_or(std::map<std::string, std::string>{}));
            // A local data version of 0 ends the matter without comparing or asking: the server's
            // player is taken.
            if (self->player->DataVersion() == 0) {
                self->TakeServerPlayer(server);
                return;
            }
            switch (ComparePlayers(*self->player, *server)) {
                case ComparePlayerResult::FirstBetter: self->PushLocalPlayer(); return;
                case ComparePlayerResult::SecondBetter: self->TakeServerPlayer(server); return;
                case ComparePlayerResult::Equal: self->PushDevice(); return;
                case ComparePlayerResult::CanNotCompare: break;
            }
            // Reached only when each player leads in something, for example one in coins and the
            // other in bingos.
            PlayFabManager* manager = Manager();
            PopupsManager* popups = manager ? manager->Popups() : nullptr;
            ComparePlayersPopupController* popup =
                popups ? popups->ShowComparePlayersPopup(self->player, self->localDevice, server,
                                                         self->lastDeviceFromServer.value_or(Device{}))
                       : nullptr;
            if (!popup) {
                // Nobody can choose: the local player stays, so nothing is lost.
                self->PushLocalPlayer();
                return;
            }
            self->comparePopup = popup;
            self->compareHiddenToken = popup->Hidden.AddToken([self, server](PopupController& sender, const EventArgs&) {
                // Cleared first, because the popup is already hidden. The End call that follows
                // from Finish then finds nothing to close.
                self->comparePopup = nullptr;
                if (self->ended) return;
                auto* compare = dynamic_cast<ComparePlayersPopupController*>(&sender);
                // Only an explicit choice of the server's player replaces the local one; a dismissal
                // keeps the local progress.
                if (compare && compare->SelectedPlayer() && compare->SelectedPlayer() == server.get())
                    self->TakeServerPlayer(server);
                else
                    self->PushLocalPlayer();
            });
        },
        nullptr);
}

void SynchronizePlayerState::TakeServerPlayer(std::shared_ptr<IPlayerData> serverPlayer) {
    LoginData->PlayerWasLoadedFromServer = true;
    player->SetValues(*serverPlayer);
    PushDevice();
}

void SynchronizePlayerState::PushLocalPlayer() {
    Log("SendPlayerToServer");
    auto self = Self<SynchronizePlayerState>();
    SendUserData(converter->ToDictionary(*player), [self] { self->Finish(); });
}

// Sends only the personal data and the data version, as the rest already matches: either the
// server's values were just taken over, or ComparePlayers found the two equal.
void SynchronizePlayerState::PushDevice() {
    std::map<std::string, std::string> data;
    for (auto& [key, value] :
         converter->ToDictionary(*player, std::vector<std::string>{PlayFabPlayerConverter::PERSONAL_DATA,
                                                                    PlayFabPlayerConverter::DATA_VERSION}))
        data[key] = value;
    auto self = Self<SynchronizePlayerState>();
    SendUserData(data, [self] { self->Finish(); });
}

void SynchronizePlayerState::Finish() {
    // The id is stored only once the data is settled. A synchronisation broken off earlier leaves
    // the old id in place, so the next one still sees the account as changed.
    PersistenceManager::SetString(GetPlayfabIdKey(), LoginData->PlayFabId);
    PersistenceManager::Save();
    // A player linked to Facebook but not logged in there goes to the Facebook login first, unless
    // LoginData has FromDialog set.
    if (FacebookAccess::IsAvailable() && player->ConnectedToFacebook() && !FacebookAccess::IsLoggedIn() &&
        !LoginData->FromDialog) {
        OnExit({std::make_shared<LoginWithFacebookState>(player, converter, true, false, canPauseGame)});
        return;
    }
    OnExit({std::make_shared<PlayerListenerState>(player, converter, LoginData, canPauseGame)});
}

SynchronizePlayerState::ComparePlayerResult SynchronizePlayerState::ComparePlayers(IPlayerData& first,
                                                                                   IPlayerData& second) {
    // Checks both directions. With 100 coins against 80 and all else equal, only a is true and the
    // first is better. If the second also has more bingos, both are false and the players cannot
    // be compared.
    bool a = IsBetterOrEqual(first, second);
    bool b = IsBetterOrEqual(second, first);
    // Both directions hold only when the compared values are level, so the higher data version
    // breaks the tie.
    if (a && b) {
        if (first.DataVersion() > second.DataVersion()) return ComparePlayerResult::FirstBetter;
        if (first.DataVersion() < second.DataVersion()) return ComparePlayerResult::SecondBetter;
        return ComparePlayerResult::Equal;
    }
    if (a) return ComparePlayerResult::FirstBetter;
    if (b) return ComparePlayerResult::SecondBetter;
    return ComparePlayerResult::CanNotCompare;
}

bool SynchronizePlayerState::IsBetterOrEqual(IPlayerData& first, IPlayerData& second) {
    if (first.Bingo() < second.Bingo()) return false;
    if (first.Coins() < second.Coins()) return false;
    auto track = [](std::int32_t levelA, std::int64_t valueA, std::int32_t levelB, std::int64_t valueB) {
        // The level outranks the value: level 5 with 10 points beats level 4 with 900. The values
        // count only at equal levels.
        return levelA > levelB || (levelA == levelB && valueA >= valueB);
    };
    if (!track(first.Experience().Level(), first.Experience().Value(), second.Experience().Level(),
               second.Experience().Value()))
        return false;
    if (!track(first.Experience().LevelVIP(), first.Experience().ValueVIP(), second.Experience().LevelVIP(),
               second.Experience().ValueVIP()))
        return false;
    const auto& mine = first.Puzzles();
    for (const auto& [room, mask] : second.Puzzles()) {
        auto it = mine.find(room);
        // A room known only to the second player fails the check, whatever its mask holds. Rooms
        // known only to the first are not looked at.
        if (it == mine.end()) return false;
        // Compares how many pieces there are, not which ones, so different masks with three pieces
        // each are level.
        if (PuzzlesUtility::GetPuzzlesCount(it->second) < PuzzlesUtility::GetPuzzlesCount(mask)) return false;
    }
    for (PowerUpType type : {PowerUpType::ChestCell, PowerUpType::DoubleMoney, PowerUpType::DoubleWildCell,
                             PowerUpType::DoubleXp, PowerUpType::InstantBingo, PowerUpType::MoneyCell, PowerUpType::WildCell})
        if (first.GetPowerupsCount(type) < second.GetPowerupsCount(type)) return false;
    return true;
}
