/*
 * Gives the slot screens their shared behaviour: the spin button, the free-spins display, the
 * effects, the link to the hud and the cells of the pay table. SpinView turns a press into either
 * a spin or a request for auto-spin, and SpinButtonController passes the first on and answers the
 * second by swapping its two buttons. The Reflect methods bind fields to names for the template
 * system, and RegisterSlotComponents makes the component types known to it by name. Links to other
 * objects may be empty, so the working methods test them and skip the step when nothing is there.
 */
#include "round_ui/Slots.h"

#include "core/AudioManager.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidget.h"
#include "game/AnimatedCounter.h"
#include "ui/AnimatedComponents.h"
#include "ui/HudUIController.h"
#include "ui/PopupsManager.h"
#include "ui/ScrollButtons.h"

namespace {

// Accepts null, so callers can pass an optional object straight from its Ref.
void Show(engine::GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// ----- records and holders -----

void AnimationConfig::Reflect(engine::Fields& f) {
    // The quoted names are the keys by which the template data reaches the fields. A member can be
    // renamed freely, but changing its string means changing the data as well.
    f.Value("AllPaylinesStateDuration", AllPaylinesStateDuration);
    f.Value("PaylinesOneByOneStateAnimationDuration", PaylinesOneByOneStateAnimationDuration);
}

void IconData::Reflect(engine::Fields& f) {
    f.Value("Key", Key);
    f.Asset("Icon", Icon);
}

void Icon::Reflect(engine::Fields& f) {
    f.Ref("animator", animator);
    f.Ref("mainSprite", mainSprite);
}

void Reel::Reflect(engine::Fields& f) {
    f.Ref("grid", grid);
    f.Ref("animator", animator);
    f.Ref("animationEvents", animationEvents);
}

void Reels::Reflect(engine::Fields& f) {
    f.Refs("reels", reels);
}

void SlotController::Reflect(engine::Fields& f) {
    // The names come without values, so their position carries the meaning: the third name belongs
    // to the third enumerator. Keep this list in step with the enum when adding or moving a type.
    f.Enum("slotType", slotType, {"Simple", "Sticky", "Expanding", "Infinite", "Moving"});
    f.Records("iconsData", iconsData);
    f.Records("iconsDataForPaytable", iconsDataForPaytable);
    f.Ref("reels", reels);
    f.Ref("gameUIParent", gameUIParent);
    f.Record("animationConfig", animationConfig);
    f.Value("music", music);
    f.Value("gameUIPath", gameUIPath);
}

void BetController::Reflect(engine::Fields& f) {
    f.Ref("plusButton", plusButton);
    f.Ref("minusButton", minusButton);
    f.Ref("betLabel", betLabel);
}

// ----- the spin button -----

void SpinView::SetEffect(bool visible) {
    // The flag is set even when there is no effect object, because Update and OnPress use it as
    // the state of the hold. A button without an effect can therefore still reach auto-spin.
    isEffectVisible = visible;
    Show(effect.Get(), visible);
}

// SpinButtonController deactivates this view when auto-spin begins, in the middle of a press, and
// the release may not reach a hidden button. Without this reset, Update would go on measuring from
// the old startPressTime and could ask for auto-spin again as soon as the button returned.
void SpinView::OnEnable() {
    isPressed = false;
    longPressed = false;
    if (isEffectVisible) SetEffect(false);
}

void SpinView::OnPress(bool pressed) {
    if (pressed) {
        isPressed = true;
        // Clears a mark that no click has used up, for example when a long hold was released away
        // from the button. Otherwise the next short press would lose its spin.
        longPressed = false;
        startPressTime = engine::Time::time();
        return;
    }
    // longPressed is left as it is here, because the click that follows the release has to see it
    // in order to drop the spin.
    isPressed = false;
    if (isEffectVisible) {
        SetEffect(false);
        AudioManager::StopSound(HOLD_SPIN_BUTTON_SOUND);
    }
}

void SpinView::OnClick() {
    // A press that became a request for auto-spin is not also a spin.
    if (longPressed) {
        // The mark swallows a single click, so the one after it spins as usual.
        longPressed = false;
        return;
    }
    SpinClicked.Invoke();
}

void SpinView::Update() {
    if (!isPressed) return;
    const float held = engine::Time::time() - startPressTime;
    if (!isEffectVisible && !longPressed && held > effectTime) {
        SetEffect(true);
        AudioManager::PlaySound(HOLD_SPIN_BUTTON_SOUND, 1);
    }
    // Requires the effect stage to have begun. Since this test comes second, a single slow frame
    // can pass both limits, and a longPressDuration below effectTime makes the request wait for
    // effectTime.
    if (isEffectVisible && held > longPressDuration) {
        SetEffect(false);
        // Set before the event goes out: with the effect flag off and this one on, neither branch
        // can run again during the same press, so one hold makes one request.
        longPressed = true;
        AutoSpinClicked.Invoke();
    }
}

void SpinView::Reflect(engine::Fields& f) {
    f.Ref("effect", effect);
    f.Value("longPressDuration", longPressDuration);
    f.Value("effectTime", effectTime);
}

void SpinButtonController::Start() {
    if (SpinView* view = spinView.Get()) {
        spinClicked = view->SpinClicked.Add([this] { Clicked.Invoke(); });
        autoSpinClicked = view->AutoSpinClicked.Add([this] { SetAutoSpin(true); });
    }
    if (engine::UIButton* button = autoSpinView.Get()) {
        // Unlike the two subscriptions above, this one is not kept in a member, so the button may
        // still hold it when the controller is gone. The Ref then gives null and the click does
        // nothing, where a bare this would dangle.
        engine::Ref<SpinButtonController> self(this);
        engine::EventDelegate::Add(button->onClick, [self] {
            if (SpinButtonController* c = self.Get()) c->SetAutoSpin(false);
        });
    }
}

void SpinButtonController::SetAutoSpin(bool value) {
    // A repeated value ends here, so listeners hear about real changes only and the stop sound
    // does not play when auto-spin was already off.
    if (value == autoSpin) return;
    autoSpin = value;
    // The two buttons get opposite states, so the player sees either the spin button or the one
    // that stops auto-spin.
    if (SpinView* view = spinView.Get()) view->gameObject().SetActive(!value);
    if (engine::UIButton* button = autoSpinView.Get()) button->gameObject().SetActive(value);
    if (!value) AudioManager::PlaySound(AUTO_SPIN_STOP_SOUND, 1);
    // Comes last and carries no value: listeners have to read the state from the controller, and
    // by now both the flag and the buttons show the new one.
    AutoSpinChanged.Invoke();
}

void SpinButtonController::Reflect(engine::Fields& f) {
    f.Ref("autoSpinView", autoSpinView);
    f.Ref("spinView", spinView);
}

// ----- free spins -----

void FreeSpinsCounter::Write(int count) {
    if (engine::UILabel* l = label.Get()) l->SetText(std::to_string(count));
}

void FreeSpinsCounter::EnteringFreeSpins(int count) {
    gameObject().SetActive(true);
    Write(count);
}

// Changes the number but not the visibility, so EnteringFreeSpins has to come first for the player
// to see it.
void FreeSpinsCounter::UpdateAmountOfFreeSpins(int count) {
    Write(count);
}

void FreeSpinsCounter::ExitingFreeSpins() {
    gameObject().SetActive(false);
    // Resets the text while the counter is hidden, so that an old number does not reappear with
    // it.
    Write(0);
}

void FreeSpinsCounter::Reflect(engine::Fields& f) {
    f.Ref("label", label);
}

int Background::FreeSpins() {
    // A function-level static, so the name is hashed once, on the first call, and both mode
    // switches share the result.
    static const int hash = engine::Animator::StringToHash("FreeSpins");
    return hash;
}

void Background::ToFreeSpinMode() {
    // The animator parameter keeps its value, so the free-spins look stays until ToRegularMode
    // clears it.
    if (engine::Animator* a = animator.Get()) a->SetBool(FreeSpins(), true);
}

void Background::ToRegularMode() {
    if (engine::Animator* a = animator.Get()) a->SetBool(FreeSpins(), false);
}

void Background::Reflect(engine::Fields& f) {
    f.Ref("animator", animator);
}

void FreeSpinsUI::Reflect(engine::Fields& f) {
    f.Ref("background", background);
    f.Ref("reelsBackground", reelsBackground);
}

// ----- effects -----

void SlotEffect::Start() {
    // Without animationEvents nothing is subscribed, and OnFinished is not called by this route. A
    // derived effect with its own Start has to call this one to keep the subscription.
    if (AnimationEvents* events = animationEvents.Get())
        animationFinished = events->AnimationFinished.Add([this] { OnFinished(); });
}

void SlotEffect::StartPanels() {
    // Belongs after a change to the objects under the effect, so that its panels learn of their
    // new children.
    for (engine::UIPanel* panel : gameObject().GetComponentsInChildren<engine::UIPanel>(true)) panel->OnChildrenChanged();
}

void SlotEffect::Reflect(engine::Fields& f) {
    f.Ref("animationEvents", animationEvents);
}

void ExpandingWildEffect::Reflect(engine::Fields& f) {
    // The base call binds animationEvents. If it were left out, Start would find no events and the
    // effect would not learn that its animation had ended.
    SlotEffect::Reflect(f);
    f.Refs("wildsParents", wildsParents);
    f.Refs("originalIconsParents", originalIconsParents);
}

void ExpandingWildUI::Reflect(engine::Fields& f) {
    f.Refs("expandingWildEffects", expandingWildEffects);
}

void StickyWildEffect::Reflect(engine::Fields& f) {
    SlotEffect::Reflect(f);
    f.Ref("wildParent", wildParent);
    f.Ref("animator", animator);
}

void StickyWildUI::Reflect(engine::Fields& f) {
    f.Refs("stickyWildEffects", stickyWildEffects);
}

// ----- the screen -----

HudUIController* GameUISlot::Bar() const {
    // A hud wired in the template wins over the shared instance. Both can be missing, so callers
    // test the result.
    return hud ? hud.Get() : HudUIController::Instance();
}

void GameUISlot::Initialize(PopupsManager* manager) {
    // Optional: without a manager from here, the menu button falls back on the shared one.
    popupsManager = manager;
}

void GameUISlot::Start() {
    HudUIController* bar = Bar();
    if (!bar) return;
    bar->SetIsActiveSlotMode(true);
    // The menu button belongs to the hud, which may outlive this screen. The delegate therefore
    // holds a Ref, and a click after the screen has gone is ignored.
    engine::Ref<GameUISlot> self(this);
    if (engine::UIButton* menu = bar->MenuButton())
        engine::EventDelegate::Add(menu->onClick, [self] {
            GameUISlot* screen = self.Get();
            if (!screen) return;
            // The manager is looked up at the moment of the click, so Initialize may also run
            // after Start.
            PopupsManager* manager = screen->popupsManager ? screen->popupsManager.Get() : PopupsManager::Instance();
            if (manager) manager->ShowSettingsPopup(false, false);
        });
    bar->Show(true);
}

void GameUISlot::ShowHud(bool showShopButton) {
    if (HudUIController* bar = Bar()) bar->Show(showShopButton);
}

void GameUISlot::Reflect(engine::Fields& f) {
    f.Ref("hud", hud);
    f.Ref("spinButton", spinButton);
    f.Ref("betController", betController);
    f.Ref("paytableButton", paytableButton);
    f.Ref("winLabel", winLabel);
    f.Ref("freeSpinsCounter", freeSpinsCounter);
}

// ----- the popups -----

int SlotPopup::SetDepth(int depth) {
    // Lifts the popup by ADDITIONAL_DEPTH and hides the lift from the caller. If the constant were
    // 100, a depth of 20 would reach the base as 120, and a base result of 125 would come back as
    // 25, so the depths that follow are counted as if there were no lift.
    return AnimatedPopupController::SetDepth(depth + ADDITIONAL_DEPTH) - ADDITIONAL_DEPTH;
}

void BigWinPopupController::Reflect(engine::Fields& f) {
    // As in the other derived popups and views here, the base goes first, so that the inherited
    // fields are bound along with the new ones.
    AnimatedPopupController::Reflect(f);
    f.Value("duration", duration);
    f.Value("soundGroup", soundGroup);
}

void BigWinPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("coins", coins);
    f.Ref("backgroundWidget", backgroundWidget);
    f.Ref("table", table);
}

void EnteringFreeSpinsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("freeSpinsLabel", freeSpinsLabel);
}

void ExitingFreeSpinsCoinsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("coinsNumber", coinsNumber);
    f.Ref("freeSpinsLabel", freeSpinsLabel);
}

void ExitingFreeSpinsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("freeSpinsLabel", freeSpinsLabel);
}

void PaytablePopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("buttons", buttons);
    f.Ref("centerOnChild", centerOnChild);
    f.Ref("pagesGrid", pagesGrid);
    f.Asset("symbolsPageTemplate", symbolsPageTemplate);
    f.Asset("paylinesPageTemplate", paylinesPageTemplate);
}

// ----- the pay table -----

void PaytablePaylineView::Initialize(const std::vector<int>& payline, int index, int xCount, int yCount) {
    // Indexes start at 0 while the player sees numbers from 1, so index 0 is shown as 1.
    if (engine::UILabel* label = indexLabel.Get()) label->SetText(std::to_string(index + 1));
    engine::UIGrid* active = activeGrid.Get();
    engine::UIGrid* background = backgroundGrid.Get();
    // The line length has to match the inner loop below, which creates xCount cells for each row;
    // with another value the rows would break in the wrong places.
    if (active) active->maxPerLine = xCount;
    if (background) background->maxPerLine = xCount;
    // payline[c] is the row that the line crosses in column c. With payline {1, 0, 1}, three
    // columns and two rows, the cells are made in the order off, on, off for row 0 and on, off, on
    // for row 1.
    for (int r = 0; r < yCount; ++r)
        for (int c = 0; c < xCount; ++c) {
            // Cells off the line are created too and then deactivated, so the children keep the
            // same number and order as the grid's places. A payline shorter than xCount leaves its
            // remaining columns dark, and a row number outside 0..yCount-1 lights nothing in its
            // column.
            if (active && activeCellTemplate)
                if (engine::GameObject* cell = engine::Instantiate(activeCellTemplate, &active->gameObject()))
                    cell->SetActive(c < static_cast<int>(payline.size()) && payline[static_cast<std::size_t>(c)] == r);
            if (background && backgroundCellTemplate) engine::Instantiate(backgroundCellTemplate, &background->gameObject());
        }
}

