/*
 * Builds the popup shown before a bingo round and moves it between three stages: pattern mode,
 * card count and power-ups. Initialize stores the round's data, picks a title, places the logo,
 * wires the buttons, opens the first stage and fills in the card offers. Taps go outward as
 * events: the view maps a button to its count and price, or forwards a click from the title or a
 * power-up entry, and leaves paying and timing to its listeners. The Classic and Verdane variants
 * override the stage switches and other virtual steps, several of which run inside the base
 * Initialize, so members those overrides read must be set before it is called.
 */
#include "round_ui/LetsPlayPopupView.h"

#include <algorithm>

#include "analytics/Analytic.h"
#include "content/DownloadManager.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "core/config/SpecialPattern.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/Guid.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/PatternView.h"
#include "ui/WidgetKitHelper.h"

namespace {

// A localised template that cannot be formatted costs only the wording: the error is logged and
// the bare number is returned, so 5 becomes "5".
std::string FormatOr(const std::string& format, int value) {
    try {
        return engine::Format(format, value);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Bad text format ") + e.what(), LoggerGroups::UNGROUPED);
        return std::to_string(value);
    }
}

// Accepts null because template references may be unset in a given layout.
void SetShown(engine::GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// ----- LetsPlayPopupTitle -----

void LetsPlayPopupTitle::Start() {
    // The click handler holds a Ref rather than a plain this, and looks the title up at click
    // time, so a click that finds no title raises nothing.
    if (engine::UIButton* button = specialBonusButton.Get()) {
        engine::Ref<LetsPlayPopupTitle> self(this);
        engine::EventDelegate::Add(button->onClick, [self] {
            if (LetsPlayPopupTitle* t = self.Get()) t->SpecialBonusButtonClicked.Invoke();
        });
    }
}

void LetsPlayPopupTitle::SetTimerText(const std::string& text) {
    if (engine::UILabel* label = timerLabel.Get()) label->SetText(text);
}

void LetsPlayPopupTitle::SetTitleText(const std::string& text) {
    if (engine::UILabel* label = titleLabel.Get()) label->SetText(text);
}

void LetsPlayPopupTitle::Reflect(engine::Fields& f) {
    f.Ref("specialBonusButton", specialBonusButton);
    f.Ref("timerLabel", timerLabel);
    f.Ref("titleLabel", titleLabel);
}

// ----- LetsPlayPowerupView -----

void LetsPlayPowerupView::Start() {
    if (engine::UIButton* button = buyButton.Get()) {
        engine::Ref<LetsPlayPowerupView> self(this);
        engine::EventDelegate::Add(button->onClick, [self] {
            if (LetsPlayPowerupView* v = self.Get()) v->BuyButtonClicked.Invoke();
        });
    }
}

void LetsPlayPowerupView::SetAmountValue(std::int64_t amount) {
    if (engine::UILabel* label = amountLabel.Get()) label->SetText(std::to_string(amount));
}

void LetsPlayPowerupView::Reflect(engine::Fields& f) {
    f.Ref("buyButton", buyButton);
    f.Ref("amountLabel", amountLabel);
}

// ----- LetsPlayPowerupsView -----

void LetsPlayPowerupsView::Initialize(::Player* player) {
    // The old subscription is dropped before a new one is made, so initializing again with another
    // player does not leave the first one followed. With a null player nothing is subscribed and
    // the labels keep their text.
    _player = player;
    entitiesChanged.Reset();
    if (player)
        entitiesChanged = player->EntitiesChanged.Add([this](const std::vector<PlayerField>& fields, bool) {
            // Returns after the first matching field, so a change that reports both Powerups and
            // Keys refreshes the entries once, not twice.
            for (PlayerField field : fields)
                if (field == PlayerField::Powerups || field == PlayerField::ExtraTimes || field == PlayerField::Keys) {
                    UpdateViews();
                    return;
                }
        });
    UpdateViews();
}

// Writes only the extra-time and boosters amounts. A VIP club member gets no extra-time entry at
// all, so no amount is written for it.
void LetsPlayPowerupsView::UpdateViews() {
    ::Player* player = _player.Get();
    if (!player) return;
    if (player->InVIPClub()) {
        if (LetsPlayPowerupView* v = extraTimeView.Get()) v->gameObject().SetActive(false);
        // Runs after the entry is switched off, so the layout is computed from its new state.
        RepositionItems();
    } else if (LetsPlayPowerupView* v = extraTimeView.Get()) {
        v->SetAmountValue(player->ExtraTimes());
    }
    if (LetsPlayPowerupView* v = boostersView.Get()) v->SetAmountValue(player->PowerupsCount());
}

void LetsPlayPowerupsView::RepositionItems() {
    if (engine::UIGrid* grid = itemsGrid.Get()) grid->Reposition();
}

// Ties one entry's buy button to a shop tab. The name and tab are captured by value, as the
// handler outlives this call, and the analytics event is sent before listeners are told to open
// the tab. An entry missing from the template is skipped.
void LetsPlayPowerupsView::Wire(LetsPlayPowerupView* view, const char* button, ShopTab tab) {
    if (!view) return;
    const std::string name = button;
    buyClicks.push_back(view->BuyButtonClicked.Add([this, name, tab] {
        Analytic::SendEvent("equip_your_powerups_button_click", {{"button", name}});
        BuyButtonClicked.Invoke(tab);
    }));
}

void LetsPlayPowerupsView::Start() {
    // Starts from an empty list, so buyClicks holds one subscription per wired entry even if the
    // wiring runs again.
    buyClicks.clear();
    Wire(autoDaubView.Get(), "auto_daub", ShopTab::AutoDaub);
    Wire(boostersView.Get(), "boosters", ShopTab::Boosters);
    Wire(extraTimeView.Get(), "extra_time", ShopTab::ExtraTime);
    Wire(daubHintView.Get(), "daub_hints", ShopTab::DaubHints);
}

// Reached from this view's OnDestroy and from the popup's, so it may run twice; the second pass
// finds nothing left to release. Afterwards UpdateViews returns at once because the player is
// null.
void LetsPlayPowerupsView::Dispose() {
    entitiesChanged.Reset();
    _player = nullptr;
}

void LetsPlayPowerupsView::OnDestroy() {
    Dispose();
}

void LetsPlayPowerupsView::Reflect(engine::Fields& f) {
    f.Ref("daubHintView", daubHintView);
    f.Ref("extraTimeView", extraTimeView);
    f.Ref("boostersView", boostersView);
    f.Ref("autoDaubView", autoDaubView);
    f.Ref("itemsGrid", itemsGrid);
}

// ----- LetsPlayPopupView -----

void LetsPlayPopupView::Initialize(std::shared_ptr<::Game> game, int logoDepth,
                                   const std::vector<CardsCountData>& cardsData, ::Player* player,
                                   int specialPatternMaxCount, bool hasSpecialBonus, bool hasQuest) {
    // The order of these steps matters. The offers are stored before SetupLocale because the
    // Classic override captions its buttons from them. SetTitle comes before SetupButtons, which
    // subscribes to the title it chose, and before the stage switches, which in the Verdane view
    // turn that title on or off.
    Game = std::move(game);
    Player = player;
    cardsCountsData = cardsData;
    if (LetsPlayPowerupsView* powerups = powerupsView.Get()) powerups->Initialize(player);
    SetupLocale();
    SetTitle(hasSpecialBonus);
    if (Game) SetupLogo(*Game, logoDepth, hasQuest);
    SetupButtons();
    // A room with a special pattern opens on the mode choice; without one there is nothing to
    // choose, so the card counts come up directly. A null player counts as having 0 special
    // patterns.
    if (Game && Game->SpecialPattern) {
        if (PatternView* view = patternView.Get())
            view->Initialize(*Game->SpecialPattern, player ? player->GetSpecialPatterns(Game->Name) : 0,
                             specialPatternMaxCount);
        SwitchToGamesModes();
    } else {
        SwitchToSelectNumberCardsState();
    }
    SetupCards();
}

// Exactly one variant becomes the current title. If the template lacks the chosen one,
// currentTitle is null and later title and timer writes are skipped.
void LetsPlayPopupView::SetTitle(bool hasSpecialBonus) {
    LetsPlayPopupTitle* shown = hasSpecialBonus ? titleWithSpecialBonus.Get() : title.Get();
    LetsPlayPopupTitle* other = hasSpecialBonus ? title.Get() : titleWithSpecialBonus.Get();
    currentTitle = shown;
    if (shown) shown->Activate(true);
    if (other) other->Activate(false);
}

void LetsPlayPopupView::SetupLogo(const ::Game& game, int logoDepth, bool hasQuest) {
    // A null prefab means no logo for now. The Verdane override returns null while its bundle is
    // still closed and calls this method again once it opens.
    engine::TemplatePtr prefab = GetLogoPrefab(game, hasQuest);
    if (!prefab) return;
    // Without a dedicated parent the logo hangs on the popup's own object.
    engine::GameObject* parent = portalLogoParent ? portalLogoParent.Get() : &gameObject();
    engine::GameObject* made = engine::Instantiate(prefab, parent);
    if (!made) return;
    // The new object and its children take the parent's layer, so the logo is drawn with the popup
    // rather than on the layer saved in its prefab.
    made->SetLayerRecursively(parent->layer());
    logo = made;
    if (engine::UIPanel* panel = made->GetComponentInChildren<engine::UIPanel>(true)) panel->SetDepth(logoDepth);
}

void LetsPlayPopupView::SetupButtons() {
    engine::Ref<LetsPlayPopupView> self(this);
    for (auto& ref : choseCountCardsButtons) {
        engine::UIButton* button = ref.Get();
        if (!button) continue;
        // The button is captured as a plain pointer because it serves as the lookup key in the
        // maps that SetupCards fills.
        EngineObjectUtility::SetClickHandler(button, [self, button] {
            if (LetsPlayPopupView* view = self.Get()) view->SelectCards(button);
        });
    }
    EngineObjectUtility::SetClickHandler(standardPatterns.Get(), [self] {
        if (LetsPlayPopupView* view = self.Get()) view->StandardPatternsClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(specialPattern.Get(), [self] {
        if (LetsPlayPopupView* view = self.Get()) view->SpecialPatternClicked.Invoke();
    });
    // The subscription to an earlier title is dropped first, so only the title now current
    // forwards its bonus click.
    titleBonusClicked.Reset();
    if (LetsPlayPopupTitle* t = currentTitle.Get())
        titleBonusClicked = t->SpecialBonusButtonClicked.Add([this] { SpecialBonusClicked.Invoke(); });
}

void LetsPlayPopupView::SetupCards() {
    cardsCountByButton.clear();
    priceByButton.clear();
    // Button, price label and offer are matched by index, so the template lists must be in the
    // same order as the offers. With 4 buttons, 4 labels and 3 offers, the first three are filled
    // and the fourth is hidden. With 4 buttons but 3 labels, the loop stops at 3 and leaves the
    // fourth button as it was.
    const std::size_t count = std::min(choseCountCardsButtons.size(), pricesCountUILabels.size());
    for (std::size_t i = 0; i < count; ++i) {
        engine::UIButton* button = choseCountCardsButtons[i].Get();
        if (!button) continue;
        if (i < cardsCountsData.size()) {
            const CardsCountData& offer = cardsCountsData[i];
            button->gameObject().SetActive(true);
            if (engine::UILabel* label = pricesCountUILabels[i].Get())
                label->SetText(std::to_string(offer.price.entityCount));
            // Both maps are filled together, which SelectCards relies on: a button found in one is
            // also in the other.
            cardsCountByButton[button] = offer.cardsCount;
            priceByButton[button] = offer.price.GetClone();
        } else {
            button->gameObject().SetActive(false);
        }
    }
}

// Uses find rather than the index operator, so asking about an unknown button does not add an
// entry for it.
std::int32_t LetsPlayPopupView::CardsCountOf(engine::UIButton* button) const {
    auto it = cardsCountByButton.find(button);
    return it == cardsCountByButton.end() ? 0 : it->second;
}

void LetsPlayPopupView::SelectCards(engine::UIButton* button) {
    auto count = cardsCountByButton.find(button);
    // Stops before the index operator below, which would otherwise insert a default price for a
    // button that has no offer.
    if (count == cardsCountByButton.end()) return;
    CardsSelected.Invoke(count->second, priceByButton[button]);
}

// Switches off both other stages, so it can follow either of them.
void LetsPlayPopupView::SwitchToSelectNumberCardsState() {
    SetShown(gameModes.Get(), false);
    SetShown(selectNumberCardsGroupGameObject.Get(), true);
    if (LetsPlayPowerupsView* powerups = powerupsView.Get()) powerups->Show(false);
}

// Leaves gameModes alone: it expects to follow the card choice, which has already hidden it.
void LetsPlayPopupView::SwitchToPowerupsState() {
    if (LetsPlayPopupTitle* t = currentTitle.Get()) t->SetTitleText(TIMER_TITLE);
    SetShown(selectNumberCardsGroupGameObject.Get(), false);
    if (LetsPlayPowerupsView* powerups = powerupsView.Get()) powerups->Show(true);
}

void LetsPlayPopupView::SwitchToGamesModes() {
    SetShown(gameModes.Get(), true);
    SetShown(selectNumberCardsGroupGameObject.Get(), false);
}

// Returns null when the room has no logo, its URL is empty or there is no download manager;
// SetupLogo then leaves the popup without one.
engine::TemplatePtr LetsPlayPopupView::GetLogoPrefab(const ::Game& game, bool /*hasQuest*/) {
    if (!game.Logo || game.Logo->Url.empty()) return nullptr;
    DownloadManager* manager = DownloadManager::Instance();
    return manager ? manager->LoadAssetFromAssetBundle<engine::Template>(AssetBundleObject::Logo, game.Logo->Url)
                   : nullptr;
}

// Must run before the first SetTimerText, which formats with these templates: one for exactly 1
// second, the other for all other values.
void LetsPlayPopupView::SetupLocale() {
    timerTemplateSecond = Localisation::GetString("LetsPlayAlert_timerTemplate_second");
    timerTemplateSeconds = Localisation::GetString("LetsPlayAlert_timerTemplate_seconds");
}

void LetsPlayPopupView::SetTimerText(int leftSeconds) {
    // For example, -3 becomes 0, and 0 uses the plural template just as 2 does. Because
    // lastSeconds starts at 0, a first call with 0 or less writes nothing.
    leftSeconds = std::max(0, leftSeconds);
    // Lets the caller pass the remaining time as often as it likes: label and sound change only
    // when the whole second does.
    if (leftSeconds == lastSeconds) return;
    lastSeconds = leftSeconds;
    timerText = FormatOr(leftSeconds == 1 ? timerTemplateSecond : timerTemplateSeconds, leftSeconds);
    LetsPlayPopupTitle* t = currentTitle.Get();
    // The tick is played only while the title is visible. In the Verdane mode choice the title is
    // off, so the countdown is silent there, yet the text is still written and is current when the
    // title returns.
    if (t && t->isActiveAndEnabled()) AudioManager::PlaySound("CountDown", 1);
    if (t) t->SetTimerText(timerText);
}

// The first button in template order, whatever count it buys; null when the list is empty or its
// first reference is unset.
engine::GameObject* LetsPlayPopupView::FistPlayButton() const {
    engine::UIButton* first = choseCountCardsButtons.empty() ? nullptr : choseCountCardsButtons.front().Get();
    return first ? &first->gameObject() : nullptr;
}

engine::GameObject* LetsPlayPopupView::StandardPatternsButton() const {
    engine::UIButton* b = standardPatterns.Get();
    return b ? &b->gameObject() : nullptr;
}

void LetsPlayPopupView::Start() {
    PopupView::Start();
    // Passes the power-up stage's shop tab on through the popup's own event, so listeners need not
    // know the inner view.
    if (LetsPlayPowerupsView* powerups = powerupsView.Get())
        powerupsBuyClicked = powerups->BuyButtonClicked.Add([this](ShopTab tab) { BuyPowerupsClicked.Invoke(tab); });
}

void LetsPlayPopupView::OnDestroy() {
    // Ends the power-up stage's following of the player together with the popup, without relying
    // on when the stage itself is destroyed.
    if (LetsPlayPowerupsView* powerups = powerupsView.Get()) powerups->Dispose();
}

void LetsPlayPopupView::Reflect(engine::Fields& f) {
    // The base fields are registered first, and derived views chain to their parent in the same
    // way; leaving out that call would leave the inherited references unfilled. The strings are
    // the keys of the template values, so they must match the template even if a member is
    // renamed.
    PopupView::Reflect(f);
    f.Refs("choseCountCardsButtons", choseCountCardsButtons);
    f.Refs("pricesCountUILabels", pricesCountUILabels);
    f.Ref("title", title);
    f.Ref("titleWithSpecialBonus", titleWithSpecialBonus);
    f.Ref("portalLogoParent", portalLogoParent);
    f.Ref("patternView", patternView);
    f.Ref("specialPattern", specialPattern);
    f.Ref("standardPatterns", standardPatterns);
    f.Ref("gameModes", gameModes);
    f.Ref("selectNumberCardsGroupGameObject", selectNumberCardsGroupGameObject);
    f.Ref("powerupsView", powerupsView);
}

// ----- LetsPlayPopupWithQuestView -----

void LetsPlayPopupWithQuestView::Initialize(std::shared_ptr<::Game> game, int logoDepth,
                                            const std::vector<CardsCountData>& cardsData, ::Player* player,
                                            int specialPatternMaxCount, bool hasSpecialBonus, bool hasQuest) {
    // The game pointer is moved away here, so code after this call must use the Game member, not
    // the parameter.
    LetsPlayPopupView::Initialize(std::move(game), logoDepth, cardsData, player, specialPatternMaxCount,
                                  hasSpecialBonus, hasQuest);
    // Hidden whatever hasQuest says; that flag only reaches the choice of logo.
    HideQuestBlock();
}

void LetsPlayPopupWithQuestView::HideQuestBlock() {
    engine::GameObject* quest = questBlock.Get();
    // In a layout without a quest block the main block keeps its place.
    if (!quest) return;
    quest->SetActive(false);
    if (engine::GameObject* block = mainBlock.Get()) {
        engine::Vector3 p = block->position();
        // With the quest block gone, the main block moves to x 0 and z 0 and keeps its height:
        // (-180, 40, 0) becomes (0, 40, 0). Running it again changes nothing.
        block->SetPosition({0, p.y, 0});
    }
}

void LetsPlayPopupWithQuestView::Reflect(engine::Fields& f) {
    LetsPlayPopupView::Reflect(f);
    f.Ref("mainBlock", mainBlock);
    f.Ref("questBlock", questBlock);
}

// ----- ClassicLetsPlayPopupView -----

void ClassicLetsPlayPopupView::SelectButton(int countCards) {
    // Leaves the bought count on screen and disables every button, so no second count can be
    // tapped. With offers of 1 to 4 cards and countCards 2, only the second button stays visible.
    // Buttons without an offer report 0 and are hidden too.
    for (auto& ref : choseCountCardsButtons) {
        engine::UIButton* button = ref.Get();
        if (!button) continue;
        button->gameObject().SetActive(CardsCountOf(button) == countCards);
        button->SetIsEnabled(false);
    }
    if (engine::UIGrid* grid = choseCountCardsButtonsUIGrid.Get()) {
        // Must be set before Reposition, so that the hidden buttons take up no cells and the
        // remaining one is laid out without gaps.
        grid->hideInactive = true;
        grid->Reposition();
    }
}

// The grid is switched separately from the card-count group, so both have to be turned on here and
// off again in SwitchToPowerupsState.
void ClassicLetsPlayPopupView::SwitchToSelectNumberCardsState() {
    LetsPlayPopupView::SwitchToSelectNumberCardsState();
    if (engine::UIGrid* grid = choseCountCardsButtonsUIGrid.Get()) grid->gameObject().SetActive(true);
}

void ClassicLetsPlayPopupView::SwitchToPowerupsState() {
    LetsPlayPopupView::SwitchToPowerupsState();
    if (engine::UIGrid* grid = choseCountCardsButtonsUIGrid.Get()) grid->gameObject().SetActive(false);
}

void ClassicLetsPlayPopupView::SetupLocale() {
    // Called from the base Initialize once the offers are stored; the captions below depend on
    // them.
    LetsPlayPopupView::SetupLocale();
    if (engine::UILabel* label = sncgTitleUILabel.Get()) label->SetText(Localisation::GetString("LetsPlayAlert_sncgTitle"));
    if (engine::UILabel* label = sncgDescriptionUILabel.Get())
        label->SetText(Localisation::GetString("LetsPlayAlert_sncgDescription"));
    for (std::size_t i = 0; i < choseCountCardsButtons.size() && i < cardsCountsData.size(); ++i) {
        engine::UIButton* button = choseCountCardsButtons[i].Get();
        // The caption is looked for on the button's first child only. A button without children,
        // or whose first child has no label, keeps its template text.
        if (!button || button->gameObject().childCount() == 0) continue;
        engine::UILabel* label = button->gameObject().GetChild(0)->GetComponent<engine::UILabel>();
        if (!label) continue;
        const int count = cardsCountsData[i].cardsCount;
        // One card has its own template and other counts share the second. If a template cannot be
        // formatted, the caption falls back to the number alone.
        label->SetText(count == 1 ? FormatOr(Localisation::GetString("LetsPlayAlert_ConfirmBtnTitleTemplate_1"), 1)
                                  : FormatOr(Localisation::GetString("LetsPlayAlert_ConfirmBtnTitleTemplate_more_1"),
                                             count));
    }
}

void ClassicLetsPlayPopupView::Reflect(engine::Fields& f) {
    LetsPlayPopupWithQuestView::Reflect(f);
    f.Ref("choseCountCardsButtonsUIGrid", choseCountCardsButtonsUIGrid);
    f.Ref("sncgDescriptionUILabel", sncgDescriptionUILabel);
    f.Ref("sncgTitleUILabel", sncgTitleUILabel);
}

// ----- VerdaneLetsPlayPopupView -----

void VerdaneLetsPlayPopupView::Initialize(std::shared_ptr<::Game> game, int logoDepth,
                                          const std::vector<CardsCountData>& cardsData, ::Player* player,
                                          int specialPatternMaxCount, bool hasSpecialBonus, bool hasQuest) {
    // These members are set before the base Initialize because it already calls this class's
    // overrides: SwitchToGamesModes reads both pattern counts, and opening the portal bundle may
    // place the logo at logoDepth at once.
    patternMaxCount = specialPatternMaxCount;
    this->logoDepth = logoDepth;
    patternCount = player && game ? player->GetSpecialPatterns(game->Name) : 0;
    // Copied now because game is moved from in the next call and would be null when the puzzle
    // count is looked up.
    const std::string name = game ? game->Name : std::string();
    // Calls the grandparent directly, passing over LetsPlayPopupWithQuestView::Initialize, which
    // is why the quest block has to be hidden here as well.
    LetsPlayPopupView::Initialize(std::move(game), logoDepth, cardsData, player, specialPatternMaxCount,
                                  hasSpecialBonus, hasQuest);
    HideQuestBlock();
    engine::Ref<VerdaneLetsPlayPopupView> self(this);
    EngineObjectUtility::SetClickHandler(puzzlesButton.Get(), [self] {
        if (VerdaneLetsPlayPopupView* view = self.Get()) view->PuzzlesClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(patternButton.Get(), [self] {
        if (VerdaneLetsPlayPopupView* view = self.Get()) view->PatternClicked.Invoke();
    });
    if (engine::UILabel* label = puzzlesProgressLabel.Get()) {
        const int full = PuzzlesUtility::FullCollectionPuzzlesCount;
        // Clamped so the label never shows more than the full collection or a negative count. If a
        // full collection were 12, owning 15 would read "12/12"; without a player it reads "0/12".
        const int have = std::clamp(player ? player->GetPuzzlesCount(name) : 0, 0, full);
        label->SetText(std::to_string(have) + "/" + std::to_string(full));
    }
}

void VerdaneLetsPlayPopupView::SelectButton(int countCards) {
    // Unlike the Classic view, this disables only the button of the bought count and hides none.
    for (auto& ref : choseCountCardsButtons)
        if (engine::UIButton* button = ref.Get(); button && CardsCountOf(button) == countCards)
            button->SetIsEnabled(false);
}

void VerdaneLetsPlayPopupView::SwitchToSelectNumberCardsState() {
    LetsPlayPopupView::SwitchToSelectNumberCardsState();
    // Brings back the title that SwitchToGamesModes turned off.
    if (LetsPlayPopupTitle* t = CurrentTitle()) t->Activate(true);
}

void VerdaneLetsPlayPopupView::SwitchToPowerupsState() {
    LetsPlayPopupView::SwitchToPowerupsState();
    SetShown(gameInformation.Get(), false);
}

void VerdaneLetsPlayPopupView::SwitchToGamesModes() {
    LetsPlayPopupView::SwitchToGamesModes();
    if (LetsPlayPopupTitle* t = CurrentTitle()) t->Activate(false);
    if (engine::UIButton* b = patternButton.Get()) b->gameObject().SetActive(true);
    SetShown(puzzlesTitle.Get(), false);
    // Can run inside the base Initialize, so it uses the stored pattern counts and the Game
    // member, which are set by then.
    if (PatternView* view = smallPatternView.Get(); view && Game && Game->SpecialPattern)
        view->Initialize(*Game->SpecialPattern, patternCount, patternMaxCount);
}

// Picks the quest portal or the plain one and ends in one of three ways: null when there is
// nothing to load, null with the bundle now being held when it is not open yet, or the loaded
// template.
engine::TemplatePtr VerdaneLetsPlayPopupView::GetLogoPrefab(const ::Game& game, bool hasQuest) {
    const std::optional<AssetBundleObject>& bundle = hasQuest ? game.PortalQuest : game.Portal;
    if (!bundle || bundle->Url.empty()) return nullptr;
    DownloadManager* manager = DownloadManager::Instance();
    if (!manager) return nullptr;
    if (manager->IsAssetBundleNeedToBeLoaded(bundle->Url)) {
        HoldPortalBundle(bundle->Url, hasQuest);
        return nullptr;
    }
    engine::TemplatePtr prefab = manager->LoadAssetFromAssetBundle<engine::Template>(
        hasQuest ? AssetBundleObject::PortalQuest : AssetBundleObject::Portal, bundle->Url);
    // The quest portal is made switched on with everything in it.
    if (prefab && hasQuest) {
        engine::GameObject* made = engine::Instantiate(prefab, nullptr);
        if (made) {
            WidgetKitHelper::SetActiveRecursively(made, true);
            // The switched-on state is captured in a new template, so the one loaded from the
            // bundle is not edited. The temporary object may be destroyed only after this copy is
            // taken.
            prefab = engine::Template::FromObject(*made);
            engine::DestroyImmediate(made);
        }
    }
    return prefab;
}

void VerdaneLetsPlayPopupView::HoldPortalBundle(const std::string& url, bool hasQuest) {
    DownloadManager* manager = DownloadManager::Instance();
    // A URL already held needs no second reference. This also ends the loop when the loaded event
    // leads through SetupLogo and GetLogoPrefab back to here.
    if (!manager || url == heldBundleUrl) return;
    // Only one URL is remembered, so the previous bundle must be given back before it is
    // overwritten.
    ReleasePortalBundle();
    // Set before the reference is added, because the handler compares the event's URL with it and
    // may run during that very call.
    heldBundleUrl = url;
    // The key is made once and reused for the life of the view. It names this view as the holder,
    // so the reference must be removed with the same key it was added with.
    if (holderKey.empty()) holderKey = engine::NewGuid();
    engine::Ref<VerdaneLetsPlayPopupView> self(this);
    bundleLoaded = manager->AssetBundleLoaded.Add([self, hasQuest](DownloadManager&, const LoadAssetBundleEventArgs& args) {
        VerdaneLetsPlayPopupView* view = self.Get();
        // The manager raises this event for other bundles too, so those with a different URL are
        // ignored and the wait goes on.
        if (!view || args.AssetBundleUrl != view->heldBundleUrl) return;
        // One answer is enough: after success or failure the view stops listening. On failure it
        // stays without a logo, and the reference is kept until ReleasePortalBundle.
        view->bundleLoaded.Reset();
        if (!args.Error.empty()) {
            Logger::LogError("The room's portal bundle did not open for the round setup: " + args.Error,
                             LoggerGroups::ASSET_BUNDLES);
            return;
        }
        // The check for an existing logo prevents a second one from being placed over the first.
        if (view->Game && !view->Logo()) view->SetupLogo(*view->Game, view->logoDepth, hasQuest);
    });
    // Raises the event at once when the bundle is open by then.
    manager->AddReferenceToAssetBundle(url, holderKey);
}

// An empty heldBundleUrl means nothing is held, so this can be called at any time, including
// before the first hold and on destruction. Listening stops first, so no late event can place a
// logo for a bundle being given back.
void VerdaneLetsPlayPopupView::ReleasePortalBundle() {
    bundleLoaded.Reset();
    if (heldBundleUrl.empty()) return;
    if (DownloadManager* manager = DownloadManager::Instance())
        manager->RemoveReferenceFromAssetBundle(heldBundleUrl, holderKey);
    heldBundleUrl.clear();
}

void VerdaneLetsPlayPopupView::OnDestroy() {
    // Without this the bundle would stay referenced under a key that nobody else knows.
    ReleasePortalBundle();
    LetsPlayPopupWithQuestView::OnDestroy();
}

void VerdaneLetsPlayPopupView::Reflect(engine::Fields& f) {
    LetsPlayPopupWithQuestView::Reflect(f);
    f.Ref("puzzlesButton", puzzlesButton);
    f.Ref("patternButton", patternButton);
    f.Ref("puzzlesTitle", puzzlesTitle);
    f.Ref("smallPatternView", smallPatternView);
    f.Ref("puzzlesProgressLabel", puzzlesProgressLabel);
    f.Ref("gameInformation", gameInformation);
}
