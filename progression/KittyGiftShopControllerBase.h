#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/Reward.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UILabel;
class UISprite;
class UITable;
}  // namespace engine
class EscapeButtonHandler;
class ITagConfigProvider;
class OfferRewardView;
class Player;

// One entry of the tag "kitty_shop": what a box may hide.
struct BoxData {
    // money (coins) or bingo (chips).
    EntityType Reward = EntityType::undefined;
    float Multiplier = 0;
};
BINGO_JSON_RECORD(BoxData, Reward, Multiplier)

// One box of the gift shop.
class Box : public engine::Component {
public:
    engine::Ref<engine::UIButton> button;
    std::vector<engine::Ref<engine::UILabel>> scoreLabels;
    std::vector<engine::Ref<engine::UISprite>> icons;
    bool useGameOverSprite = false;
    std::string gameOverSpriteSuffix = "_lock";
    engine::Event<Box&> Clicked;
    bool IsOpened = false;
    EntityType RewardType = EntityType::undefined;
    std::int32_t RewardCount = 0;
    engine::Ref<engine::Animator> animator;

    void Initialize(EntityType type, std::int32_t count);
    // A box the configuration had no entry for: nothing inside, nothing to open.
    void InitializeEmpty();
    bool IsEmpty() const { return RewardType == EntityType::undefined; }
    void Open();
    void OpenAfterGameOver();
    // The button's click.
    void OnClick() { Clicked.Invoke(*this); }
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// The gift-shop scene: three boxes of a row are opened and paid. The scene's one instance, and the
// player's level before the level-up that opened the shop (set by the loader once the scene has loaded).
// A configuration with fewer entries than three leaves boxes empty: the game then ends once every box
// that holds something is open (at once when none does), so the player always reaches Collect; the
// back key leaves as Collect does, except while the end is being revealed.
class KittyGiftShopControllerBase : public engine::Component {
public:
    static constexpr int MAX_OPENED_BOXES = 3;
    static constexpr float TIME_BETWEEN_BOX_OPENING = 0.2f;
    static constexpr const char* GAME_OVER = "gameOver";
    static constexpr const char* SHOW = "show";
    static constexpr const char* SELECT = "select";
    static constexpr const char* LOG_GROUP = "KITTY_SHOP";

    static KittyGiftShopControllerBase* Instance() { return instance.Get(); }
    KittyGiftShopControllerBase();
    ~KittyGiftShopControllerBase() override;

    engine::Ref<engine::Animator> animator;
    std::vector<engine::Ref<Box>> boxes;
    engine::Ref<engine::UIButton> collectButton;
    std::int32_t oldPlayerLevel = 0;
    // Where "kitty_shop" is read; the game's tag configuration when none is given.
    const ITagConfigProvider* tagConfigProvider = nullptr;

    void Initialize(std::int32_t prevPlayerLevel) { oldPlayerLevel = prevPlayerLevel; }
    // Fills the boxes from the configuration (done when the scene starts).
    void FillBoxes();
    void OnCollectClicked();
    // The back key: leaves the scene as Collect does; ignored while the end is being revealed.
    void OnEscapeButton();

    std::int32_t OpenedBoxesCount() const { return openedBoxesCount; }
    // The boxes that end the game once open: three, or fewer when fewer hold something.
    std::int32_t BoxesToOpen() const { return boxesToOpen; }
    std::int32_t Coins() const { return coins; }
    std::int32_t Bingo() const { return bingo; }
    bool IsRewarded() const { return rewarded; }
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // The skin shows the amounts won.
    virtual void InitializeReward();

private:
    void OnBoxClicked(Box& box);
    void StartEnd();
    engine::Routine EndRoutine();
    void ReturnToPlay();

    std::int32_t openedBoxesCount = 0;
    std::int32_t boxesToOpen = MAX_OPENED_BOXES;
    bool ending = false;
    bool leaving = false;
    std::int32_t coins = 0;
    std::int32_t bingo = 0;
    bool filled = false;
    bool rewarded = false;
    engine::Ref<Player> player;
    std::vector<engine::Subscription> boxClicks;
    engine::Subscription unlockedLocationHidden;
    std::unique_ptr<EscapeButtonHandler> escapeButtonHandler;
    static inline engine::Ref<KittyGiftShopControllerBase> instance;
};

// The classic skin: coin and chip groups with their amounts.
class KittyGiftShopController : public KittyGiftShopControllerBase {
public:
    engine::Ref<engine::GameObject> coinsReward, bingoReward;
    engine::Ref<engine::UILabel> coinsLabel, bingoLabel;
    engine::Ref<engine::UITable> rewardTable;
    void Reflect(engine::Fields& f);

protected:
    void InitializeReward() override;
};

// The second skin: one reward view.
class KittyGiftShopControllerVerdane : public KittyGiftShopControllerBase {
public:
    engine::Ref<OfferRewardView> rewardView;
    void Reflect(engine::Fields& f);

protected:
    void InitializeReward() override;
};
