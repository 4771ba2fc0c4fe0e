#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/OfferData.h"

// One offer of a location's queue: the offer data with where it came from (group, category and
// sequence) and, for offers that sell, the products and the smart-offer layout it is offered in.
class OfferItem {
public:
    // The name of the offer group it came from, and the group's category.
    std::string Category;
    OfferCategory CategoryType = OfferCategory::monetization;
    OfferData Data;
    std::string Id;
    std::vector<OfferProduct> Products;
    // The ids of the sequence it came from, joined by " + ".
    std::string Sequence;
    // Unix seconds; -1 for none.
    std::int64_t ProductExpirationTime = -1;

    const std::optional<::AdData>& AdData() const { return Data.ad_data; }
    const std::optional<OfferUIData>& ConfirmPopup() const { return Data.confirm_popup; }
    bool HasConfirmPopup() const { return Data.confirm_popup.has_value(); }
    bool HasPurchaseSuccessfulPopup() const { return Data.purchase_successful_popup; }

    // The smart-offer layout; setting it forgets the screen chosen so far.
    const std::string& Layout() const { return layout; }
    void SetLayout(std::string value);

    // The screen whose layout key equals Layout when one does, else the first; none without screens.
    const OfferUIData* CurrentUIData() const;
    // The layout key of that screen (empty without screens).
    std::string CurrentUIKey() const;

    // The same products in the same order and the same current screen template.
    bool Equals(const OfferItem& other) const;

private:
    std::optional<std::size_t> CurrentIndex() const;

    std::string layout;
    mutable std::optional<std::size_t> currentUIData;
};

// The stored form of the time-limited offer: every member is written, only the offer's own values
// are read back (the rest follow from them).
void to_json(Json& json, const OfferItem& item);
void from_json(const Json& json, OfferItem& item);
