#pragma once

#include <cstdint>

// The global switch of UI input: while it is OFF the widget toolkit ignores every pointer and text
// event (the back key is still seen, and the input manager drops it).
class InputHelper {
public:
    enum class StateOfInput : std::int32_t { ON = 0, OFF = 1 };

    static StateOfInput State();
    static void SwitchOff();
    static void SwitchOn();
};
