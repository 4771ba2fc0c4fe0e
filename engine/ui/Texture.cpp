/*
 * Loads, makes and looks up textures, shaders and materials, and gives a renderer its private
 * material copy. A texture loaded from resources carries only its path and size, while Create and
 * Decode produce ones that hold pixels. Materials are read from JSON and find their shader by name
 * in one process-wide table. Loaded textures are cached and shared, but each successful
 * Material::Load builds a new object.
 */
#include "engine/ui/Texture.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ResourceCache.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Fields.h"

namespace engine {

// ----- textures -----

bool Texture2D::ReadPngSize(const std::vector<std::uint8_t>& b, int& width, int& height) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes cover the 8-byte signature, the IHDR chunk's length and type, and the two sizes
    // at offsets 16 and 20.
    if (b.size() < 24 || !std::equal(signature, signature + 8, b.begin())) return false;
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return false;
    // PNG stores the high byte first: 00 00 01 00 gives 256.
    auto be32 = [&](std::size_t i) {
        return (static_cast<std::uint32_t>(b[i]) << 24) | (static_cast<std::uint32_t>(b[i + 1]) << 16) |
               (static_cast<std::uint32_t>(b[i + 2]) << 8) | static_cast<std::uint32_t>(b[i + 3]);
    };
    std::uint32_t w = be32(16), h = be32(20);
    // Sides from 1 to 32768 pass, so the casts to int cannot overflow. The outputs stay untouched
    // on failure.
    if (w == 0 || h == 0 || w > 1u << 15 || h > 1u << 15) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::shared_ptr<const Texture2D> Texture2D::Load(std::string_view path) {
    static std::mutex mutex;
    static ResourceCache<std::shared_ptr<const Texture2D>> cache;
    // Held through the file read, so two threads asking for one new path do not both load it.
    std::lock_guard lock(mutex);
    if (auto* found = cache.Find(path)) return *found;
    if (!TextResources::IsValidPath(path)) {
        Debug::LogError("Texture path '" + std::string(path) + "' is not a resource path");
        return nullptr;
    }
    // Only the header is read; pixels stay empty. A failure is not cached, so a later call tries
    // again.
    auto head = FileSystem::ReadFirstBytes(*TextResources::Locate(path), 24);
    auto t = std::make_shared<Texture2D>();
    if (!head || !ReadPngSize(*head, t->width, t->height)) {
        Debug::LogError("Texture '" + std::string(path) + "' is missing or not a PNG");
        return nullptr;
    }
    t->path = std::string(path);
    t->name = t->path;
    cache.Put(t->path, t);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, std::vector<std::uint8_t> rgba) {
    auto t = std::make_shared<Texture2D>();
    t->width = width;
    t->height = height;
    t->pixels = std::move(rgba);
    // Fits the buffer to the size: 2 by 2 needs 16 bytes, so a shorter one is padded with zeros
    // and a longer one cut. Negative sides count as zero here.
    t->pixels.resize(static_cast<std::size_t>(std::max(0, width)) *
                     static_cast<std::size_t>(std::max(0, height)) * 4);
    // Unique among all textures made, so a drawer that keys its uploads by address never mistakes a new
    // texture for a dead one that had the same address.
    static std::atomic<std::uint64_t> nextVersion{1};
    t->version = nextVersion.fetch_add(1);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::span<const std::uint8_t> bytes, int maxSide) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 makes SDL_image close rw, even on failure, so it must not be closed again here.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    std::shared_ptr<Texture2D> result;
    if (rgba->w > 0 && rgba->h > 0 && rgba->w <= maxSide && rgba->h <= maxSide) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
        SDL_LockSurface(rgba);
        // Copied row by row because pitch, the surface's bytes per row, may exceed width times 4.
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                        static_cast<std::size_t>(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
        result = Create(rgba->w, rgba->h, std::move(pixels));
    }
    SDL_FreeSurface(rgba);
    return result;
}

// ----- shaders -----

