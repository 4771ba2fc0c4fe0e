/*
 * Picks the screen an offer is shown on, compares two offers, and turns an offer into JSON and
 * back. The choice is made on first use: CurrentIndex matches the layout against the screen keys
 * and keeps the index, and the screen accessors, Equals and to_json go through it. SetLayout drops
 * the kept index, so the next lookup chooses again.
 */
#include "monetization/OfferItem.h"

void OfferItem::SetLayout(std::string value) {
    layout = std::move(value);
    currentUIData.reset();
}

// A kept index counts only while it lies inside ui_data: index 2 is dropped once the list has two
// entries. A list changed in other ways keeps the index until SetLayout.
std::optional<std::size_t> OfferItem::CurrentIndex() const {
    if (currentUIData && *currentUIData < Data.ui_data.size()) return currentUIData;
    if (Data.ui_data.empty()) return std::nullopt;
    // Zero is the fallback: with keys A, B, C the layout B gives 1, an unknown layout gives 0. Of
    // duplicate keys the first wins.
    std::size_t index = 0;
    for (std::size_t i = 0; i < Data.ui_data.size(); ++i) {
        if (Data.ui_data[i].first == layout) {
            index = i;
            break;
        }
    }
    currentUIData = index;
    return index;
}

// The pointer leads into Data.ui_data, so don't hold it across a change to that list.
const OfferUIData* OfferItem::CurrentUIData() const {
    auto index = CurrentIndex();
    return index ? &Data.ui_data[*index].second : nullptr;
}

std::string OfferItem::CurrentUIKey() const {
    auto index = CurrentIndex();
    return index ? Data.ui_data[*index].first : std::string();
}

bool OfferItem::Equals(const OfferItem& other) const {
    if (this == &other) return true;
    if (Products.size() != other.Products.size()) return false;
    for (std::size_t i = 0; i < Products.size(); ++i)
        if (Products[i].Price != other.Products[i].Price) return false;
    const OfferUIData* mine = CurrentUIData();
    const OfferUIData* theirs = other.CurrentUIData();
    const PrefabData* a = mine && mine->prefabData ? &*mine->prefabData : nullptr;
    const PrefabData* b = theirs && theirs->prefabData ? &*theirs->prefabData : nullptr;
    // Two offers without a template match; one with and one without do not.
    if (!a || !b) return !a && !b;
    return a->prefabName == b->prefabName && a->assetBundleUrl == b->assetBundleUrl && a->crc == b->crc;
}

void to_json(Json& json, const OfferItem& item) {
    json = Json::object();
    JsonIO::WriteMember(json, "AdData", item.AdData());
    JsonIO::WriteMember(json, "Category", item.Category);
    JsonIO::WriteMember(json, "CategoryType", item.CategoryType);
    JsonIO::WriteMember(json, "ConfirmPopup", item.ConfirmPopup());
    JsonIO::WriteMember(json, "Data", item.Data);
    JsonIO::WriteMember(json, "HasConfirmPopup", item.HasConfirmPopup());
    JsonIO::WriteMember(json, "HasPurchaseSuccessfulPopup", item.HasPurchaseSuccessfulPopup());
    JsonIO::WriteMember(json, "Id", item.Id);
    JsonIO::WriteMember(json, "Products", item.Products);
    JsonIO::WriteMember(json, "Sequence", item.Sequence);
    if (const OfferUIData* screen = item.CurrentUIData()) JsonIO::WriteMember(json, "CurrentUIData", *screen);
    JsonIO::WriteMember(json, "ProductExpirationTime", item.ProductExpirationTime);
    JsonIO::WriteMember(json, "Layout", item.Layout());
}

void from_json(const Json& json, OfferItem& item) {
    if (!JsonIO::BeginRecord(json, "OfferItem")) return;
    JsonIO::ReadMember(json, "Category", item.Category);
    JsonIO::ReadMember(json, "CategoryType", item.CategoryType);
    JsonIO::ReadMember(json, "Data", item.Data);
    JsonIO::ReadMember(json, "Id", item.Id);
    JsonIO::ReadMember(json, "Products", item.Products);
    JsonIO::ReadMember(json, "Sequence", item.Sequence);
    JsonIO::ReadMember(json, "ProductExpirationTime", item.ProductExpirationTime);
    // Goes through SetLayout even for an unchanged layout, because an index kept from the earlier
    // Data must not survive.
    std::string layout = item.Layout();
    JsonIO::ReadMember(json, "Layout", layout);
    item.SetLayout(std::move(layout));
}
