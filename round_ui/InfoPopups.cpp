/*
 * Fills the information popups of a round and wires their buttons. In each pair the controller
 * finds its view with GetComponent and hands it the data, and the view writes to the widgets bound
 * in Reflect, skipping those that are absent. The exotic rules and the event bonus take their
 * depth from a field set in SetDepth, so SetDepth has to run before Setup for them. Their content
 * is made from a template during Setup, and the layer is passed down only after that. The event
 * bonus also keeps state between clicks: a coroutine shows the progress, Exchange collects the
 * reward, and the end of the content animation starts the coroutine again.
 */
#include "round_ui/InfoPopups.h"

#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "core/config/SpecialPattern.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "game/AnimatedCounter.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "round_ui/PatternView.h"
#include "ui/DepthUtility.h"
#include "ui/PuzzleViews.h"
#include "ui/RewardView.h"

namespace {

// A label that is not bound is skipped, so callers can pass Get() without a check.
void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}

// Every object of the popup takes the popup's own layer (content made at run time included).
void TakeLayer(engine::GameObject& root) {
    root.SetLayerRecursively(root.layer());
}

}  // namespace

// ----- the winning lines -----

void CombinationsPopupView::Awake() {
    PopupView::Awake();
    // The message name and the click handler set in Setup lead to the same method, so a press
    // arriving by either route raises the same event.
    RegisterMessage("OnOkClicked", [this](const std::optional<std::string>&) { OnOkClicked(); });
}

void CombinationsPopupView::Setup(const std::string& title, const std::string& description,
                                  const std::string& okText, const std::vector<BingoLine>& lines) {
    // The handler keeps a Ref and asks it again at click time, so a click that comes after the
    // view is gone does nothing.
    engine::Ref<CombinationsPopupView> self(this);
    EngineObjectUtility::SetClickHandler(okUIButton.Get(), [self] {
        if (CombinationsPopupView* view = self.Get()) view->OnOkClicked();
    });
    SetText(titleUILabel.Get(), title);
    SetText(descriptionUILabel.Get(), description);
    if (engine::UIButton* ok = okUIButton.Get())
        SetText(ok->gameObject().GetComponentInChildren<engine::UILabel>(true), okText);
    engine::UIGrid* rows = gridWithRows.Get();
    if (!rows) return;
    engine::GameObject& node = rows->gameObject();
    std::size_t row = 0;
    int line = 0;
    // Ends with whichever runs out first, the children of the grid or the configured rows.
    for (std::size_t c = 0; c < node.childCount() && row < countCellsInRows.size(); ++c) {
        engine::GameObject* child = node.GetChild(c);
        engine::UIGrid* rowGrid = child->GetComponent<engine::UIGrid>();
        // A child without a grid leaves its lines to the next row.
        if (!rowGrid) continue;
        // The layout rules are set before the cells are made, because the Reposition below
        // arranges the cells by them.
        rowGrid->arrangement = engine::UIGrid::Arrangement::Horizontal;
        rowGrid->sorting = engine::UISorting::Alphabetic;
        rowGrid->hideInactive = false;
        const int cells = countCellsInRows[row];
        for (int i = 0; i < cells; ++i) {
            engine::GameObject* cell = cellCombinationPrefab ? engine::Instantiate(cellCombinationPrefab, child) : nullptr;
            if (!cell) continue;
            // The row grid sorts by name, so the name carries the order: row 1 gives "10", "11",
            // "12". This holds for up to ten cells in a row; an eleventh, "110", would sort before
            // "12".
            cell->SetName(std::to_string(row) + std::to_string(i));
            cell->SetLayerRecursively(child->layer());
            const std::size_t index = static_cast<std::size_t>(line + i);
            if (auto* combination = cell->GetComponent<CombinationCell>(); combination && index < lines.size())
                combination->Setup(lines[index]);
        }
        rowGrid->Reposition();
        // Advances by the configured count even if a cell could not be made, so later rows keep
        // their own lines.
        line += cells;
        ++row;
    }
    // The outer grid is arranged last, once the rows have their cells and their own layout.
    rows->Reposition();
}

void CombinationsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("titleUILabel", titleUILabel);
    f.Ref("descriptionUILabel", descriptionUILabel);
    f.Ref("okUIButton", okUIButton);
    f.Ref("gridWithRows", gridWithRows);
    f.Asset("cellCombinationPrefab", cellCombinationPrefab);
    f.Value("countCellsInRows", countCellsInRows);
}

