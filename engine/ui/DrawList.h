#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class UIAtlas;
struct Texture2D;
struct TextLine;

// One thing to draw, in screen pixels (origin top-left, y down). The toolkit builds the list in draw
// order; a renderer (the window, a screenshot, a test) only paints it.
struct DrawCommand {
    enum class Kind : std::uint8_t { Clear, Rect, Sprite, Texture, Text };
    enum class SpriteType : std::uint8_t { Simple, Sliced, Tiled, Filled };
    Kind kind = Kind::Rect;
    SpriteType spriteType = SpriteType::Simple;
    // Destination rectangle before rotation; rotation in degrees about its centre, clockwise on screen.
    float x = 0, y = 0, w = 0, h = 0;
    float rotation = 0;
    Color color{1, 1, 1, 1};
    // Clip rectangle in pixels; none when clipW < 0.
    float clipX = 0, clipY = 0, clipW = -1, clipH = -1;
    // Sprites: the atlas and the source rectangle and borders in atlas pixels; pixelScale is screen
    // pixels per source pixel (for the borders of sliced sprites).
    const UIAtlas* atlas = nullptr;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    float pixelScale = 1;
    // Filled sprites and textures: 0..1 of the rectangle, horizontal from the left or vertical from the
    // bottom (inverted: from the other side), radial kinds are drawn as vertical.
    float fillAmount = 1;
    std::uint8_t fillDirection = 0;  // 0 horizontal, 1 vertical, 2.. radial
    bool fillInvert = false;
    // Textures.
    std::shared_ptr<const Texture2D> texture;
    // Text: lines laid out in the label's units, scaled by pixelScale; fontSize in pixels.
    const std::vector<TextLine>* lines = nullptr;
    float fontSize = 0;
    bool bold = false;
    // Sprites of an additive atlas add their colour to what lies below.
    bool additive = false;
    std::uint32_t layer = 0;
};

struct DrawList {
    std::vector<DrawCommand> commands;
    int width = 0, height = 0;  // screen pixels
    Color background{0, 0, 0, 1};
    // Unique to each build of a list (0: not from the toolkit): a painter shown the list it painted
    // last has nothing to do.
    std::uint64_t revision = 0;
    void Clear() { commands.clear(); }
};

// What a widget needs to emit its drawing.
struct DrawContext {
    float clipX = 0, clipY = 0, clipW = -1, clipH = -1;
    float alpha = 1;  // the widget's final alpha
};

}  // namespace engine
