#include "game/CombinationView.h"

#include "engine/template/Fields.h"

void CombinationView::InitializeToStandardMode(const std::vector<BingoLine>& lines, const std::string& gameName) {
    if (auto* picture = standardPicture.Get()) picture->SetActive(true);
    if (auto* view = specialPatternView.Get()) view->SetActive(false);
    currentMode = PatternsMode::Standard;
    combinations = lines;
    game = gameName;
}

void CombinationView::InitializeToSpecialMode(std::shared_ptr<SpecialPattern> specialPattern,
                                              const std::string& gameName) {
    if (auto* picture = standardPicture.Get()) picture->SetActive(false);
    if (auto* view = specialPatternView.Get()) view->SetActive(true);
    currentMode = PatternsMode::Special;
    pattern = std::move(specialPattern);
    game = gameName;
}

void CombinationView::InitializeToCustomLogic(engine::TemplatePtr rules, const std::string& gameName) {
    rulesTemplate = std::move(rules);
    game = gameName;
}

void CombinationView::Reflect(engine::Fields& f) {
    f.Ref("standardPicture", standardPicture);
    f.Ref("specialPatternView", specialPatternView);
}
