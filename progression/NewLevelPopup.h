#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/ShopConfig.h"
#include "engine/Event.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UIButton;
class UIGrid;
class UILabel;
class UITable;
}  // namespace engine
class ITagConfigProvider;
class OfferRewardView;
class Player;
class ScenesManager;

// The level-up popup's view: the new level and the rewards of the levels gained.
class NewLevelPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> levelCounterTextLabel;
    engine::Ref<engine::UIButton> collectButton;
    engine::Ref<engine::UIGrid> gridWithRewardsCounters;
    engine::Event<> CollectClicked;

    void Setup(std::int32_t level, std::int32_t coins, std::int32_t bingoChips);
    virtual void SetupRewards(std::int32_t coins, std::int32_t bingoChips);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

class NewLevelPopupViewVerdane : public NewLevelPopupView {
public:
    engine::Ref<OfferRewardView> rewardView;
    void SetupRewards(std::int32_t coins, std::int32_t bingoChips) override;
    void Reflect(engine::Fields& f);
};

// The level-up popup of the classic track; the VIP one derives from it. The rewards it shows were
// credited with the round.
class NewLevelPopupController : public AnimatedPopupController {
public:
    virtual void Initialize(Player* player, std::int32_t coins, std::int32_t bingoChips, ScenesManager* scenesManager,
                            std::int32_t oldPlayerLevel);
    void Collect();

private:
    engine::Subscription collectClicked;
};


class NewLevelVIPPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> levelCounterLabel;
    engine::Ref<engine::UIButton> getYourBonusButton, spinButton, collectButton;
    engine::Ref<engine::UILabel> coinsRewardLabel, bingoRewardLabel;
    engine::Ref<engine::UITable> rewardTable;
    std::vector<engine::Ref<engine::UILabel>> sectorLabels;
    engine::Event<> GetYourBonusButtonClicked, SpinButtonClicked, CollectButtonClicked;

    void Setup(std::int32_t level, const std::vector<std::int32_t>& sectors);
    void SetReward(std::int32_t coins, std::int32_t bingoChips);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// The VIP track's level-up popup: a wheel multiplies the level's coin reward, or its bonus sector leads
// to the kitty gift shop.
class NewLevelVIPPopupController : public NewLevelPopupController {
public:
    // Where "level_up_vip_sectors" is read; the game's tag configuration when none is given.
    const ITagConfigProvider* tagConfigProvider = nullptr;

    void Initialize(Player* player, std::int32_t coins, std::int32_t bingoChips, ScenesManager* scenesManager,
                    std::int32_t oldPlayerLevel) override;
    void GetYourBonus();
    void Spin();
    void CollectWheel();
    // Called by the wheel's bonus animation at its end.
    void BonusAnimationFinished();

    std::int32_t RewardCoins() const { return rewardCoins; }
    std::int32_t RewardBingo() const { return rewardBingo; }
    const std::vector<Sector>& Sectors() const { return sectors; }
    static std::vector<std::int32_t> SectorValues(const std::vector<Sector>& sectors, std::int32_t coins);

protected:
    void Awake() override;

private:
    NewLevelVIPPopupView* View();
    void Fire(const std::string& trigger);

    std::int32_t coins = 0;
    std::int32_t bingoChips = 0;
    engine::Ref<Player> player;
    std::int32_t rewardBingo = 0;
    std::int32_t rewardCoins = 0;
    std::vector<Sector> sectors;
    engine::Ref<ScenesManager> scenesManager;
    std::int32_t prevPlayerLevel = 0;
    bool bonusShown = false, spun = false, collected = false;
    engine::Subscription bonusClicked, spinClicked, collectClicked, levelLoaded;
};
