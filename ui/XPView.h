#pragma once

#include <cstdint>

#include "engine/GameObject.h"

namespace engine {
class Fields;
class UILabel;
class UIProgressBar;
}  // namespace engine

// A level with the progress towards the next one.
class XPView : public engine::Component {
public:
    void Initialize(std::int32_t level, float progress);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIProgressBar> xpProgressBar;
    engine::Ref<engine::UILabel> levelLabel;
};
