/*
 * Declares the parts of a slot room's screen and its popups, mostly as references to scene objects
 * and templates, each type naming its fields through Reflect. Input runs upwards through events:
 * SpinView turns presses into SpinClicked or AutoSpinClicked, and SpinButtonController holds the
 * auto-spin state and raises Clicked and AutoSpinChanged. Output runs downwards through calls,
 * such as a new free-spins count or a payline to draw. GameUISlot gathers the bar, spin button,
 * bet controls and labels, and hands them out by getters. The popups come as controller and view
 * classes, with SlotPopup giving its descendants their shifted depth.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UILabel.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "ui/EventArgs.h"
#include "ui/Pool.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UICenterOnChild;
class UIGrid;
class UILabel;
class UISprite;
class UITable;
class UIWidget;
}  // namespace engine
class AnimatedNumber;
class AnimationEvents;
class HudUIController;
class PopupsManager;
class ScrollButtons;

// The screen parts of a slot-machine room. No slot game drives them yet: each part offers the
// operations a slot controller would call, and nothing more.

enum class SlotType : std::int32_t { Simple = 0, Sticky = 1, Expanding = 2, Infinite = 3, Moving = 4 };

// Seconds for showing all winning paylines, then each one in turn.
struct AnimationConfig {
    float AllPaylinesStateDuration = 2;
    float PaylinesOneByOneStateAnimationDuration = 2.2f;
    void Reflect(engine::Fields& f);
};

// One reel symbol.
struct IconData {
    int Key = 0;
    engine::TemplatePtr Icon;
    void Reflect(engine::Fields& f);
};

// A pooled symbol view.
class Icon : public PoolableObject {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::UISprite> mainSprite;
    void Reflect(engine::Fields& f);
};

// One column of the reels. Reels keeps these in a vector, so the position in that vector is the
// reel's index.
class Reel : public engine::Component {
public:
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::Animator> animator;
    engine::Ref<AnimationEvents> animationEvents;
    void Reflect(engine::Fields& f);
};

class Reels : public engine::Component {
public:
    std::vector<engine::Ref<Reel>> reels;
    void Reflect(engine::Fields& f);
};

// The settings of a slot room.
class SlotController : public engine::Component {
public:
    SlotType slotType = SlotType::Simple;
    std::vector<IconData> iconsData;
    // A list apart from iconsData, so the paytable can show another choice or order of symbols
    // than the reels use.
    std::vector<IconData> iconsDataForPaytable;
    engine::Ref<Reels> reels;
    engine::Ref<engine::GameObject> gameUIParent;
    AnimationConfig animationConfig;
    std::string music = "Music";
    std::string gameUIPath = "Bingo/Prefabs/GameUISlot";
    void Reflect(engine::Fields& f);
};

// The bet controls; no behaviour of their own yet.
class BetController : public engine::Component {
public:
    engine::Ref<engine::UIButton> plusButton;
    engine::Ref<engine::UIButton> minusButton;
    engine::Ref<engine::UILabel> betLabel;
    void Reflect(engine::Fields& f);
};

// The spin button: a tap spins; holding it shows an effect after effectTime and asks for auto-spin
// after longPressDuration (the press then does not also spin).
class SpinView : public engine::Component, public engine::IUIEventHandler {
public:
    static constexpr const char* HOLD_SPIN_BUTTON_SOUND = "HoldSpinButton";

    // SpinClicked and AutoSpinClicked exclude each other within one press: a press that lasted
    // long enough for auto-spin does not raise SpinClicked on release.
    engine::Event<> SpinClicked;
    engine::Event<> AutoSpinClicked;
    engine::Ref<engine::GameObject> effect;
    // Both times count from the start of the press. With the defaults, 0.3 seconds is a plain tap,
    // 1 second shows the effect but still spins on release, and 2 seconds asks for auto-spin. An
    // effectTime above longPressDuration would leave the effect no time to announce the auto-spin.
    float longPressDuration = 2;
    float effectTime = 0.5f;

    void OnPress(bool isPressed) override;
    void OnClick() override;
    bool IsPressed() const { return isPressed; }
    bool IsEffectVisible() const { return isEffectVisible; }

    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void SetEffect(bool visible);

    float startPressTime = 0;
    bool isPressed = false;
    bool isEffectVisible = false;
    // Remembers that the current press has already asked for auto-spin, so the click that follows
    // the release can be told from a tap.
    bool longPressed = false;
};

class SpinButtonController : public engine::Component {
public:
    static constexpr const char* AUTO_SPIN_STOP_SOUND = "AutoSpinStop";

    engine::Event<> Clicked;
    // Carries no value, so a listener reads AutoSpin() to learn which way the state went.
    engine::Event<> AutoSpinChanged;
    engine::Ref<engine::UIButton> autoSpinView;
    engine::Ref<SpinView> spinView;

    bool AutoSpin() const { return autoSpin; }
    // A different value shows the matching view, plays the stop sound when auto-spin ends and raises
    // AutoSpinChanged; the same value does nothing.
    void SetAutoSpin(bool value);
    // Can be called at any time: while auto-spin is off it neither plays the stop sound nor raises
    // AutoSpinChanged.
    void StopAutoSpin() { SetAutoSpin(false); }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    bool autoSpin = false;
    engine::Subscription spinClicked;
    engine::Subscription autoSpinClicked;
};

// Keeps no count of its own, so callers pass the whole number to show each time: after one of 10
// free spins that is 9, not a change of -1.
class FreeSpinsCounter : public engine::Component {
public:
    engine::Ref<engine::UILabel> label;
    void EnteringFreeSpins(int count);
    void UpdateAmountOfFreeSpins(int count);
    void ExitingFreeSpins();
    void Reflect(engine::Fields& f);

private:
    void Write(int count);
};

// The two backgrounds switch to their free-spins look by the boolean "FreeSpins".
class Background : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    // The id of the animator's boolean as an int, the form in which animator parameters are
    // addressed. It is static and inherited, so ReelsBackground uses the same parameter.
    static int FreeSpins();
    void ToFreeSpinMode();
    void ToRegularMode();
    void Reflect(engine::Fields& f);
};

// Adds no behaviour, only a type of its own, so that a reference to the background of the reels
// cannot be given a plain Background by mistake.
class ReelsBackground : public Background {};

// Only hands out the two backgrounds. It has no mode switch, so a change of mode has to be called
// on both for them to match.
class FreeSpinsUI : public engine::Component {
public:
    engine::Ref<::Background> background;
    engine::Ref<::ReelsBackground> reelsBackground;
    ::Background* GetBackground() const { return background.Get(); }
    ::ReelsBackground* GetReelsBackground() const { return reelsBackground.Get(); }
    void Reflect(engine::Fields& f);
};

// An effect of wild symbols; Finished follows the end of its animation.
class SlotEffect : public engine::Component {
public:
    // Passes the effect that ended, so one handler can serve several effects and still know which
    // one is done. The second argument is the shared empty one and tells nothing.
    engine::Event<SlotEffect&, const EventArgs&> Finished;
    engine::Ref<AnimationEvents> animationEvents;

    // Every panel below refreshes at once.
    void StartPanels();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    // The one place here that raises Finished. An override that does not call this version leaves
    // the listeners waiting, so extra work belongs around a call to it.
    virtual void OnFinished() { Finished.Invoke(*this, *EventArgs::Empty()); }

private:
    engine::Subscription animationFinished;
};

// Adds only its two lists of parents; the start, the panels and the report of the end stay those
// of SlotEffect.
class ExpandingWildEffect : public SlotEffect {
public:
    std::vector<engine::Ref<engine::GameObject>> wildsParents;
    std::vector<engine::Ref<engine::GameObject>> originalIconsParents;
    // Takes the place of SlotEffect's Reflect for this type, so the inherited animationEvents is
    // named only when the call is passed on to the base.
    void Reflect(engine::Fields& f);
};

class ExpandingWildUI : public engine::Component {
public:
    std::vector<engine::Ref<ExpandingWildEffect>> expandingWildEffects;
    // Returns the component's own list, not a copy: the reference is good only while the component
    // lives. The list cannot be resized through it, but the effects it refers to can still be
    // changed.
    const std::vector<engine::Ref<ExpandingWildEffect>>& ExpandingWildEffects() const { return expandingWildEffects; }
    void Reflect(engine::Fields& f);
};

class StickyWildEffect : public SlotEffect {
public:
    engine::Ref<engine::GameObject> wildParent;
    engine::Ref<engine::Animator> animator;
    void Reflect(engine::Fields& f);
};

class StickyWildUI : public engine::Component {
public:
    std::vector<engine::Ref<StickyWildEffect>> stickyWildEffects;
    const std::vector<engine::Ref<StickyWildEffect>>& StickyWildEffects() const { return stickyWildEffects; }
    void Reflect(engine::Fields& f);
};

// The screen of a slot room: the top bar in slot mode, whose menu button opens the settings.
class GameUISlot : public engine::Component {
public:
    engine::Ref<HudUIController> hud;
    engine::Ref<SpinButtonController> spinButton;
    engine::Ref<::BetController> betController;
    engine::Ref<engine::UIButton> paytableButton;
    engine::Ref<engine::UILabel> winLabel;
    engine::Ref<::FreeSpinsCounter> freeSpinsCounter;

    // This getter and those below lend a pointer without giving up ownership. An unset reference
    // gives null, so callers test the result.
    SpinButtonController* SpinButton() const { return spinButton.Get(); }
    ::BetController* GetBetController() const { return betController.Get(); }
    engine::UIButton* PaytableButton() const { return paytableButton.Get(); }
    engine::UILabel* WinLabel() const { return winLabel.Get(); }
    ::FreeSpinsCounter* GetFreeSpinsCounter() const { return freeSpinsCounter.Get(); }

    // Supplies the popups manager, which the screen keeps in popupsManager because the settings
    // popup is opened from its own menu button.
    void Initialize(PopupsManager* popupsManager);
    void ShowHud(bool showShopButton);

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    HudUIController* Bar() const;
    engine::Ref<PopupsManager> popupsManager;
};

// ----- the slot popups -----

// Drawn 100 depth units below its place, the next popup keeping its own.
class SlotPopup : public AnimatedPopupController {
public:
    // Negative, so it lowers the popup: one placed at depth 500 is drawn from 400, while the depth
    // returned for the next popup is still reckoned from 500.
    static constexpr int ADDITIONAL_DEPTH = -100;
    int SetDepth(int depth) override;
};

class BigWinPopupController : public SlotPopup {
public:
    float duration = 3;
    std::string soundGroup;
    void Reflect(engine::Fields& f);
};

class BigWinPopupView : public PopupView {
public:
    engine::Ref<AnimatedNumber> coins;
    engine::Ref<engine::UIWidget> backgroundWidget;
    engine::Ref<engine::UITable> table;
    void Reflect(engine::Fields& f);
};

// These pairs add no members. The separate types let each popup be told apart and looked up by its
// class, and the controllers still get the lowered depth from SlotPopup.
class FiveOfAKindPopupController : public SlotPopup {};
class FiveOfAKindPopupView : public PopupView {};
class WinMiniPopupController : public SlotPopup {};

class EnteringFreeSpinsPopupController : public SlotPopup {};
class EnteringFreeSpinsPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> freeSpinsLabel;
    void Reflect(engine::Fields& f);
};

class ExitingFreeSpinsCoinsPopupController : public SlotPopup {};
class ExitingFreeSpinsCoinsPopupView : public PopupView {
public:
    engine::Ref<AnimatedNumber> coinsNumber;
    engine::Ref<engine::UILabel> freeSpinsLabel;
    void Reflect(engine::Fields& f);
};

class ExitingFreeSpinsPopupController : public SlotPopup {};
class ExitingFreeSpinsPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> freeSpinsLabel;
    void Reflect(engine::Fields& f);
};

// Derives from AnimatedPopupController directly, not from SlotPopup, so the paytable is drawn at
// its given depth without the shift of -100.
class PaytablePopupController : public AnimatedPopupController {};

class PaytablePopupView : public PopupView {
public:
    engine::Ref<ScrollButtons> buttons;
    engine::Ref<engine::UICenterOnChild> centerOnChild;
    engine::Ref<engine::UIGrid> pagesGrid;
    engine::TemplatePtr symbolsPageTemplate;
    engine::TemplatePtr paylinesPageTemplate;
    void Reflect(engine::Fields& f);
};

// Draws one payline as a small picture of the reels, with separate grids for active and background
// cells. With xCount 3 and yCount 3, the payline {0, 1, 2} takes row 0 in the first reel, row 1 in
// the second and row 2 in the third: a diagonal. The vector needs one entry per reel, each below
// yCount.
class PaytablePaylineView : public engine::Component {
public:
    engine::Ref<engine::UILabel> indexLabel;
    engine::Ref<engine::UIGrid> activeGrid;
    engine::Ref<engine::UIGrid> backgroundGrid;
    engine::TemplatePtr activeCellTemplate;
    engine::TemplatePtr backgroundCellTemplate;

    // A payline is the row of its symbol in each reel.
    void Initialize(const std::vector<int>& payline, int index, int xCount, int yCount);

    void Reflect(engine::Fields& f);
};

class PaytablePagePaylines : public engine::Component {
public:
    engine::Ref<engine::UIGrid> paylinesGrid;
    engine::TemplatePtr paylineTemplate;

    PaytablePaylineView* AddPayline(const std::vector<int>& payline, int index, int xCount, int yCount,
                                    int paytablePaylineCellsPerRow);
    // Kept apart from AddPayline, so a page can receive all its paylines first and be laid out
    // once at the end.
    void UpdateGrid();

    void Reflect(engine::Fields& f);
};

class PaytablePageSymbols : public engine::Component {
public:
    engine::TemplatePtr symbolTemplate;
    engine::TemplatePtr wildSymbolTemplate;
    engine::Ref<engine::UIGrid> symbolsGrid;
    void Reflect(engine::Fields& f);
};

class PaytableSymbolCoins : public engine::Component {
public:
    engine::Ref<engine::UILabel> iconsCountLabel;
    engine::Ref<engine::UILabel> coinsLabel;
    void Reflect(engine::Fields& f);
};

class PaytableSymbolView : public engine::Component {
public:
    engine::Ref<engine::GameObject> iconAnchor;
    // A list, because one symbol can pay different amounts for different numbers of icons; each
    // entry holds one such pair of labels.
    std::vector<engine::Ref<PaytableSymbolCoins>> coins;
    void Reflect(engine::Fields& f);
};

void RegisterSlotComponents();
