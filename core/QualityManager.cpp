/*
 * Grades the device from 0 to 2, passes the grade to the engine and keeps a copy that scene
 * objects compare with their own minimum. Each object checks once, in Awake, so a later level
 * change does not bring back or remove objects already checked.
 */
#include "core/QualityManager.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/template/Fields.h"

void QualityManager::UniqueAwake() {
    if (setQualityAtCreation) CalculateQualityLevel(ApplicationMode::Full);
}

// Bounds are strict: Full mode with side 1401 and memory 2049 gives 2, but memory 2048 drops it to
// 1.
std::int32_t QualityManager::LevelFor(ApplicationMode mode, std::int32_t side, std::int32_t memory) {
    if (mode == ApplicationMode::Full && memory > 2048 && side > 1400) return 2;
    if (side > 680 && memory > 1024) return 1;
    return 0;
}

void QualityManager::CalculateQualityLevel(ApplicationMode mode) {
    const auto& device = engine::SystemInfo::State();
    // Taking the longer side makes the grade independent of screen orientation.
    SetQualityLevel(LevelFor(mode, std::max(device.screenWidth, device.screenHeight), device.systemMemorySize));
}

void QualityManager::SetQualityLevel(std::int32_t level) {
    engine::QualitySettings::SetQualityLevel(level);
    qualityLevel = level;
}

void QualityManager::Reflect(engine::Fields& f) {
    f.Value("setQualityAtCreation", setQualityAtCreation);
}

void QualityObject::Awake() {
    QualityManager* manager = QualityManager::Instance();
    std::int32_t level = manager && !manager->IsDestroyed() ? manager->QualityLevel()
                                                            : engine::QualitySettings::GetQualityLevel();
    // Marked at once (no update, no drawing); deleted at the end of the frame, outside the template's
    // instantiation that is creating it.
    if (level < minQualityLevel) engine::Destroy(&gameObject());
}

void QualityObject::Reflect(engine::Fields& f) {
    f.Value("minQualityLevel", minQualityLevel);
}
