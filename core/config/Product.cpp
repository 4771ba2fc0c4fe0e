/*
 * Keeps a fixed table of two products and the index of the running one. Find looks a product up by
 * bundle id or alias, and Select moves the index and drops cached settings and texts when the
 * resource overlay changes. The table and the index are function-local statics, built on first
 * use, so they do not depend on the initialisation order of other files.
 */
#include "core/config/Product.h"

#include "core/config/Configuration.h"
#include "core/config/Localisation.h"
#include "engine/storage/TextResources.h"

namespace {

std::size_t& CurrentIndex() {
    static std::size_t index = 0;
    return index;
}

}  // namespace

const std::vector<ProductInfo>& Product::All() {
    static const std::vector<ProductInfo> products{
        {CLASSIC_ID, "classic", Skin::Classic, "", "Screens/BingoLobby", "Screens/LobbyVIP"},
        {VERDANE_ID, "verdane", Skin::Verdane, std::string("Products/") + VERDANE_ID, "Screens/VerdaneLobby",
         "Screens/VerdaneLobbyVIP"},
    };
    return products;
}

// The comparison is exact, case included. The pointer refers to the static table, so callers do
// not own it.
const ProductInfo* Product::Find(std::string_view idOrAlias) {
    for (const ProductInfo& product : All())
        if (product.bundleIdentifier == idOrAlias || product.alias == idOrAlias) return &product;
    return nullptr;
}

// Classic and Verdane rely on the order of the rows in All: 0 is classic, 1 is verdane.
const ProductInfo& Product::Classic() {
    return All()[0];
}

const ProductInfo& Product::Verdane() {
    return All()[1];
}

const ProductInfo& Product::Current() {
    return All()[CurrentIndex()];
}

void Product::Select(const ProductInfo& product) {
    const auto& all = All();
    // A product whose bundle id is not in the table leaves the index alone, and the rest then
    // works on the product already current.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].bundleIdentifier == product.bundleIdentifier) CurrentIndex() = i;
    const ProductInfo& current = Current();
    if (engine::TextResources::Overlay() == current.resourceOverlay) return;
    // The overlay is set before the resets, so that anything read after them comes from the new
    // product's resources.
    engine::TextResources::SetOverlay(current.resourceOverlay);
    Configuration::Reset();
    Localisation::Reset();
}

bool Product::Select(std::string_view idOrAlias) {
    const ProductInfo* product = Find(idOrAlias);
    if (!product) return false;
    Select(*product);
    return true;
}