void PaytablePaylineView::Reflect(engine::Fields& f) {
    f.Ref("indexLabel", indexLabel);
    f.Ref("activeGrid", activeGrid);
    f.Ref("backgroundGrid", backgroundGrid);
    f.Asset("activeCellTemplate", activeCellTemplate);
    f.Asset("backgroundCellTemplate", backgroundCellTemplate);
}

// Returns null when the grid or the template is missing, or when the created object has no
// PaytablePaylineView, so the caller has to test the result. The new line is filled in but not yet
// arranged in the grid; UpdateGrid does that.
PaytablePaylineView* PaytablePagePaylines::AddPayline(const std::vector<int>& payline, int index, int xCount,
                                                      int yCount, int paytablePaylineCellsPerRow) {
    engine::UIGrid* grid = paylinesGrid.Get();
    if (!grid || !paylineTemplate) return nullptr;
    // Written again on each call, so the value from the latest call applies to the whole page.
    grid->maxPerLine = paytablePaylineCellsPerRow;
    engine::GameObject* made = engine::Instantiate(paylineTemplate, &grid->gameObject());
    PaytablePaylineView* view = made ? made->GetComponent<PaytablePaylineView>() : nullptr;
    if (view) view->Initialize(payline, index, xCount, yCount);
    return view;
}

