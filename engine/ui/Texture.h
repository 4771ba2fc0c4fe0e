#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

class Fields;

// A picture: a PNG among the resources (its size read from the file, its pixels loaded by whoever
// draws it) or pixels made at run time (downloaded images), RGBA, rows from the top.
struct Texture2D {
    std::string path;  // resource path with extension ("Atlases/UI.png"); empty for made textures
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // empty: load from path
    std::uint64_t version = 0;         // grows when pixels change

    // A PNG of the resources; null (with an error) when missing or not a PNG.
    static std::shared_ptr<const Texture2D> Load(std::string_view path);
    static std::shared_ptr<Texture2D> Create(int width, int height, std::vector<std::uint8_t> rgba);
    // Decodes a PNG or JPEG held in memory (a downloaded picture) into RGBA pixels; null when the bytes
    // are not a picture or it is larger than maxSide on either side.
    static std::shared_ptr<Texture2D> Decode(std::span<const std::uint8_t> bytes, int maxSide = 4096);
    // Size of a PNG held in memory; false when it is not one.
    static bool ReadPngSize(const std::vector<std::uint8_t>& bytes, int& width, int& height);
};

// A shader is known by its name; content made elsewhere (bundles) brings shaders of the same names,
// which Find rebinds to the game's own.
struct Shader {
    std::string name;
    // The game's shader of that name (the toolkit's own are built in), or null.
    static std::shared_ptr<Shader> Find(std::string_view name);
    static std::shared_ptr<Shader> Register(std::string name);
};

// What renderers and UI textures draw with: a shader, a render queue and colour properties.
struct Material {
    std::string path;
    std::string name;
    std::shared_ptr<Shader> shader;
    int renderQueue = 3000;
    Color color{1, 1, 1, 1};
    std::map<std::string, Color, std::less<>> colors;
    std::shared_ptr<const Texture2D> mainTexture;
    Vector2 mainTextureOffset;
    Vector2 mainTextureScale{1, 1};

    void SetColor(std::string_view property, Color c);
    Color GetColor(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    // "Materials/..." JSON: { "shader": "Unlit/Transparent Colored", "renderQueue": 3000, "color": [...] }
    static std::shared_ptr<Material> Load(std::string_view path);
};

// Draws something that is not a widget (particles, meshes); a record of its materials and order.
class Renderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";

    std::shared_ptr<Material> sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
    }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of its first material, made on first use.
    std::shared_ptr<Material> material();

    void Reflect(Fields& f);

private:
    bool ownsMaterial_ = false;
};

// An engine canvas: only its draw order matters to the game.
class Canvas : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;
    void Reflect(Fields& f);
};

}  // namespace engine
