#include "round_ui/LetsPlayPopupController.h"

#include <cmath>

#include "backend/PlayFabManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/BingoGameConfig.h"
#include "core/config/GameFlow.h"
#include "devtools/DebugManager.h"
#include "core/config/Localisation.h"
#include "engine/runtime/Format.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

void LetsPlayPopupController::Initialize(std::shared_ptr<::Game> currentGame, Player* playerData,
                                         PopupsManager* manager, int patternMaxCount,
                                         std::shared_ptr<BingoGameConfig> bingoGameConfig, bool /*hasSpecialBonus*/,
                                         bool /*hasDailyMissions*/) {
    player = playerData;
    popupsManager = manager;
    game = std::move(currentGame);
    gameConfig = std::move(bingoGameConfig);
    auto room = game ? std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig) : nullptr;
    if (GameContext::CurrentGamePlayerCount() > 0)
        UsersCount = GameContext::CurrentGamePlayerCount() - 1;
    else
        UsersCount = room ? room->GetPlayersCount() : 0;
    // The backend fetches that many other players; the bots wear their faces.
    if (PlayFabManager* playFab = PlayFabManager::Instance()) playFab->UpdateUsers(UsersCount);
    const std::int32_t cardPrice = room ? room->CardPrice : 0;
    for (int i = 0; i < 4; ++i) {
        cardsCountsData[i].cardsCount = i + 1;
        cardsCountsData[i].price = Price(EntityType::bingo, (i + 1) * cardPrice);
    }
    CurrentMode = PatternsMode::Standard;
    specialPatternMaxCount = patternMaxCount;
}

int LetsPlayPopupController::SetDepth(int depth) {
    assetBundlesDepth = PopupController::SetDepth(LETS_PLAY_POPUP_DEPTH);
    return depth;
}

void LetsPlayPopupController::Show() {
    PopupController::Show();
    Player* p = player.Get();
    AudioManager::PlayVoice(p && p->HasLittlePowerupsCount() ? BOOSTERS_BUY_SOUND_KEY : LETS_PLAY_SOUND_KEY);
    // The queue moves on while the setup stays on screen under later popups.
    OnHidden();
}

void LetsPlayPopupController::SelectMode(PatternsMode mode) {
    CurrentMode = mode;
}

void LetsPlayPopupController::SelectCards(std::int32_t count) {
    if (count < 1 || count > static_cast<std::int32_t>(cardsCountsData.size())) {
        Logger::LogError("No offer of " + std::to_string(count) + " cards", LoggerGroups::UNGROUPED);
        return;
    }
    const CardsCountData& offer = cardsCountsData[static_cast<std::size_t>(count - 1)];
    OnCardsSelected(offer.cardsCount, offer.price);
}

void LetsPlayPopupController::OnCardsSelected(std::int32_t count, const Price& price) {
    Player* p = player.Get();
    if (cardsChosen || !p) return;
    if (p->CheckUserEntitiesCount(price)) {
        cardsChosen = true;
        p->ConfirmPrice(price, std::string("bingo_card"), count, "bingo_cards_by_bingo_chips");
        CardsPrice = price;
        ToPowerupsState(count);
        return;
    }
    AudioManager::PlayVoice("BingoChipsBuy");
    // The need-more-chips offer and the shop open here once they exist; the card choice stays open.
    Logger::Log("Not enough currency for " + std::to_string(count) + " cards", LoggerGroups::UNGROUPED);
}

void LetsPlayPopupController::ToPowerupsState(std::int32_t count) {
    DebugManager::SetTimeScale();
    CurrentCardsCount = count;
    if (SkipPowerups) {
        TimeOut.Invoke();
        return;
    }
    if (!countdown) countdown = StartCoroutine(Countdown());
}

void LetsPlayPopupController::SetTimerText(int seconds) {
    const char* key = seconds == 1 ? "LetsPlayAlert_timerTemplate_second" : "LetsPlayAlert_timerTemplate_seconds";
    try {
        timerText = engine::Format(Localisation::GetString(key), seconds);
    } catch (const std::exception&) {
        timerText = std::to_string(seconds);
    }
}

engine::Routine LetsPlayPopupController::Countdown() {
    const float minWait = gameConfig ? gameConfig->MinWaitToStartSeconds : 0.0f;
    const float maxWait = gameConfig ? gameConfig->MaxWaitToStartSeconds : 0.0f;
    leftCountSeconds = static_cast<int>(std::ceil(MathUtility::GetRandom(minWait, maxWait)));
    while (true) {
        if (gameIsStarted) co_return;
        if (leftCountSeconds <= 0) {
            gameIsStarted = true;
            countdown = {};
            SetTimerText(0);
            TimeOut.Invoke();
            co_return;
        }
        SetTimerText(leftCountSeconds);
        co_await engine::WaitForSeconds{1};
        leftCountSeconds -= 1;
    }
}

void LetsPlayPopupController::StartGame() {
    gameIsStarted = true;
    TimeOut.Invoke();
}

void LetsPlayPopupController::OnTimerOut() {
    gameIsStarted = true;
    TimeOut.Invoke();
}
