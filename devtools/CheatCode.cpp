/*
 * Watches three buttons of the game-speed view and opens the test ads popup when the latest
 * presses equal the build's code. Start loads the code and connects each button to Press, which
 * keeps the window of presses and calls Action on a match. An empty sequence makes Press return at
 * once, which is how an unusable code disables the panel.
 */
#include "devtools/CheatCode.h"

#include <string_view>

#include "engine/Debug.h"
#include "engine/template/Fields.h"
#include "ui/GameSpeedPopup.h"
#include "ui/PopupsManager.h"

#ifndef BINGO_DEVELOPER_CODE
#define BINGO_DEVELOPER_CODE "PPMTMMPTTPMPTMT"
#endif
// Without the build option the panel stays closed.
#ifndef BINGO_DEVELOPER_TOOLS
#define BINGO_DEVELOPER_TOOLS 0
#endif

bool CheatCode::PanelBuilt() { return BINGO_DEVELOPER_TOOLS != 0; }

std::vector<CheatCode::Code> CheatCode::BuiltInSequence() {
    // The length is checked at compile time, the letters only when the loop below runs.
    static_assert(std::string_view(BINGO_DEVELOPER_CODE).size() == SEQUENCE_LENGTH,
                  "BINGO_DEVELOPER_CODE must have 15 presses");
    std::vector<Code> codes;
    for (char c : std::string_view(BINGO_DEVELOPER_CODE)) {
        switch (c) {
            case 'P': codes.push_back(Code::Plus); break;
            case 'M': codes.push_back(Code::Minus); break;
            case 'T': codes.push_back(Code::Title); break;
            default:
                // A code with another letter could never be entered: keep the panel closed.
                engine::Debug::LogError(std::string("BINGO_DEVELOPER_CODE holds '") + c + "'; only P, M and T are presses");
                return {};
        }
    }
    return codes;
}

void CheatCode::CreateCode() { sequence = BuiltInSequence(); }

void CheatCode::Start() {
    input.clear();
    if (!PanelBuilt()) return;
    CreateCode();
    GameSpeedPopupView* view = gameSpeedPopupView.Get();
    if (!view) {
        engine::Debug::LogError("CheatCode: no game-speed view to watch");
        return;
    }
    engine::Ref<CheatCode> self(this);
    auto on = [self](Code code) {
        return [self, code] {
            if (CheatCode* cheat = self.Get()) cheat->Press(code);
        };
    };
    plus = view->PlusClicked.Add(on(Code::Plus));
    minus = view->MinusClicked.Add(on(Code::Minus));
    title = view->TitleClicked.Add(on(Code::Title));
}

void CheatCode::Press(Code code) {
    if (!PanelBuilt() || sequence.empty()) return;
    // The oldest press goes before the new one is added, so the window never outgrows the code.
    // With 15 presses held, the 16th drops the first and presses 2 to 16 are compared; a shorter
    // window cannot match because the sizes differ.
    if (input.size() >= sequence.size()) input.erase(input.begin());
    input.push_back(code);
    if (input == sequence) Action();
}

void CheatCode::Action() {
    if (!PanelBuilt()) return;
    PopupsManager* manager = popupsManager ? popupsManager.Get() : PopupsManager::Instance();
    if (manager) manager->ShowTestAds();
}

void CheatCode::Reflect(engine::Fields& f) { f.Ref("gameSpeedPopupView", gameSpeedPopupView); }
