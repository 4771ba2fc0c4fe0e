#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Texture.h"
#include "engine/ui/UIWidget.h"

namespace engine {

// One picture of an atlas: where it lies in the atlas texture and its fixed borders for slicing.
struct UISpriteData {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    bool hasBorder() const { return borderLeft || borderBottom || borderRight || borderTop; }
};

// Many sprites in one texture. Described as JSON beside its PNG:
//   { "texture": "Atlases/UI.png", "sprites": [ { "name": "button", "x": 0, "y": 0, "w": 64, "h": 64,
//     "border": [16, 16, 16, 16] } ] }          (border: left, bottom, right, top)
class UIAtlas {
public:
    std::string path;
    std::string texturePath;
    // The picture itself when it does not come from the resources (an atlas of an asset bundle).
    std::shared_ptr<const Texture2D> texture;
    int textureWidth = 0, textureHeight = 0;
    std::vector<UISpriteData> sprites;
    // What its sprites are drawn with; none is the toolkit's plain blending. A material whose shader
    // is additive ("... Additive") adds its colour to what lies below.
    std::shared_ptr<Material> spriteMaterial;
    // The atlas drawn in this one's place, when there is one.
    std::shared_ptr<const UIAtlas> replacement;

    const UISpriteData* GetSprite(std::string_view name) const;
    bool IsAdditive() const;
    std::vector<std::string> GetListOfSprites() const;

    static std::shared_ptr<const UIAtlas> Load(std::string_view path);
    static std::shared_ptr<const UIAtlas> Parse(std::string_view text, std::string sourceName);
};

// A widget showing one sprite of an atlas: simple, sliced (borders kept, middle stretched), tiled or
// filled (a part of it, for bars and timers). Without an atlas it is a plain rectangle of its colour.
class UISprite : public UIWidget {
public:
    enum class Type { Simple, Sliced, Tiled, Filled, Advanced };
    enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    const std::shared_ptr<const UIAtlas>& atlas() const { return atlas_; }
    void SetAtlas(std::shared_ptr<const UIAtlas> atlas);
    const std::string& spriteName() const { return spriteName_; }
    void SetSpriteName(std::string name);
    const UISpriteData* GetAtlasSprite() const;
    Type type() const { return type_; }
    void SetType(Type t);
    FillDirection fillDirection() const { return fillDirection_; }
    void SetFillDirection(FillDirection d);
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    bool invert() const { return invert_; }
    void SetInvert(bool i);

    int minWidth() const override;
    int minHeight() const override;
    // Simple and filled sprites take the sprite's own size.
    void MakePixelPerfect() override;
    void Fill(DrawList& list, const DrawContext& context) const override;
    void Reflect(Fields& f);

private:
    std::shared_ptr<const UIAtlas> atlas_;
    std::string spriteName_;
    Type type_ = Type::Simple;
    FillDirection fillDirection_ = FillDirection::Radial360;
    float fillAmount_ = 1;
    bool invert_ = false;
};

// A widget showing a whole texture (or a part given by uvRect), with a shader and a fill amount.
class UITexture : public UIWidget {
public:
    const std::shared_ptr<const Texture2D>& mainTexture() const { return texture_; }
    void SetMainTexture(std::shared_ptr<const Texture2D> texture);
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }
    std::shared_ptr<Material> material;
    Rect uvRect{0, 0, 1, 1};
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    UISprite::FillDirection fillDirection = UISprite::FillDirection::Horizontal;
    bool invert = false;

    void MakePixelPerfect() override;
    void Fill(DrawList& list, const DrawContext& context) const override;
    void Reflect(Fields& f);

private:
    std::shared_ptr<const Texture2D> texture_;
    std::shared_ptr<Shader> shader_;
    float fillAmount_ = 1;
};

}  // namespace engine
