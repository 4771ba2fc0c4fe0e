/*
 * Shows the reward of a finished or restored purchase and, when the purchase qualifies, runs a
 * one-spin mini wheel that adds a bonus. The controller's Setup copies the reward, reads the wheel
 * sectors from the shop config and hands the reward to the view, which fills either the single or
 * the multi layout. Button clicks travel back as view events that Setup subscribes to, so Setup
 * has to run before a click can have an effect. Continue closes the popup or brings the wheel,
 * Spin picks a sector and grants the bonus at once, and Collect only closes.
 */
#include "monetization/PurchaseSuccessfulPopup.h"

#include <algorithm>
#include <cmath>

#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/config/BingoConfig.h"
#include "core/config/FramesConfig.h"
#include "core/config/RewardUtility.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "player/Player.h"

namespace {

// Yields "" when the context is not an object, the key is missing or its value is not a string, so
// callers can put the result straight into a label.
std::string ContextText(const Json& context, const char* key) {
    if (!context.is_object()) return "";
    auto it = context.find(key);
    return it != context.end() && it->is_string() ? it->get<std::string>() : "";
}

// Tests only that the key is present. A key holding a number still counts, although ContextText
// returns "" for it.
bool HasContext(const Json& context, const char* key) {
    return context.is_object() && context.contains(key);
}

// A button that works once: it switches itself off before it reports.
void BindOnce(engine::UIButton* button, std::function<void()> clicked) {
    if (!button) return;
    // The handler holds a Ref and looks the button up again at click time, instead of trusting a
    // raw pointer taken when it was bound.
    engine::Ref<engine::UIButton> self(button);
    engine::EventDelegate::Set(button->onClick, [self, clicked] {
        if (engine::UIButton* b = self.Get()) b->SetIsEnabled(false);
        clicked();
    });
}

}  // namespace

// ----- FrameView -----

void FrameView::Initialize(const std::string& frameUrl) {
    // The texture stays hidden until OnImageLoaded has a picture for it, so a picture from an
    // earlier address does not show meanwhile.
    if (engine::UITexture* t = texture.Get()) t->gameObject().SetActive(false);
    if (frameUrl.empty()) {
        if (engine::GameObject* l = loading.Get()) l->SetActive(false);
        return;
    }
    if (engine::GameObject* l = loading.Get()) l->SetActive(true);
    // This remembered address is what OnImageLoaded compares with, so it must be set before the
    // picture can be accepted.
    loadedUrl = frameUrl;
}

void FrameView::OnImageLoaded(const std::string& url, std::shared_ptr<const engine::Texture2D> picture) {
    // Drops late arrivals: after Initialize with "a" and then "b", a picture for "a" is ignored.
    // The empty check keeps a view without an address from matching an empty url.
    if (loadedUrl.empty() || url != loadedUrl) return;
    if (engine::UITexture* t = texture.Get()) {
        t->SetMainTexture(std::move(picture));
        t->gameObject().SetActive(true);
    }
    if (engine::GameObject* l = loading.Get()) l->SetActive(false);
}

// The strings are the names the fields are registered under, separate from the C++ member names,
// so renaming a member must not change them.
void FrameView::Reflect(engine::Fields& f) {
    f.Ref("loading", loading);
    f.Ref("texture", texture);
}

// ----- SingleRewardView -----

void SingleRewardView::Initialize(const RewardDictionary& reward, const Json& context, const std::string& framesServer) {
    frameServer = framesServer;
    gameObject().SetActive(true);
    // A frame takes precedence: when the reward has one, the icon picture and the prize text are
    // not used.
    std::optional<std::string> frame = RewardUtility::GetFrame(reward);
    if (frame) {
        if (FrameView* view = frameView.Get()) {
            view->gameObject().SetActive(true);
            // Server and frame name are joined with nothing between them, so any separator must
            // already be in one of the two. With an empty server the address is the frame name
            // alone.
            view->Initialize(framesServer + *frame);
        }
        if (engine::UILabel* label = rewardLabel.Get()) label->SetText(ContextText(context, "FrameLabelText"));
        return;
    }
    if (FrameView* view = frameView.Get()) view->gameObject().SetActive(false);
    std::string icon = ContextText(context, "Icon");
    if (engine::GameObject* parent = imageParent.Get()) {
        // The first template whose name equals the context's icon is made under the parent and the
        // search stops. When no name matches, no picture is added and only the text below is set.
        for (const engine::TemplatePtr& picture : localPrefabs) {
            if (!picture || picture->name() != icon) continue;
            engine::GameObject* made = engine::Instantiate(picture, parent, engine::Placement::Reset);
            // The copy and its children take the parent's layer in place of the one stored in the
            // template.
            if (made) made->SetLayerRecursively(parent->layer());
            break;
        }
    }
    if (engine::UILabel* label = rewardLabel.Get()) label->SetText(RewardUtility::GetPrizeText(reward, context));
}

