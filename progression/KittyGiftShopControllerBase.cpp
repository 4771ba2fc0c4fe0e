/*
 * Runs a pick-a-box bonus round. Start fills the boxes with randomly drawn rewards scaled by the
 * player's VIP level, and each accepted click adds its box to the running coin and bingo totals.
 * When the allowed picks are used up, EndRoutine reveals the remaining boxes and InitializeReward
 * pays the totals. The collect button and the back key both leave through OnCollectClicked, which
 * may show an unlocked location before ReturnToPlay. The flags filled, ending, rewarded and
 * leaving are set once and not cleared, so no phase runs twice.
 */
#include "progression/KittyGiftShopControllerBase.h"

#include <algorithm>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/InputManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/ConfigChecks.h"
#include "core/config/GameFlowManager.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RewardUtility.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "player/Player.h"
#include "round_ui/RoundPopups.h"
#include "round_ui/UnlockLocationPopup.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/PopupsManager.h"
#include "ui/RewardView.h"

namespace {

// FillBoxes and OnBoxClicked choose between money and bingo with a plain either-or, so a third
// kind would be counted as bingo chips; the throw prevents that.
void CheckKind(EntityType type) {
    if (type != EntityType::money && type != EntityType::bingo) throw std::out_of_range("Reward");
}

// The gift shop's back key: a popup on top closes first, then the shop's own rule runs.
class KittyGiftShopEscapeButtonHandler : public EscapeButtonHandler {
public:
    KittyGiftShopEscapeButtonHandler(KittyGiftShopControllerBase& shop, InputManager* inputManager,
                                     PopupsManager* popupsManager)
        : EscapeButtonHandler(inputManager, popupsManager), shop(&shop) {}
    void HandleEscapeButton() override {
        if (KittyGiftShopControllerBase* s = shop.Get()) s->OnEscapeButton();
    }
    void ProcessDialogResult(ConfirmGameExitPopupController::Result) override {}

private:
    engine::Ref<KittyGiftShopControllerBase> shop;
};

}  // namespace

// ---- Box ----

void Box::Awake() {
    if (engine::UIButton* b = button.Get()) {
        engine::Ref<Box> self(this);
        engine::EventDelegate::Add(b->onClick, [self] {
            if (Box* box = self.Get()) box->OnClick();
        });
    }
}

void Box::Reflect(engine::Fields& f) {
    f.Ref("button", button);
    f.Refs("scoreLabels", scoreLabels);
    f.Refs("icons", icons);
    f.Value("useGameOverSprite", useGameOverSprite);
    f.Value("gameOverSpriteSuffix", gameOverSpriteSuffix);
    f.Ref("animator", animator);
}

void Box::Initialize(EntityType type, std::int32_t count) {
    RewardType = type;
    RewardCount = count;
    for (auto& icon : icons)
        if (icon.Get()) icon->SetSpriteName(::Reward::GetSpriteName(type));
    for (auto& label : scoreLabels)
        if (label.Get()) label->SetText(FormatUtility::FormatWithThousandsSeparator(count));
}

// The undefined type marks a box that holds nothing. Its button is disabled, and OnBoxClicked
// refuses empty boxes as well.
void Box::InitializeEmpty() {
    RewardType = EntityType::undefined;
    RewardCount = 0;
    for (auto& label : scoreLabels)
        if (label.Get()) label->SetText("");
    if (auto* b = button.Get()) b->SetIsEnabled(false);
}

// IsOpened records the player's own picks. EndRoutine skips boxes that have it set, and
// OpenAfterGameOver leaves it unset, so a revealed box does not pass for a picked one.
void Box::Open() {
    if (auto* a = animator.Get()) a->SetTrigger("tap");
    IsOpened = true;
}

void Box::OpenAfterGameOver() {
    if (auto* a = animator.Get()) a->SetTrigger(KittyGiftShopControllerBase::GAME_OVER);
    if (!useGameOverSprite || IsEmpty()) return;
    for (auto& icon : icons)
        if (icon.Get()) icon->SetSpriteName(::Reward::GetSpriteName(RewardType) + gameOverSpriteSuffix);
}

// ---- controller ----

void KittyGiftShopControllerBase::Awake() {
    instance = this;
    player = Player::Instance();
    if (auto* a = animator.Get()) a->SetBool(SHOW, true);
}

KittyGiftShopControllerBase::KittyGiftShopControllerBase() = default;
KittyGiftShopControllerBase::~KittyGiftShopControllerBase() = default;

void KittyGiftShopControllerBase::Start() {
    escapeButtonHandler =
        std::make_unique<KittyGiftShopEscapeButtonHandler>(*this, InputManager::Instance(), PopupsManager::Instance());
    if (auto* button = collectButton.Get()) {
        engine::Ref<KittyGiftShopControllerBase> self(this);
        engine::EventDelegate::Set(button->onClick, [self] {
            if (KittyGiftShopControllerBase* shop = self.Get()) shop->OnCollectClicked();
        });
    }
    FillBoxes();
}

