#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/template/AssetSource.h"

namespace engine {

// One node of a template: what an editor would have put in a prefab.
struct TemplateNode {
    std::string name;
    int layer = Layers::Default;
    bool active = true;
    Vector3 position;
    float rotation = 0;
    Vector3 scale = Vector3::One();
    std::vector<nlohmann::json> components;  // each with its "type" and values
    std::vector<TemplateNode> children;
    std::string nested;  // another template built in this node's place
};

// A node tree described as JSON (see docs/architecture.md):
//   { "name": "Popup", "layer": "UI", "active": true, "position": [0, 0], "rotation": 0, "scale": [1, 1],
//     "components": [ { "type": "UIButton", "tweenTarget": "Background" } ],
//     "children": [ ... ] }
// A node may instead name another template: { "template": "Items/Ball", "name": "Ball1" }.
class Template {
public:
    std::string path;  // the resource path or source name, used in error messages
    TemplateNode root;
    // The assets its references name first (a bundle's); null for the built-in resources only.
    std::shared_ptr<const AssetSource> assets;

    const std::string& name() const { return root.name; }
    int layer() const { return root.layer; }

    // From the built-in resources ("Popups/ConfirmationBig"); cached; null (with an error) when it is
    // missing or broken.
    static std::shared_ptr<const Template> Load(std::string_view path);
    // From text of any source (asset bundles); null with an error when broken.
    static std::shared_ptr<const Template> Parse(std::string_view text, std::string sourceName,
                                                 std::shared_ptr<const AssetSource> assets = nullptr);
    // A template of a live object tree (every component kind must be registered); references that
    // leave the tree cannot be kept and are reported when instantiated.
    static std::shared_ptr<const Template> FromObject(const GameObject& object);
    static void ClearCache();
    // Drops the cached templates nothing else holds; returns how many.
    static std::size_t UnloadUnused();
};

// The engine's request to free loaded assets no longer in use (the templates no object holds).
class Resources {
public:
    static std::size_t UnloadUnusedAssets() {
        requests.fetch_add(1, std::memory_order_relaxed);
        return Template::UnloadUnused();
    }
    // How many times the game asked, so callers can see that a step asked.
    static int UnloadRequests() { return requests.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<int> requests{0};
};

using TemplatePtr = std::shared_ptr<const Template>;

enum class Placement {
    Keep,   // the template's own local placement under the parent
    Reset,  // zero position, no rotation, unit scale under the parent
};

// Builds the tree under parent (null: at the root of the scene): every object and component first,
// then the values with references resolved, then the creation steps (Awake, OnEnable) of the active
// objects. Problems are logged with the template's path and the node; returns null only when there
// is no template.
GameObject* Instantiate(const Template& source, GameObject* parent = nullptr,
                        Placement placement = Placement::Keep);
GameObject* Instantiate(const TemplatePtr& source, GameObject* parent = nullptr,
                        Placement placement = Placement::Keep);
// The root's component of kind T (null, with an error, when the root has none).
template <class T>
T* InstantiateAs(const TemplatePtr& source, GameObject* parent = nullptr,
                 Placement placement = Placement::Keep) {
    GameObject* made = Instantiate(source, parent, placement);
    return made ? made->GetComponent<T>() : nullptr;
}

}  // namespace engine