// Kept apart from AddPayline so that a page can add all its lines and then arrange them once.
void PaytablePagePaylines::UpdateGrid() {
    if (engine::UIGrid* grid = paylinesGrid.Get()) grid->Reposition();
}

void PaytablePagePaylines::Reflect(engine::Fields& f) {
    f.Ref("paylinesGrid", paylinesGrid);
    f.Asset("paylineTemplate", paylineTemplate);
}

void PaytablePageSymbols::Reflect(engine::Fields& f) {
    f.Asset("symbolTemplate", symbolTemplate);
    f.Asset("wildSymbolTemplate", wildSymbolTemplate);
    f.Ref("symbolsGrid", symbolsGrid);
}

void PaytableSymbolCoins::Reflect(engine::Fields& f) {
    f.Ref("iconsCountLabel", iconsCountLabel);
    f.Ref("coinsLabel", coinsLabel);
}

void PaytableSymbolView::Reflect(engine::Fields& f) {
    f.Ref("iconAnchor", iconAnchor);
    f.Refs("coins", coins);
}

// Has to run before a template that names one of these types is instantiated, since the strings
// are how the types are found. The shared bases SlotEffect and SlotPopup are not entered, and
// neither are plain records such as IconData, which are read as part of their owner. A new
// component needs its own entry here.
void RegisterSlotComponents() {
    using R = engine::ComponentRegistry;
    R::Register<Icon>("Icon");
    R::Register<Reel>("Reel");
    R::Register<Reels>("Reels");
    R::Register<SlotController>("SlotController");
    R::Register<BetController>("BetController");
    R::Register<SpinView>("SpinView");
    R::Register<SpinButtonController>("SpinButtonController");
    R::Register<FreeSpinsCounter>("FreeSpinsCounter");
    R::Register<Background>("Background");
    R::Register<ReelsBackground>("ReelsBackground");
    R::Register<FreeSpinsUI>("FreeSpinsUI");
    R::Register<ExpandingWildEffect>("ExpandingWildEffect");
    R::Register<ExpandingWildUI>("ExpandingWildUI");
    R::Register<StickyWildEffect>("StickyWildEffect");
    R::Register<StickyWildUI>("StickyWildUI");
    R::Register<GameUISlot>("GameUISlot");
    R::Register<BigWinPopupController>("BigWinPopupController");
    R::Register<BigWinPopupView>("BigWinPopupView");
    R::Register<FiveOfAKindPopupController>("FiveOfAKindPopupController");
    R::Register<FiveOfAKindPopupView>("FiveOfAKindPopupView");
    R::Register<WinMiniPopupController>("WinMiniPopupController");
    R::Register<EnteringFreeSpinsPopupController>("EnteringFreeSpinsPopupController");
    R::Register<EnteringFreeSpinsPopupView>("EnteringFreeSpinsPopupView");
    R::Register<ExitingFreeSpinsCoinsPopupController>("ExitingFreeSpinsCoinsPopupController");
    R::Register<ExitingFreeSpinsCoinsPopupView>("ExitingFreeSpinsCoinsPopupView");
    R::Register<ExitingFreeSpinsPopupController>("ExitingFreeSpinsPopupController");
    R::Register<ExitingFreeSpinsPopupView>("ExitingFreeSpinsPopupView");
    R::Register<PaytablePopupController>("PaytablePopupController");
    R::Register<PaytablePopupView>("PaytablePopupView");
    R::Register<PaytablePaylineView>("PaytablePaylineView");
    R::Register<PaytablePagePaylines>("PaytablePagePaylines");
    R::Register<PaytablePageSymbols>("PaytablePageSymbols");
    R::Register<PaytableSymbolCoins>("PaytableSymbolCoins");
    R::Register<PaytableSymbolView>("PaytableSymbolView");
}
