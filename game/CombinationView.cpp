/*
 * Keeps what the help button needs and opens the matching popup when it is pressed. An initializer
 * stores the game name together with the lines, the pattern or the rules, and the click handler
 * set up in Awake reads that state later. A stored rules template takes precedence over the mode.
 */
#include "game/CombinationView.h"

#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/RoutineUtility.h"
#include "core/config/SpecialPattern.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "round_ui/PatternView.h"
#include "ui/PopupsManager.h"

namespace {

void SendHelpPopupShow(const std::string& gameType, const std::string& gameName) {
    Analytic::SendEvent("help_popup_show", AnalyticParameters{{"game_type", gameType}, {"game_name", gameName}});
}

}  // namespace

void CombinationView::Awake() {
    // The handler holds a Ref and resolves it at click time, so a click that finds no view does
    // nothing.
    engine::Ref<CombinationView> self(this);
    EngineObjectUtility::SetClickHandler(patternsButton.Get(), [self] {
        if (CombinationView* view = self.Get()) view->OnCombinationsButtonClicked();
    });
}

void CombinationView::InitializeToStandardMode(const std::vector<BingoLine>& lines, const std::string& gameName) {
    if (auto* picture = standardPicture.Get()) picture->SetActive(true);
    if (auto* view = specialPatternView.Get()) view->gameObject().SetActive(false);
    currentMode = PatternsMode::Standard;
    combinations = lines;
    game = gameName;
}

void CombinationView::InitializeToSpecialMode(std::shared_ptr<SpecialPattern> specialPattern,
                                              const std::string& gameName) {
    if (auto* picture = standardPicture.Get()) picture->SetActive(false);
    if (auto* view = specialPatternView.Get()) {
        view->gameObject().SetActive(true);
        if (specialPattern) view->Initialize(*specialPattern);
    }
    currentMode = PatternsMode::Special;
    // Moved only after the view has drawn it: moving it earlier would leave specialPattern null at
    // the check above.
    pattern = std::move(specialPattern);
    game = gameName;
}

void CombinationView::InitializeToCustomLogic(engine::TemplatePtr rules, const std::string& gameName) {
    rulesTemplate = std::move(rules);
    game = gameName;
}

void CombinationView::OnCombinationsButtonClicked() {
    PopupsManager* popups = PopupsManager::Instance();
    // Returns early so that one event is sent, naming the Exotic mode. currentMode can't be used
    // for it, because InitializeToCustomLogic doesn't change it.
    if (rulesTemplate) {
        SendHelpPopupShow(PatternsModeName(PatternsMode::Exotic), game);
        if (popups) popups->ShowHowToPlayExoticBingoPopup(rulesTemplate);
        return;
    }
    switch (currentMode) {
        case PatternsMode::Special:
            if (popups) popups->ShowSpecialCombinationPopup(pattern);
            break;
        case PatternsMode::Standard:
            if (popups) popups->ShowCombinationsPopup(combinations);
            break;
        default:
            throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'currentMode')");
    }
    // Reached even when there is no popups manager, but not when the switch throws.
    SendHelpPopupShow(PatternsModeName(currentMode), game);
}

void CombinationView::Reflect(engine::Fields& f) {
    f.Ref("patternsButton", patternsButton);
    f.Ref("standardPicture", standardPicture);
    f.Ref("specialPatternView", specialPatternView);
}
