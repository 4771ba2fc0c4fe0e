#pragma once

#include "core/Singleton.h"

// Applies the developer panel's forced time scale at fixed points of a round. The time scale is only
// touched once the panel was opened in this run and its switch is on.
class DebugManager : public Singleton<DebugManager> {
public:
    // Back to a time scale of 1 (before the round rewards and the extra-time offer).
    static void ResetTimeScale();

    // The developer panel's switches for this run.
    static inline bool wasDebugPanelOpened = false;
    static inline bool forceTimeScaleInGame = false;
    static inline float forcedTimeScale = 1;
};
