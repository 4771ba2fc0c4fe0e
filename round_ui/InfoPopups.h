/*
 * Declares the information popups as pairs: a view with the widgets and a controller that callers
 * give the data to. The widget fields are Ref handles named in Reflect, and the code asks them
 * through Get() at the time of use, since any of them may be empty. Controllers that place content
 * above their own panels override SetDepth and keep the result for Setup. Handlers that capture
 * this are tied to Subscription members of the same object.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/GameEventsConfig.h"
#include "core/config/RewardItems.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "game/CardData.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
// Forward declarations are enough here, as the header uses these types only through handles,
// pointers and references; the source file includes the full headers.
class Animator;
class Fields;
class UIButton;
class UIGrid;
class UILabel;
class UIPanel;
}  // namespace engine
class AnimatedCounter;
class AnimationEvents;
class Game;
class PatternView;
class Player;
class PuzzleBaseView;
class RewardView;
class SpecialPattern;

// ----- the winning lines -----

class CombinationsPopupView : public PopupView {
public:
    engine::Event<> OkClicked;
    engine::Ref<engine::UILabel> titleUILabel;
    engine::Ref<engine::UILabel> descriptionUILabel;
    engine::Ref<engine::UIButton> okUIButton;
    engine::Ref<engine::UIGrid> gridWithRows;
    // Template of one cell. Without it the rows are still arranged, but no cells are added.
    engine::TemplatePtr cellCombinationPrefab;
    // Cells per row, counted over the children that have a grid of their own. The default makes
    // room for 5 + 5 + 3 = 13 lines.
    std::vector<int> countCellsInRows{5, 5, 3};

    engine::UIButton* OKUIButton() const { return okUIButton.Get(); }
    void Setup(const std::string& title, const std::string& description, const std::string& okText,
               const std::vector<BingoLine>& lines);
    // Only reports the press; the view does not hide itself.
    void OnOkClicked() { OkClicked.Invoke(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class CombinationsPopupController : public AnimatedPopupController {
public:
    void Setup(const std::vector<BingoLine>& lines);

private:
    // Listens to the view's OkClicked and is replaced on each Setup.
    engine::Subscription okClicked;
};

// ----- the special pattern of the round -----

class SpecialCombinationPopupView : public PopupView {
public:
    engine::Ref<PatternView> patternView;
    engine::Ref<engine::UILabel> nameLabel;
    void Setup(const SpecialPattern& pattern);
    void Reflect(engine::Fields& f);
};

class SpecialCombinationPopupController : public AnimatedPopupController {
public:
    void Setup(const std::shared_ptr<SpecialPattern>& pattern);
};

// ----- the rules of an exotic room -----

class HowToPlayExoticBingoPopupView : public PopupView {
public:
    // Optional parent for the rules.
    engine::Ref<engine::GameObject> rulesAnchor;
    void Setup(const engine::TemplatePtr& rules, int popupDepth);
    // Null until Setup has made the rules.
    engine::GameObject* Rules() const { return rules.Get(); }
    void Reflect(engine::Fields& f);

private:
    engine::Ref<engine::GameObject> rules;
};

class HowToPlayExoticBingoPopupController : public AnimatedPopupController {
public:
    int SetDepth(int depth) override;
    void Setup(const engine::TemplatePtr& rules);
    int PopupDepth() const { return popupDepth; }

private:
    // Depth for the rules, not for the popup itself. It is 0 until SetDepth runs, and Setup uses
    // whatever it holds then.
    int popupDepth = 0;
};

// ----- a special pattern's progress -----

class PatternInfoPopupView : public PopupView {
public:
    engine::Ref<PatternView> patternView;
    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<engine::UIButton> patternTooltipButton;
    engine::Ref<engine::UIButton> patternTooltipCloseButton;
    // Switched on by one button and off by the other. Its state at opening is that of the
    // template, since Start does not change it.
    engine::Ref<engine::GameObject> patternTooltip;

    void Setup(const SpecialPattern& pattern, int count, int maxCount);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

class PatternInfoPopupController : public AnimatedPopupController {
public:
    void Setup(const std::shared_ptr<SpecialPattern>& specialPattern, int count, int maxCount);
};

// ----- a room's puzzle -----

class PuzzleInfoPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<PuzzleBaseView> puzzleView;
    // Virtual so that a skin can leave the title out while the controller makes the same call for
    // both.
    virtual void SetupTitle(const std::string& text);
    void Reflect(engine::Fields& f);
};

// The second skin shows no title.
class PuzzleInfoPopupViewVerdane : public PuzzleInfoPopupView {
public:
    // Does nothing, so titleLabel keeps its text even if it is bound.
    void SetupTitle(const std::string&) override {}
};

class PuzzleInfoPopupController : public AnimatedPopupController {
public:
    int SetDepth(int depth) override;
    void Setup(std::shared_ptr<Game> game, Player* player);

private:
    // Kept so that Setup can give the puzzle view the same depth again.
    int puzzleDepth = 0;
};

// ----- the game-event bonus of the progress games -----

// The counters of one game event (a template of the progress game's controller).
class SpecialBonusView : public engine::Component {
public:
    // Matched by position: counter i shows entry i of the step and of the progress lists. Counters
    // beyond the step's entries are left as they are.
    std::vector<engine::Ref<AnimatedCounter>> counters;
    engine::Ref<engine::UIPanel> panel;
    // Seconds to wait after each counter that moves.
    float timeBetweenAnimations = 0.3f;

    int SetPanelDepth(int depth);
    // Shows the player's progress before the round's, then moves the counters the round changed.
    engine::Routine AnimateCounters(const EventProgress& progress, const GameEventStep& step,
                                    std::optional<std::vector<std::int32_t>> roundProgress, float animationDelay);

    void Reflect(engine::Fields& f);
};

// Goes through a cycle: Setup starts a refresh, Exchange collects the reward and triggers the
// content animation, and the end of that animation starts the next refresh. The flags below tell
// where in the cycle the popup stands.
class SpecialBonusPopupView : public PopupView {
public:
    engine::Ref<engine::Animator> contentAnimator;
    engine::Ref<AnimationEvents> contentAnimationEvents;
    engine::Ref<engine::GameObject> anchor;
    engine::Ref<engine::UIPanel> mainPanel;
    engine::Ref<engine::UIPanel> contentPanel;
    engine::Ref<RewardView> rewardView;
    engine::Ref<engine::UIButton> exchangeButton;
    // After a completed refresh exactly one of the two state objects is switched on, if both are
    // bound.
    engine::Ref<engine::GameObject> exchangeButtonEnabledState;
    engine::Ref<engine::GameObject> exchangeButtonDisabledState;
    // Seconds the old values stay visible before the first counter moves. Not used when there is
    // no round progress.
    float animationDelay = 1;

    // An empty roundProgress means that the current totals are shown at once, without animation.
    void Setup(const engine::TemplatePtr& bonusTemplate, Player* player, const GameEvent& gameEvent,
               std::optional<std::vector<std::int32_t>> roundProgress, int popupDepth);
    void InitializeReward(const RewardItems& reward);
    // The exchange button: collects the step's reward (once per collection animation).
    void Exchange();
    bool Animated() const { return animated; }
    bool CanExchange() const { return canExchange; }
    SpecialBonusView* BonusView() const { return bonusView.Get(); }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    engine::Routine Refresh(std::optional<std::vector<std::int32_t>> roundProgress);

    engine::Ref<Player> player;
    // Own copy of the event, empty before Setup; Refresh and Exchange return early without it.
    std::optional<GameEvent> gameEvent;
    engine::Ref<SpecialBonusView> bonusView;
    // True from a collection to the end of the next full refresh, which keeps one reward from
    // being collected twice in between.
    bool animated = false;
    // Result of the last refresh; it keeps its old value while the counters are still moving.
    bool canExchange = false;
    engine::Subscription contentFinished;
};

class SpecialBonusPopupController : public AnimatedPopupController {
public:
    int SetDepth(int depth) override;
    void Setup(const engine::TemplatePtr& bonusTemplate, Player* player, const GameEvent& gameEvent,
               std::optional<std::vector<std::int32_t>> roundProgress);

private:
    // Depth of the main panel; the counters and the content go one and two above it.
    int popupDepth = 0;
};