namespace {
std::map<std::string, std::shared_ptr<Shader>, std::less<>>& Shaders() {
    // Built on first use and never deleted, so the table stays usable while other statics are
    // destroyed at exit.
    static auto* shaders = [] {
        auto* m = new std::map<std::string, std::shared_ptr<Shader>, std::less<>>();
        for (const char* n : {"Unlit/Transparent Colored", "Unlit/Transparent Colored Additive",
                              "Unlit/Transparent Masked", "Unlit/Texture", "Sprites/Default", "UI/Default",
                              "Spine/SkeletonGraphic", "Particles/Additive", "Particles/Alpha Blended", "Standard"})
            (*m)[n] = std::make_shared<Shader>(Shader{n});
        return m;
    }();
    return *shaders;
}
}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& all = Shaders();
    auto it = all.find(name);
    return it == all.end() ? nullptr : it->second;
}

std::shared_ptr<Shader> Shader::Register(std::string name) {
    // A new name gets an empty slot to fill; a known name keeps its object, so pointers from
    // earlier Find calls still match.
    auto& slot = Shaders()[name];
    if (!slot) slot = std::make_shared<Shader>(Shader{std::move(name)});
    return slot;
}

// ----- materials -----

void Material::SetColor(std::string_view property, Color c) {
    // This property is kept in both the field and the map, and GetColor asks the map first.
    if (property == "_Color") color = c;
    colors[std::string(property)] = c;
}

Color Material::GetColor(std::string_view property) const {
    // A material fresh from Load has its colour only in the field, hence the fallback. Other unset
    // properties read as transparent black.
    if (auto it = colors.find(property); it != colors.end()) return it->second;
    return property == "_Color" ? color : Color{0, 0, 0, 0};
}

bool Material::HasProperty(std::string_view property) const {
    return property == "_Color" || colors.contains(property);
}

std::shared_ptr<Material> Material::Load(std::string_view path) {
    auto text = TextResources::Load(path);
    if (!text) {
        Debug::LogError("Material '" + std::string(path) + "' does not exist");
        return nullptr;
    }
    // Text nested too deep becomes a discarded value, just as a syntax error does with exceptions
    // off, so one test handles both.
    auto j = JsonNestsTooDeep(*text) ? nlohmann::json(nlohmann::json::value_t::discarded)
                                   : nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError("Material '" + std::string(path) + "' is not a JSON object");
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    m->path = std::string(path);
    m->name = j.value("name", m->path);
    std::string shader = j.value("shader", std::string("Unlit/Transparent Colored"));
    m->shader = Shader::Find(shader);
    // An unknown name still gets a shader object that keeps the name, but it is not registered, so
    // Find does not return it.
    if (!m->shader) m->shader = std::make_shared<Shader>(Shader{shader});
    m->renderQueue = j.value("renderQueue", 3000);
    // An array of fewer than three entries leaves the colour white. With three, alpha becomes 1,
    // so [1, 0.5, 0] is opaque.
    if (j.contains("color") && j["color"].is_array() && j["color"].size() >= 3) {
        auto& c = j["color"];
        m->color = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                    c.size() > 3 ? c[3].get<float>() : 1.0f};
    }
    return m;
}

// ----- renderers -----

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
    // The new material may be shared with others, so the next material() call must clone it again.
    ownsMaterial_ = false;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) return nullptr;
    // The first call swaps the shared material for a copy, so later edits stay with this renderer;
    // the copy still points to the same shader and texture. A null first slot is returned as null
    // and leaves the flag unset.
    if (!ownsMaterial_ && sharedMaterials[0]) {
        sharedMaterials[0] = sharedMaterials[0]->Clone();
        ownsMaterial_ = true;
    }
    return sharedMaterials[0];
}

void Renderer::Reflect(Fields& f) {
    f.Assets("materials", sharedMaterials);
    f.Value("sortingOrder", sortingOrder);
    f.Value("sortingLayerName", sortingLayerName);
}

void Canvas::Reflect(Fields& f) {
    f.Value("sortingOrder", sortingOrder);
    f.Value("overrideSorting", overrideSorting);
}

}  // namespace engine
