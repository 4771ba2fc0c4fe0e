#pragma once

#include <cstdint>

#include "core/ApplicationModes.h"
#include "core/Singleton.h"

namespace engine {
class Fields;
}

// Picks the rendering quality level (0, 1 or 2) from the mode, the screen and the memory, and applies
// it as the engine's level; decorative objects consult it when they are created.
class QualityManager : public Singleton<QualityManager> {
public:
    // Template setting: compute the level for Full at the manager's one-time set-up.
    bool setQualityAtCreation = false;

    std::int32_t QualityLevel() const { return qualityLevel; }
    void CalculateQualityLevel(ApplicationMode mode);
    void UpdateQualityLevel(ApplicationMode mode) { CalculateQualityLevel(mode); }
    void SetQualityLevel(std::int32_t level);

    // The level for a mode, a longer screen side in pixels and a memory size in MB: 2 for Full with
    // more than 2048 MB and a side above 1400; else 1 with a side above 680 and more than 1024 MB;
    // else 0.
    static std::int32_t LevelFor(ApplicationMode mode, std::int32_t side, std::int32_t memory);

    void Reflect(engine::Fields& f);

protected:
    void UniqueAwake() override;

private:
    std::int32_t qualityLevel = 0;
};

// On a decorative object: when it is created below its minimum quality level, the whole object goes.
class QualityObject : public engine::Component {
public:
    std::int32_t minQualityLevel = 1;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};
