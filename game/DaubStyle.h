#pragma once

#include <memory>
#include <string>

namespace engine {
class UIAtlas;
}

// The look of daub marks: where they are drawn from and the two sprite names.
struct DaubStyle {
    std::shared_ptr<const engine::UIAtlas> atlas;
    std::string daubSpriteName;
    // The sprite of the free-centre mark.
    std::string centerSpriteName;
};