// Looks up the texts at the moment of the call, so a later change of language does not reach a
// popup that is already filled.
void CombinationsPopupController::Setup(const std::vector<BingoLine>& lines) {
    auto* view = GetComponent<CombinationsPopupView>();
    if (!view) return;
    view->Setup(Localisation::GetString("CombinationsAlert_Title"), Localisation::GetString("CombinationsAlert_Description"),
                Localisation::GetString("CombinationsAlert_ConfirmBtnTitle"), lines);
    // The handler captures this, so its subscription is held in a member of the same controller.
    // The view only reports the press; closing the popup happens here.
    okClicked = view->OkClicked.Add([this] { HideInternal(true); });
}

// ----- the special pattern -----

void SpecialCombinationPopupView::Setup(const SpecialPattern& specialPattern) {
    // Called without counts, so this popup shows the pattern itself and no progress towards it.
    if (PatternView* view = patternView.Get()) view->Initialize(specialPattern);
    // A pattern named Cross gives "Only Cross counts!".
    SetText(nameLabel.Get(), "Only " + specialPattern.Name + " counts!");
}

void SpecialCombinationPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("patternView", patternView);
    f.Ref("nameLabel", nameLabel);
}

void SpecialCombinationPopupController::Setup(const std::shared_ptr<SpecialPattern>& pattern) {
    // Without a pattern the view is not touched and keeps the content of its template.
    if (!pattern) return;
    if (auto* view = GetComponent<SpecialCombinationPopupView>()) view->Setup(*pattern);
}

// ----- the exotic rules -----

void HowToPlayExoticBingoPopupView::Setup(const engine::TemplatePtr& rulesTemplate, int popupDepth) {
    if (!rulesTemplate) return;
    // Without an anchor the rules hang directly under the popup's own object.
    engine::GameObject* parent = rulesAnchor ? rulesAnchor.Get() : &gameObject();
    engine::GameObject* made = engine::Instantiate(rulesTemplate, parent);
    if (!made) return;
    rules = made;
    // The rules get the depth the controller set aside for them above the popup.
    DepthUtility::SetDepth(made, popupDepth, 1, true, true);
}

void HowToPlayExoticBingoPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("rulesAnchor", rulesAnchor);
}

// Reserves room for the rules above the popup's own panels. If the base answers 10, the rules are
// placed at 11 and 16 is returned, so a caller that stacks from the answer leaves 11 to 15 to
// them.
int HowToPlayExoticBingoPopupController::SetDepth(int depth) {
    const int next = AnimatedPopupController::SetDepth(depth);
    popupDepth = next + 1;
    return next + 6;
}

void HowToPlayExoticBingoPopupController::Setup(const engine::TemplatePtr& rules) {
    if (auto* view = GetComponent<HowToPlayExoticBingoPopupView>()) view->Setup(rules, popupDepth);
    // Must follow the view's Setup: the rules object exists only from then on, and it has to take
    // the popup's layer too.
    TakeLayer(gameObject());
}

// ----- a pattern's progress -----

void PatternInfoPopupView::Start() {
    PopupView::Start();
    engine::Ref<PatternInfoPopupView> self(this);
    // The handlers are added in Start and not in Setup, so filling the popup again does not add
    // them a second time.
    if (engine::UIButton* open = patternTooltipButton.Get())
        engine::EventDelegate::Add(open->onClick, [self] {
            if (PatternInfoPopupView* view = self.Get())
                if (engine::GameObject* tip = view->patternTooltip.Get()) tip->SetActive(true);
        });
    if (engine::UIButton* close = patternTooltipCloseButton.Get())
        engine::EventDelegate::Add(close->onClick, [self] {
            if (PatternInfoPopupView* view = self.Get())
                if (engine::GameObject* tip = view->patternTooltip.Get()) tip->SetActive(false);
        });
}

void PatternInfoPopupView::Setup(const SpecialPattern& specialPattern, int count, int maxCount) {
    SetText(titleLabel.Get(), specialPattern.Name);
    // Passes the counts on as they are; how they are drawn is up to PatternView.
    if (PatternView* view = patternView.Get()) view->Initialize(specialPattern, count, maxCount);
}

void PatternInfoPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("patternView", patternView);
    f.Ref("titleLabel", titleLabel);
    f.Ref("patternTooltipButton", patternTooltipButton);
    f.Ref("patternTooltipCloseButton", patternTooltipCloseButton);
    f.Ref("patternTooltip", patternTooltip);
}

void PatternInfoPopupController::Setup(const std::shared_ptr<SpecialPattern>& specialPattern, int count,
                                       int maxCount) {
    if (!specialPattern) return;
    if (auto* view = GetComponent<PatternInfoPopupView>()) view->Setup(*specialPattern, count, maxCount);
}

// ----- a room's puzzle -----

void PuzzleInfoPopupView::SetupTitle(const std::string& text) {
    SetText(titleLabel.Get(), text);
}

void PuzzleInfoPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("titleLabel", titleLabel);
    f.Ref("puzzleView", puzzleView);
}

int PuzzleInfoPopupController::SetDepth(int depth) {
    // One depth above the popup is kept for the puzzle's pictures.
    const int next = AnimatedPopupController::SetDepth(depth);
    // With a base answer of 10 the puzzle gets 11 and 12 is returned.
    puzzleDepth = next + 1;
    // Passes a new depth on at once when the view is bound. The field keeps it as well, because
    // Setup applies it again.
    if (auto* view = GetComponent<PuzzleInfoPopupView>(); view && view->puzzleView)
        view->puzzleView->SetPuzzleDepth(puzzleDepth);
    return next + 2;
}

void PuzzleInfoPopupController::Setup(std::shared_ptr<Game> game, Player* player) {
    auto* view = GetComponent<PuzzleInfoPopupView>();
    // Without a game neither the title nor the puzzle is changed.
    if (!view || !game) return;
    view->SetupTitle(game->Title);
    if (PuzzleBaseView* puzzle = view->puzzleView.Get()) {
        // Given again before Initialize, for the case that the puzzle view was not yet bound when
        // SetDepth ran.
        puzzle->SetPuzzleDepth(puzzleDepth);
        puzzle->Initialize(game, player, PuzzlesUtility::FullCollectionPuzzlesCount);
    }
}

// ----- the game-event bonus -----

int SpecialBonusView::SetPanelDepth(int depth) {
    // The depth is returned unchanged whether or not there is a panel.
    if (engine::UIPanel* p = panel.Get()) p->SetDepth(depth);
    return depth;
}

// Both progress and step are references read again after the waits, so the caller must keep them
// alive until the routine ends; Refresh does so by awaiting it with its own locals. The round's
// progress is taken by value and lives in the routine itself.
engine::Routine SpecialBonusView::AnimateCounters(const EventProgress& progress, const GameEventStep& step,
                                                  std::optional<std::vector<std::int32_t>> roundProgress,
                                                  float animationDelay) {
    // Missing entries count as 0, so the progress lists may be shorter than the step's list.
    auto value = [](const std::vector<std::int32_t>& v, std::size_t i) { return i < v.size() ? v[i] : 0; };
    const std::size_t count = step.Progresses.size();
    for (std::size_t i = 0; i < count && i < counters.size(); ++i)
        if (AnimatedCounter* counter = counters[i].Get()) {
            // The total already includes the round: with a total of 7 and 3 from the round, the
            // counter starts at 4 and later moves to 7.
            const int before = value(progress.Progress, i) - (roundProgress ? value(*roundProgress, i) : 0);
            counter->SetValue(before, step.Progresses[i], false);
        }
    // Without round progress the counters already show the full totals, so there is nothing to
    // animate or wait for.
    if (!roundProgress) co_return;
    co_await engine::WaitForSeconds{animationDelay};
    for (std::size_t i = 0; i < count && i < counters.size(); ++i) {
        // Counters the round did not raise cost no time. Round progress 2, 0, 1 moves the first
        // counter, pauses, then moves the third.
        if (value(*roundProgress, i) <= 0) continue;
        if (AnimatedCounter* counter = counters[i].Get())
            counter->SetValue(value(progress.Progress, i), step.Progresses[i], true);
        // The pause follows the last counter as well, so the caller goes on only after it.
        co_await engine::WaitForSeconds{timeBetweenAnimations};
    }
}

void SpecialBonusView::Reflect(engine::Fields& f) {
    f.Refs("counters", counters);
    f.Ref("panel", panel);
    f.Value("timeBetweenAnimations", timeBetweenAnimations);
}

void SpecialBonusPopupView::Start() {
    PopupView::Start();
    engine::Ref<SpecialBonusPopupView> self(this);
    if (engine::UIButton* button = exchangeButton.Get())
        engine::EventDelegate::Add(button->onClick, [self] {
            if (SpecialBonusPopupView* view = self.Get()) view->Exchange();
        });
}

