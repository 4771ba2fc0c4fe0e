#include "lobby/InputHelper.h"

#include "engine/ui/Input.h"

// The switch is the toolkit's own, so it belongs to the current world and dies with it.
InputHelper::StateOfInput InputHelper::State() {
    return engine::UICamera::ignoreAllEvents() ? StateOfInput::OFF : StateOfInput::ON;
}

void InputHelper::SwitchOff() {
    engine::UICamera::SetIgnoreAllEvents(true);
}

void InputHelper::SwitchOn() {
    engine::UICamera::SetIgnoreAllEvents(false);
}