void KittyGiftShopControllerBase::Reflect(engine::Fields& f) {
    f.Ref("animator", animator);
    f.Refs("boxes", boxes);
    f.Ref("collectButton", collectButton);
}

// The base call binds the boxes and the animator. Without it the box list would stay empty and
// FillBoxes would return at once.
void KittyGiftShopController::Reflect(engine::Fields& f) {
    KittyGiftShopControllerBase::Reflect(f);
    f.Ref("coinsReward", coinsReward);
    f.Ref("bingoReward", bingoReward);
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("bingoLabel", bingoLabel);
    f.Ref("rewardTable", rewardTable);
}

void KittyGiftShopControllerVerdane::Reflect(engine::Fields& f) {
    KittyGiftShopControllerBase::Reflect(f);
    f.Ref("rewardView", rewardView);
}

void KittyGiftShopControllerBase::OnDestroy() {
    if (escapeButtonHandler) escapeButtonHandler->Dispose();
    escapeButtonHandler.reset();
    // Cleared only while it still points here, so a newer shop that registered itself in Awake
    // keeps its place.
    if (instance.Get() == this) instance = nullptr;
}

void KittyGiftShopControllerBase::FillBoxes() {
    // An empty box list returns before the flag is set, so a later call can still fill it. Once
    // filled, a repeated call cannot redraw the rewards or subscribe to the clicks twice.
    if (filled || boxes.empty()) return;
    filled = true;
    std::vector<BoxData> entries;
    const ITagConfigProvider* tags = tagConfigProvider ? tagConfigProvider : BingoResourcesManager::Instance();
    try {
        if (!tags || !tags->TryGetObjectByTag("kitty_shop", entries))
            Logger::LogError("FAILURE: FillBoxes: the tag \"kitty_shop\" is missing", LOG_GROUP);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: FillBoxes: \"kitty_shop\" does not read: ") + e.what(), LOG_GROUP);
        // A throw may leave some entries already read; they are discarded, so the boxes become
        // empty and do not show half a list.
        entries.clear();
    }
    // This runs before any entry is drawn, while indexes still match the configuration: the third
    // entry is named kitty_shop[2].Multiplier.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].Multiplier =
            ConfigCheck::AmountOr("kitty_shop[" + std::to_string(i) + "].Multiplier", entries[i].Multiplier, 0.0f);
    std::int32_t baseCoins = 0;
    std::int32_t baseChips = 0;
    // The base amounts are the level-up rewards of the player's VIP level. Without a config or a
    // player both stay 0, so filled boxes are worth 0 but can still be opened.
    if (auto config = GameContext::BingoConfig(); config && config->LevelsConfig() && player.Get()) {
        const LevelConfig& row = config->LevelsConfig()->GetConfigForLevel(XPMode::VIP, player->Experience().LevelVIP());
        baseCoins = row.LevelUpRewardCoins;
        baseChips = row.LevelUpRewardBingoChips;
    }
    if (entries.size() < boxes.size())
        Logger::LogError(engine::Format("FAILURE: FillBoxes: \"kitty_shop\" has {0} entries for {1} boxes; the others stay empty",
                                        static_cast<std::int64_t>(entries.size()),
                                        static_cast<std::int64_t>(boxes.size())),
                         LOG_GROUP);
    std::int32_t filledBoxes = 0;
    for (auto& ref : boxes) {
        Box* box = ref.Get();
        if (!box) continue;
        if (entries.empty()) {
            box->InitializeEmpty();
            continue;
        }
        // Draws without replacement, so one entry goes to one box at most: with 12 entries and 9
        // boxes, three go unused. The entry is copied before the erase because erasing shifts the
        // elements a reference would point at.
        const std::size_t index = static_cast<std::size_t>(MathUtility::GetRandom(0, static_cast<int>(entries.size()) - 1));
        const BoxData entry = entries[index];
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        CheckKind(entry.Reward);
        const std::int32_t base = entry.Reward == EntityType::money ? baseCoins : baseChips;
        // The product is rounded to a whole amount: a multiplier of 1.5 on a base of 200 stores
        // 300.
        box->Initialize(entry.Reward, MathUtility::RoundToInt(entry.Multiplier * static_cast<float>(base)));
        boxClicks.push_back(box->Clicked.Add([this](Box& clicked) { OnBoxClicked(clicked); }));
        ++filledBoxes;
    }
    // Empty boxes never open: the game ends when the ones that hold something are open.
    boxesToOpen = std::min(MAX_OPENED_BOXES, filledBoxes);
    // With nothing to pick, no click could start the ending, so it starts here. It pays nothing,
    // but it sets rewarded, which lets the back key leave.
    if (boxesToOpen == 0) StartEnd();
}

void KittyGiftShopControllerBase::StartEnd() {
    // A second EndRoutine would pay the same totals again.
    if (ending) return;
    ending = true;
    StartCoroutine(EndRoutine());
}