void SingleRewardView::Reflect(engine::Fields& f) {
    f.Ref("imageParent", imageParent);
    f.Assets("localPrefabs", localPrefabs);
    f.Ref("rewardLabel", rewardLabel);
    f.Ref("frameView", frameView);
}

// ----- MultiRewardView -----

void MultiRewardView::Initialize(const RewardDictionary& reward, const Json& context, const std::string& framesServer) {
    frameServer = framesServer;
    gameObject().SetActive(true);
    std::int32_t coinsAmount = RewardUtility::GetCoins(reward);
    std::int32_t bingosAmount = RewardUtility::GetBingoChips(reward);
    std::int32_t powerupsAmount = RewardUtility::GetPowerupsCount(reward);
    std::optional<std::string> frameName = RewardUtility::GetFrame(reward);
    // An empty frame name counts as no frame, which hides the frame row and keeps it from asking
    // for separators.
    bool hasFrame = frameName && !frameName->empty();
    // Hides a row whose amount is zero or less and leaves its label alone. A visible row prefers
    // the context's own text; without that key, the amount is written with thousands separators.
    auto row = [&](engine::GameObject* object, engine::UILabel* label, std::int32_t amount, const char* textKey) {
        if (object) object->SetActive(amount > 0);
        if (amount <= 0 || !label) return;
        label->SetText(HasContext(context, textKey) ? ContextText(context, textKey)
                                                    : FormatUtility::FormatWithThousandsSeparator(amount));
    };
    row(coins.Get(), coinsLabel.Get(), coinsAmount, "CoinsLabelText");
    row(bingos.Get(), bingosLabel.Get(), bingosAmount, "BingosLabelText");
    row(powerups.Get(), powerupsLabel.Get(), powerupsAmount, "PowerupsLabelText");
    if (engine::GameObject* f = frame.Get()) f->SetActive(hasFrame);
    if (hasFrame) {
        if (FrameView* view = frameView.Get()) view->Initialize(framesServer + *frameName);
        if (engine::UILabel* label = frameLabel.Get()) label->SetText(ContextText(context, "FrameLabelText"));
    }
    // A separator shows only when its own row is visible and some later row is too. With 100
    // coins, no chips, 3 power-ups and no frame, the coins line is on and the other two are off.
    if (engine::GameObject* line = coinsLine.Get())
        line->SetActive(coinsAmount > 0 && (bingosAmount > 0 || powerupsAmount > 0 || hasFrame));
    if (engine::GameObject* line = bingosLine.Get()) line->SetActive(bingosAmount > 0 && (powerupsAmount > 0 || hasFrame));
    if (engine::GameObject* line = powerupsLine.Get()) line->SetActive(powerupsAmount > 0 && hasFrame);
    // Runs last, since the layout depends on which rows and lines were switched on above.
    if (engine::UIGrid* g = grid.Get()) g->Reposition();
}

void MultiRewardView::Reflect(engine::Fields& f) {
    f.Ref("coins", coins);
    f.Ref("bingos", bingos);
    f.Ref("powerups", powerups);
    f.Ref("frame", frame);
    f.Ref("coinsLine", coinsLine);
    f.Ref("bingosLine", bingosLine);
    f.Ref("powerupsLine", powerupsLine);
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("bingosLabel", bingosLabel);
    f.Ref("powerupsLabel", powerupsLabel);
    f.Ref("frameLabel", frameLabel);
    f.Ref("grid", grid);
    f.Ref("frameView", frameView);
}

