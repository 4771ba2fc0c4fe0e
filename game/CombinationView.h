#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "game/CardData.h"
#include "player/PatternsMode.h"

namespace engine {
class Fields;
class UIButton;
}  // namespace engine
class PatternView;
class SpecialPattern;

// The round screen's patterns panel: the classic lines, the room's special pattern, or an exotic
// game's rules. Its button opens the rules popup that fits the room.
class CombinationView : public engine::Component {
public:
    engine::Ref<engine::UIButton> patternsButton;
    engine::Ref<engine::GameObject> standardPicture;
    engine::Ref<PatternView> specialPatternView;

    void InitializeToStandardMode(const std::vector<BingoLine>& lines, const std::string& gameName);
    // Draws the pattern in the special pattern view.
    void InitializeToSpecialMode(std::shared_ptr<SpecialPattern> specialPattern, const std::string& gameName);
    // The mode is left as it is.
    void InitializeToCustomLogic(engine::TemplatePtr rules, const std::string& gameName);
    // The exotic game's rules, else the special pattern or the winning lines by the mode; any other
    // mode throws std::out_of_range.
    void OnCombinationsButtonClicked();

    PatternsMode CurrentMode() const { return currentMode; }
    const std::vector<BingoLine>& Combinations() const { return combinations; }
    const std::shared_ptr<SpecialPattern>& Pattern() const { return pattern; }
    const engine::TemplatePtr& RulesTemplate() const { return rulesTemplate; }
    const std::string& GameName() const { return game; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    PatternsMode currentMode = PatternsMode::Standard;
    std::vector<BingoLine> combinations;
    std::shared_ptr<SpecialPattern> pattern;
    engine::TemplatePtr rulesTemplate;
    std::string game;
};