void KittyGiftShopControllerBase::OnBoxClicked(Box& box) {
    // With boxesToOpen at 3, the third pick starts the ending and a fourth click is refused here,
    // so the totals no longer change while the other boxes are revealed.
    if (box.IsOpened || box.IsEmpty() || ending || openedBoxesCount >= boxesToOpen) return;
    CheckKind(box.RewardType);
    if (auto* a = animator.Get()) a->SetTrigger(SELECT);
    ++openedBoxesCount;
    box.Open();
    if (box.RewardType == EntityType::money)
        coins += box.RewardCount;
    else
        bingo += box.RewardCount;
    if (openedBoxesCount >= boxesToOpen) StartEnd();
}

// Waits once before each reveal and once more at the end: 9 filled boxes with 3 picked make 6 + 1
// waits before the reward appears.
engine::Routine KittyGiftShopControllerBase::EndRoutine() {
    AudioManager::PlaySound("KittyBoxFinish", 1.0f);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box* box = boxes[i].Get();
        // An empty box stays closed: there is nothing to reveal.
        if (!box || box->IsOpened || box->IsEmpty()) continue;
        co_await engine::WaitForSeconds{TIME_BETWEEN_BOX_OPENING};
        // The box is looked up again because it may have been destroyed during the wait.
        if (Box* still = boxes[i].Get()) still->OpenAfterGameOver();
    }
    co_await engine::WaitForSeconds{TIME_BETWEEN_BOX_OPENING};
    if (auto* a = animator.Get()) a->SetTrigger(GAME_OVER);
    InitializeReward();
}

// Subclass versions call this first and then draw the totals. The analytics event is sent even
// when both totals are 0, while the player's balance is touched only for positive amounts.
void KittyGiftShopControllerBase::InitializeReward() {
    rewarded = true;
    Analytic::SendEvent("kitty_gift_shop", AnalyticParameters{{"coins", static_cast<std::int64_t>(coins)},
                                                              {"bingo_chips", static_cast<std::int64_t>(bingo)}});
    if (Player* p = player.Get()) {
        if (coins > 0) p->AddCoins(coins, std::string("kitty_gift_shop"), false);
        if (bingo > 0) p->AddBingos(bingo, std::string("kitty_gift_shop"), false);
    }
}

void KittyGiftShopControllerBase::OnEscapeButton() {
    // The picked gifts are being revealed and are about to be paid: leaving now would lose them.
    if (ending && !rewarded) return;
    OnCollectClicked();
}

void KittyGiftShopControllerBase::OnCollectClicked() {
    if (leaving) return;
    leaving = true;
    std::shared_ptr<Game> unlocked;
    if (GameFlowManager* flow = GameFlowManager::Instance()) unlocked = flow->CheckUnlockedGame(oldPlayerLevel);
    PopupsManager* popups = PopupsManager::Instance();
    // The popup is null when nothing was unlocked, there is no PopupsManager or it returned none;
    // the shop then leaves directly.
    UnlockLocationPopupController* popup =
        unlocked && popups ? popups->ShowUnlockedLocationPopup(unlocked, PopupMode::Unique) : nullptr;
    if (!popup) {
        ReturnToPlay();
        return;
    }
    // Leaving waits until the popup hides. After LoadGame the shop requests no scene of its own;
    // any other result goes back to play.
    unlockedLocationHidden = popup->Hidden.Add([this](PopupController& hidden, const EventArgs&) {
        auto* location = dynamic_cast<UnlockLocationPopupController*>(&hidden);
        if (!location || location->Result != UnlockLocationPopupController::DialogResult::LoadGame) ReturnToPlay();
    });
}

void KittyGiftShopControllerBase::ReturnToPlay() {
    ScenesManager* scenes = ScenesManager::Instance();
    if (!scenes) return;
    // The last game has priority, and the lobby is used only when there is none.
    if (scenes->LastGame())
        scenes->LoadGame(scenes->LastGame());
    else
        scenes->LoadLastLobby(false);
}

void KittyGiftShopController::InitializeReward() {
    KittyGiftShopControllerBase::InitializeReward();
    if (auto* table = rewardTable.Get()) table->Reposition();
    // A total of 0 hides its group and leaves its label untouched: 0 coins and 40 chips show only
    // the bingo group.
    if (auto* group = coinsReward.Get()) group->SetActive(Coins() > 0);
    if (auto* label = coinsLabel.Get(); label && Coins() > 0) label->SetText(FormatUtility::FormatWithThousandsSeparator(Coins()));
    if (auto* group = bingoReward.Get()) group->SetActive(Bingo() > 0);
    if (auto* label = bingoLabel.Get(); label && Bingo() > 0) label->SetText(FormatUtility::FormatWithThousandsSeparator(Bingo()));
}

void KittyGiftShopControllerVerdane::InitializeReward() {
    KittyGiftShopControllerBase::InitializeReward();
    RewardItems items;
    items.Coins = Coins();
    items.Bingos = Bingo();
    // A RewardView takes the items directly. Another view gets a reward dictionary, with bingo
    // passed before coins, and a multiplier of 1 because the box multipliers are already in the
    // totals.
    if (auto* view = dynamic_cast<RewardView*>(rewardView.Get()))
        view->Initialize(items);
    else if (auto* other = rewardView.Get())
        other->Initialize(RewardUtility::GetReward(Bingo(), Coins()), 1);
}
