#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {
class Fields;
class UILabel;
class UISprite;
}  // namespace engine
class DailyPrizeConfig;
class DailyPrizes;
class LoadingScreen;
class PlayFabManager;
class Player;
class PopupsManager;
class ScenesManager;

// The lobby's spin button and its countdown to the next free spin.
class SpinGroupBaseController : public engine::Component {
public:
    engine::Ref<engine::UILabel> spinTimerLabel;
    engine::Ref<engine::GameObject> spinButtonGroupObject;
    engine::Ref<engine::GameObject> nextSpinTimerGroupObject;

    virtual void SetupSpinControl(DailyPrizes* dailyPrizes, std::shared_ptr<const DailyPrizeConfig> config);
    virtual void EnableSpinButton(bool isEnabled);
    bool NeedTimer() const { return needTimer; }
    void Reflect(engine::Fields& f);

protected:
    void Update() override;

    DailyPrizes* dailyPrizes = nullptr;
    std::shared_ptr<const DailyPrizeConfig> config;
    bool needTimer = false;
    std::string prevTimeFormatted;
};

// One streak day in the lobby.
class BingoLobbySpinSectorUIController : public engine::Component {
public:
    engine::Ref<engine::UISprite> fgSprite;
    engine::Ref<engine::GameObject> pointerSprite;
    void Setup(engine::Color fgColor, bool current);
    void Reflect(engine::Fields& f);
};

// The classic skin: the streak days coloured up to today.
class SpinGroupController : public SpinGroupBaseController {
public:
    std::vector<engine::Ref<BingoLobbySpinSectorUIController>> spinSectorUIControllers;
    engine::Color unlockedSectorColor{1, 1, 1, 1};
    engine::Color lockedSectorColor{1, 1, 1, 1};
    void SetupSpinControl(DailyPrizes* dailyPrizes, std::shared_ptr<const DailyPrizeConfig> config) override;
    void Reflect(engine::Fields& f);
};

class SpinGroupVerdaneController : public SpinGroupBaseController {
public:
    engine::Ref<engine::GameObject> spinSprite;
    void EnableSpinButton(bool isEnabled) override;
    void Reflect(engine::Fields& f);
};

// A tap on the spin button: the time is checked against the server before the due spins are granted
// and the wheel opens.
class BonusWheelLoader : public std::enable_shared_from_this<BonusWheelLoader> {
public:
    BonusWheelLoader(ScenesManager* scenesManager, PlayFabManager* playFabManager, PopupsManager* popupsManager,
                     LoadingScreen* loadingScreen, Player* player, std::shared_ptr<const DailyPrizeConfig> config,
                     PlayfabMode usePlayfabForTimeChecking);
    // Keeps itself alive until it finishes.
    void Load();
    bool IsFinished() const { return finished; }

private:
    void TimeUpdated();
    void TimeError();
    engine::Routine TimeOut();
    void Finish();
    void ShowCheckInternet();

    engine::Ref<ScenesManager> scenesManager;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<LoadingScreen> loadingScreen;
    engine::Ref<Player> player;
    std::shared_ptr<const DailyPrizeConfig> config;
    PlayfabMode usePlayfabForTimeChecking;
    engine::RoutineHandle timeOutRoutine;
    engine::Subscription updated, error;
    std::shared_ptr<BonusWheelLoader> self;
    bool finished = false;
};

// Checks the streak again whenever the backend connects and the server time comes in.
class BonusWheelDaysChecker : public engine::Component {
protected:
    void Start() override;

private:
    // Held as members so a destroyed checker leaves no handler behind.
    engine::Subscription connected, timeUpdated;
};