void SpecialBonusPopupView::Setup(const engine::TemplatePtr& bonusTemplate, Player* playerData,
                                  const GameEvent& event, std::optional<std::vector<std::int32_t>> roundProgress,
                                  int popupDepth) {
    player = playerData;
    // The event is copied, because Refresh and Exchange use it long after this call.
    gameEvent = event;
    engine::GameObject* parent = anchor ? anchor.Get() : &gameObject();
    // Without a template, or when the made object has no SpecialBonusView, bonusView gets no new
    // value; Refresh tests it and still updates the reward and the buttons.
    if (bonusTemplate)
        if (engine::GameObject* made = engine::Instantiate(bonusTemplate, parent))
            bonusView = made->GetComponent<SpecialBonusView>();
    // The counters lie between the two panels: for depth 20 the main panel gets 20, the counters
    // 21 and the content 22.
    if (engine::UIPanel* p = mainPanel.Get()) DepthUtility::SetDepth(p, popupDepth);
    if (SpecialBonusView* counters = bonusView.Get()) counters->SetPanelDepth(popupDepth + 1);
    if (engine::UIPanel* p = contentPanel.Get()) DepthUtility::SetDepth(p, popupDepth + 2);
    if (engine::Animator* a = contentAnimator.Get()) a->Rebind();
    // A finished content animation refreshes the popup without round progress, so the new totals
    // appear directly and the round's gain is not played twice.
    if (AnimationEvents* events = contentAnimationEvents.Get())
        contentFinished = events->AnimationFinished.Add([this] {
            if (gameObject().activeInHierarchy()) StartCoroutine(Refresh(std::nullopt));
        });
    // The first refresh is the one that plays the round's gain, if there is one. It is started
    // only while the object is active in the hierarchy.
    if (gameObject().activeInHierarchy()) StartCoroutine(Refresh(std::move(roundProgress)));
}

void SpecialBonusPopupView::InitializeReward(const RewardItems& reward) {
    if (RewardView* view = rewardView.Get()) view->Initialize(reward);
}

// Brings the popup in line with the player's current progress: first the reward, then the
// counters, and the button only after the counters have finished.
engine::Routine SpecialBonusPopupView::Refresh(std::optional<std::vector<std::int32_t>> roundProgress) {
    Player* p = player.Get();
    if (!p || !gameEvent || gameEvent->Steps.empty()) co_return;
    // Read anew on each refresh, so after a collection it reflects what CompleteGameEvent changed.
    // The two locals also have to outlast the awaited counters, which refer to them.
    const EventProgress progress = p->Statistic().GetProgressForEvent(*gameEvent);
    const GameEventStep step = gameEvent->GetStep(progress.Step);
    InitializeReward(step.Reward);
    if (SpecialBonusView* counters = bonusView.Get())
        co_await counters->AnimateCounters(progress, step, roundProgress, animationDelay);
    // Decided after the wait, so the button turns active when the counters have reached their
    // values.
    canExchange = step.IsCompleted(progress);
    if (engine::GameObject* o = exchangeButtonEnabledState.Get()) o->SetActive(canExchange);
    if (engine::GameObject* o = exchangeButtonDisabledState.Get()) o->SetActive(!canExchange);
    // The ready signal belongs to a refresh that shows a round's gain; the refresh after a
    // collection leaves it out.
    if (canExchange && roundProgress)
        if (engine::Animator* a = contentAnimator.Get(); a && a->HasParameter("BonusIsReady")) a->SetTrigger("BonusIsReady");
    // From here Exchange accepts a press again.
    animated = false;
}

// Completes the event for the player first, then plays the collection. The flag set at the end
// makes further presses return at once until a refresh has run to its end.
void SpecialBonusPopupView::Exchange() {
    if (animated) return;
    Player* p = player.Get();
    if (!p || !gameEvent) return;
    p->CompleteGameEvent(*gameEvent);
    if (engine::Animator* a = contentAnimator.Get(); a && a->HasParameter("CollectBonus")) a->SetTrigger("CollectBonus");
    animated = true;
}

void SpecialBonusPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("contentAnimator", contentAnimator);
    f.Ref("contentAnimationEvents", contentAnimationEvents);
    f.Ref("anchor", anchor);
    f.Ref("mainPanel", mainPanel);
    f.Ref("contentPanel", contentPanel);
    f.Ref("rewardView", rewardView);
    f.Ref("exchangeButton", exchangeButton);
    f.Ref("exchangeButtonEnabledState", exchangeButtonEnabledState);
    f.Ref("exchangeButtonDisabledState", exchangeButtonDisabledState);
    f.Value("animationDelay", animationDelay);
}

// Only remembers the depth, since Setup hands it to the view, which sets the panels itself. For
// depth 20 the view uses 20 to 22 and 25 is returned.
int SpecialBonusPopupController::SetDepth(int depth) {
    popupDepth = depth;
    return depth + 5;
}

void SpecialBonusPopupController::Setup(const engine::TemplatePtr& bonusTemplate, Player* player,
                                        const GameEvent& gameEvent,
                                        std::optional<std::vector<std::int32_t>> roundProgress) {
    if (auto* view = GetComponent<SpecialBonusPopupView>())
        view->Setup(bonusTemplate, player, gameEvent, std::move(roundProgress), popupDepth);
    // Comes after the view's Setup so that the counters made there take the layer as well.
    TakeLayer(gameObject());
}