// ----- the view -----

void PurchaseSuccessfulPopupView::Awake() {
    PopupView::Awake();
    // The view only forwards clicks as events and decides nothing itself; the controller holds the
    // logic.
    BindOnce(continueButton.Get(), [this] { ContinueClicked.Invoke(); });
    BindOnce(spinButton.Get(), [this] { SpinClicked.Invoke(); });
    BindOnce(collectButton.Get(), [this] { CollectClicked.Invoke(); });
}

void PurchaseSuccessfulPopupView::Setup(const RewardDictionary& reward, const Json& contextValue,
                                        const std::string& framesServer) {
    initialReward = reward;
    context = contextValue;
    // Counts the reward's top-level entries, not their amounts. An empty reward, or one that is
    // not an object, therefore goes to the multi view, where no row is switched on.
    bool single = reward.is_object() && reward.size() == 1;
    if (single) {
        if (SingleRewardView* s = singleRewardView.Get()) s->Initialize(reward, context, framesServer);
        // The unused layout is switched off here, while the chosen one switches itself on in
        // Initialize.
        if (MultiRewardView* m = multiRewardView.Get()) m->gameObject().SetActive(false);
    } else {
        if (MultiRewardView* m = multiRewardView.Get()) m->Initialize(reward, context, framesServer);
        if (SingleRewardView* s = singleRewardView.Get()) s->gameObject().SetActive(false);
    }
}

void PurchaseSuccessfulPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("continueButton", continueButton);
    f.Ref("spinButton", spinButton);
    f.Ref("singleRewardView", singleRewardView);
    f.Ref("multiRewardView", multiRewardView);
    f.Refs("sectorLabels", sectorLabels);
    f.Ref("collectButton", collectButton);
    f.Ref("rewardView", rewardView);
}

// ----- the controller -----

int PurchaseSuccessfulPopupController::ShowMiniWheelHash() {
    // Hashed on the first call and reused afterwards.
    static const int hash = engine::Animator::StringToHash("show_mini_wheel");
    return hash;
}

PurchaseSuccessfulPopupView* PurchaseSuccessfulPopupController::View() {
    // Looked up on first use and cached. The result can still be null when the object has no such
    // component, so callers check it.
    if (!view) view = GetComponent<PurchaseSuccessfulPopupView>();
    return view.Get();
}

void PurchaseSuccessfulPopupController::Setup(const RewardDictionary& rewardValue, const std::optional<std::string>& productValue,
                                              const Json& contextValue, Player* playerValue,
                                              const FramesConfig* framesConfig) {
    reward = rewardValue;
    product = productValue;
    context = contextValue;
    player = playerValue;
    framesServer = framesConfig ? framesConfig->Server : "";
    // Cleared first so that a missing config leaves no sectors, which makes CanSpin false and lets
    // Continue simply close the popup.
    sectors.clear();
    if (const auto& config = GameContext::BingoConfig(); config && config->ShopConfig())
        sectors = config->ShopConfig()->PurchaseSuccessfulSectors;
    if (PurchaseSuccessfulPopupView* v = View()) {
        v->Setup(reward, context, framesServer);
        // The handlers capture this, so their subscriptions are kept in the controller's own
        // members.
        continueClicked = v->ContinueClicked.Add([this] { View_ContinueClicked(); });
        spinClicked = v->SpinClicked.Add([this] { View_SpinClicked(); });
        collectClicked = v->CollectClicked.Add([this] { View_CollectClicked(); });
    }
}

void PurchaseSuccessfulPopupController::Start() {
    AnimatedPopupController::Start();
}

