#pragma once

#include "core/Singleton.h"
#include "engine/Event.h"

class ScenesManager;

// Turns the device's back key (Escape in the window) into the game's back-button event, which the
// popup and screen handlers listen to. Nothing is raised while a scene loads, while the tutorial has
// the key switched off, or while UI input is switched off.
class InputManager : public Singleton<InputManager> {
public:
    // The back key was released in this frame.
    engine::Event<> EscapeButtonClicked;

    bool EscapeButtonEnabled() const { return escapeButtonEnabled; }
    void SetEscapeButtonEnabled(bool value) { escapeButtonEnabled = value; }
    // The back key would be reported now: it is on, UI input is on and no scene is loading.
    bool CanUseEscapeButton();

protected:
    void UniqueAwake() override;
    void Update() override;

private:
    bool escapeButtonEnabled = true;
    engine::Ref<ScenesManager> scenesManager;
};
