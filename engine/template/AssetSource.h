#pragma once

#include <memory>
#include <string_view>
#include <typeinfo>

namespace engine {

// Where the asset references of a template resolve before the built-in resources are tried: a
// template read from an asset bundle names the bundle's own textures, atlases and templates.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The asset of that kind (the asset type, e.g. typeid(UIAtlas)) and name, or null.
    virtual std::shared_ptr<const void> FindAsset(const std::type_info& kind, std::string_view name) const = 0;
};

}  // namespace engine
