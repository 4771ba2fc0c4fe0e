#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/Price.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "player/PatternsMode.h"
#include "ui/PopupController.h"

namespace engine {
class Animator;
}
class BingoGameConfig;
class Game;
class LetsPlayPopupView;
class Player;
class PopupsManager;

// One card-count choice of the round setup.
struct CardsCountData {
    std::int32_t cardsCount = 0;
    Price price;
};

// The round setup (key "LetsPlay"): the player picks the pattern mode and one of four card counts,
// pays n times the room's card price in bingo chips, and a countdown of whole seconds ends in TimeOut,
// when the round controller reads the card count, the price, the mode and the number of opponents.
// The popup reports itself hidden as soon as it shows, so the popup queue moves on while it stays on
// screen; the back key never closes it.
class LetsPlayPopupController : public PopupController {
public:
    static constexpr int LETS_PLAY_POPUP_DEPTH = -100;
    static constexpr const char* LETS_PLAY_SOUND_KEY = "LetsPlay";
    static constexpr const char* BOOSTERS_BUY_SOUND_KEY = "BoostersBuy";

    engine::Event<> TimeOut;
    engine::Event<> SpecialBonusClicked;

    std::int32_t UsersCount = 0;
    // -1 until a count is paid for.
    std::int32_t CurrentCardsCount = -1;
    // Empty until paid (and after a free card).
    std::optional<Price> CardsPrice;
    PatternsMode CurrentMode = PatternsMode::Standard;
    // Buying cards raises TimeOut at once, without the power-up stage (the tutorial sets it).
    bool SkipPowerups = false;
    float showCardsWaveAnimationDelay = 2;

    static int CardsWave();

    void Initialize(std::shared_ptr<Game> game, Player* playerData, PopupsManager* popupsManager,
                    int specialPatternMaxCount, std::shared_ptr<BingoGameConfig> bingoGameConfig,
                    bool hasSpecialBonus, bool hasDailyMissions);
    int SetDepth(int depth) override;
    void Show() override;

    // Sets the mode and shows the card choice.
    void SelectMode(PatternsMode mode);
    // Both raise TimeOut.
    void StartGame();
    void OnTimerOut();

    // The view's card choice: paid when the player has the price, else the way to more chips.
    void OnCardsSelected(std::int32_t count, const Price& price);
    // The choice of the offer with that many cards (1 to 4), as its button gives it.
    void SelectCards(std::int32_t count);

    const std::array<CardsCountData, 4>& Offers() const { return cardsCountsData; }
    int LeftCountSeconds() const { return leftCountSeconds; }
    // The countdown's text; empty before the countdown runs.
    const std::string& TimerText() const;
    bool IsCountingDown() const { return static_cast<bool>(countdown); }
    LetsPlayPopupView* View() const;
    int AssetBundlesDepth() const { return assetBundlesDepth; }
    int SpecialPatternMaxCount() const { return specialPatternMaxCount; }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void ToPowerupsState(std::int32_t count);
    engine::Routine Countdown();
    engine::Routine CardsWaveRoutine();
    void StartCardsWave();
    bool ShopOrPurchaseOpen() const;
    void FindView();

    int assetBundlesDepth = 0;
    int specialPatternMaxCount = 0;
    int leftCountSeconds = 0;
    bool gameIsStarted = false;
    bool cardsWaveStarted = false;
    bool cardsPaid = false;
    bool subscribed = false;
    std::shared_ptr<BingoGameConfig> gameConfig;
    engine::Ref<LetsPlayPopupView> view;
    std::array<CardsCountData, 4> cardsCountsData{};
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<::Game> game;
    engine::Ref<engine::Animator> animator;
    bool animatorLooked = false;
    engine::RoutineHandle countdown;
    std::vector<engine::Subscription> viewSubscriptions;
    engine::Subscription cardsSelected;
    int needMoreHiddenToken = 0;
};
