#pragma once

#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "ui/PopupsManager.h"

namespace engine {
class Fields;
}

class GameSpeedPopupView;

// Sits with the game-speed popup's view and opens the developer panel when the latest presses of the
// plus, minus and title buttons spell the build's access code. The window of presses slides: it is
// never cleared, so the code may follow any number of other presses. Only a developer build
// (BINGO_DEVELOPER_TOOLS) watches the presses; in any other the code opens nothing.
class CheatCode : public engine::Component {
public:
    enum class Code : std::int32_t { Plus = 0, Minus = 1, Title = 2 };

    // Whether this build opens the panel with the code (the CMake option BINGO_DEVELOPER_TOOLS).
    static bool PanelBuilt();

    // The access code this build carries (set with BINGO_DEVELOPER_CODE, letters P, M and T).
    static std::vector<Code> BuiltInSequence();
    static constexpr std::size_t SEQUENCE_LENGTH = 15;

    // Where the panel opens; the game's popups manager when none is set.
    void SetPopupsManager(PopupsManager* manager) { popupsManager = manager; }

    const std::vector<Code>& Input() const { return input; }
    const std::vector<Code>& Sequence() const { return sequence; }

    void Reflect(engine::Fields& f);

    engine::Ref<GameSpeedPopupView> gameSpeedPopupView;

protected:
    void Start() override;

private:
    void CreateCode();
    void Press(Code code);
    void Action();

    std::vector<Code> input;
    std::vector<Code> sequence;
    engine::Ref<PopupsManager> popupsManager;
    engine::Subscription plus, minus, title;
};