// Frames and daubs rule the wheel out only when they are the sole entry, but keys or extra time
// rule it out even beside coins. A product with 500 coins and a frame can spin; one with 500 coins
// and a key cannot.
bool PurchaseSuccessfulPopupController::CanSpin() const {
    if (!product || product->empty() || !reward.is_object()) return false;
    std::optional<std::string> frame = RewardUtility::GetFrame(reward);
    bool frameAlone = reward.size() == 1 && frame && !frame->empty();
    bool daubsAlone = reward.size() == 1 && (RewardUtility::GetAutoDaubs(reward) > 0 || RewardUtility::GetDaubHints(reward) > 0);
    bool keysOrTimes = RewardUtility::GetKeys(reward) > 0 || RewardUtility::GetExtraTime(reward) > 0;
    return !frameAlone && !daubsAlone && !keysOrTimes && !sectors.empty();
}

// Rounds to the nearest whole number with halves going up: 250 × 0.25 = 62.5 gives 63. The floor
// of 1 means a tiny share still pays: 1 × 0.1 gives 0.6 before truncation, then 0, then 1. Callers
// must skip zero amounts themselves, or those would pay 1 as well.
std::int32_t PurchaseSuccessfulPopupController::Bonus(std::int32_t value, float multiplier) {
    float amount = static_cast<float>(value) * multiplier + 0.5f;
    return std::max(1, engine::CastToInt32(std::trunc(amount)));
}

void PurchaseSuccessfulPopupController::View_ContinueClicked() {
    if (!CanSpin()) {
        HideInternal(true);
        return;
    }
    if (PurchaseSuccessfulPopupView* v = View()) {
        // Labels and sectors may differ in number; only pairs that exist on both sides are filled,
        // in the same order.
        std::size_t count = std::min(v->sectorLabels.size(), sectors.size());
        // Multipliers are shown as rounded percentages: 0.25 becomes "25%" and 0.125 becomes
        // "13%".
        for (std::size_t i = 0; i < count; ++i)
            if (engine::UILabel* label = v->sectorLabels[i].Get())
                label->SetText(engine::Format("{0}%", engine::CastToInt32(std::floor(sectors[i].Multiplier * 100.0f + 0.5f))));
    }
    if (engine::Animator* a = Animator()) a->SetTrigger(ShowMiniWheelHash());
}

void PurchaseSuccessfulPopupController::View_SpinClicked() {
    // Picking a sector needs at least one, so an empty list closes the popup instead.
    if (sectors.empty()) {
        HideInternal(true);
        return;
    }
    const Sector& sector = Sector::GetSector(sectors);
    // The outcome is fixed and copied before any animation plays; the animation merely shows the
    // sector already chosen.
    spun = sector;
    if (engine::Animator* a = Animator()) a->SetTrigger(sector.AnimationName);
    // Collects the bonus amounts for the reward view. They come on top of the purchase, whose own
    // reward is not granted here.
    RewardItems bonus;
    Player* p = player.Get();
    // The check for a positive amount matters because Bonus never returns less than 1. With 1000
    // coins and a multiplier of 0.25 the player gets 250 more.
    if (std::int32_t coins = RewardUtility::GetCoins(reward); coins > 0) {
        bonus.Coins = Bonus(coins, sector.Multiplier);
        if (p) p->AddCoins(bonus.Coins, std::string("purchase_successful"), false);
    }
    if (std::int32_t bingos = RewardUtility::GetBingoChips(reward); bingos > 0) {
        bonus.Bingos = Bonus(bingos, sector.Multiplier);
        if (p) p->AddBingos(bonus.Bingos, std::string("purchase_successful"), false);
    }
    if (auto powerups = RewardUtility::GetPowerups(reward)) {
        // Each power-up type is rounded on its own, so the total can exceed the rounded sum: two
        // types of 3 at 0.1 give 1 each, 2 together, where 6 at once would give 1.
        for (const Powerups& entry : *powerups) {
            if (entry.Count <= 0) continue;
            std::int32_t amount = Bonus(entry.Count, sector.Multiplier);
            bonus.Powerups += amount;
            if (p) p->AddPowerups(amount, entry.Type, std::string("purchase_successful"), false);
        }
    }
    if (PurchaseSuccessfulPopupView* v = View())
        if (RewardView* r = v->rewardView.Get()) r->Initialize(bonus);
}

// Nothing is granted here, because View_SpinClicked has already added the bonus.
void PurchaseSuccessfulPopupController::View_CollectClicked() {
    HideInternal(true);
}

void PurchaseSuccessfulPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
}
