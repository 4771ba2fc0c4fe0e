/*
 * Lists the debug offers as numbered buttons and shows an offer when its button is pressed. The
 * view's Setup takes the offers from the manager, has SelectOffers drop duplicates on request, and
 * makes a button for each one left. The fingerprint only narrows the search for duplicates; Equals
 * decides.
 */
#include "devtools/TestOffersPopup.h"

#include <map>

#include "core/RoutineUtility.h"
#include "devtools/HashHelper.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"

// ----- one offer -----

std::string TestOfferButton::LabelText(const OfferItem& offer) {
    const std::string& layout = offer.Layout();
    if (layout.empty()) return offer.Id;
    // An id "l_7" with the layout "SpringSale" gives "l_7 Spring...". A layout shorter than six
    // characters is taken whole and still gets the dots.
    return offer.Id + " " + layout.substr(0, 6) + "...";
}

void TestOfferButton::Initialize(OfferItem offerItem, std::int32_t index) {
    // offerItem is moved from here, so everything below reads the member.
    offer = std::move(offerItem);
    if (engine::UILabel* l = label.Get()) l->SetText(LabelText(offer));
    if (engine::UILabel* l = indexLabel.Get()) l->SetText(std::to_string(index));
    engine::Ref<TestOfferButton> self(this);
    if (engine::UIButton* b = button.Get())
        EngineObjectUtility::SetClickHandler(b, [self] {
            TestOfferButton* entry = self.Get();
            if (!entry) return;
            // The manager is chosen at the click: the one set by the list, or the global instance
            // when that is unset or gone.
            OffersManager* manager = entry->offersManager ? entry->offersManager.Get() : OffersManager::Instance();
            if (manager) manager->ShowTestOffer(entry->offer);
        });
}

void TestOfferButton::Reflect(engine::Fields& f) {
    f.Ref("button", button);
    f.Ref("label", label);
    f.Ref("indexLabel", indexLabel);
}

// ----- the list -----

std::optional<std::uint32_t> TestOffersPopupView::Fingerprint(const OfferItem& offer) {
    const OfferUIData* screen = offer.CurrentUIData();
    if (!screen || !screen->prefabData) return std::nullopt;
    const PrefabData& prefab = *screen->prefabData;
    Json prices = Json::array();
    // The prices are hashed in the order of the products, so the same products in another order
    // give another fingerprint.
    for (const OfferProduct& product : offer.Products) prices.push_back(product.Price);
    return HashHelper::CalculateHash(std::vector<Json>{prefab.prefabName, prefab.assetBundleUrl, prefab.crc, prices});
}

std::vector<OfferItem> TestOffersPopupView::SelectOffers(std::vector<OfferItem> offers, bool avoidDuplicates) {
    if (!avoidDuplicates) return offers;
    std::vector<OfferItem> listed;
    // Per fingerprint, the listed positions of its group's offers.
    std::map<std::uint32_t, std::vector<std::size_t>> groups;
    for (OfferItem& offer : offers) {
        auto fingerprint = Fingerprint(offer);
        // Without a fingerprint there is nothing to group by, so the offer is listed unchecked.
        if (!fingerprint) {
            listed.push_back(std::move(offer));
            continue;
        }
        auto& group = groups[*fingerprint];
        std::optional<std::size_t> equal;
        // Different offers can share a hash, so each one in the group is compared in full.
        for (std::size_t position : group)
            if (listed[position].Equals(offer)) {
                equal = position;
                break;
            }
        if (!equal) {
            // The size before the push is the position the offer is about to take.
            group.push_back(listed.size());
            listed.push_back(std::move(offer));
        } else if (offer.Id.starts_with("l_")) {
            // Replacing in place keeps the order and the positions stored in the groups valid. For
            // equal offers "a" and "l_a" followed by a different "b", the list is "l_a", "b".
            listed[*equal] = std::move(offer);
        }
    }
    return listed;
}

void TestOffersPopupView::Setup(OffersManager* offersManager, bool avoidDuplicates) {
    if (!offersManager) return;
    std::vector<OfferItem> offers = SelectOffers(offersManager->GetDebugOffers(), avoidDuplicates);
    engine::UIGrid* grid = itemsGrid.Get();
    std::int32_t number = 1;
    for (OfferItem& offer : offers) {
        auto* entry = engine::InstantiateAs<TestOfferButton>(itemPrefab, grid ? &grid->gameObject() : &gameObject());
        // All buttons come from the same template, so the first failure ends the list.
        if (!entry) break;
        entry->offersManager = offersManager;
        // Numbers start at 1 and count the offers left after the selection.
        entry->Initialize(std::move(offer), number++);
        buttons.push_back(entry);
    }
    if (grid) grid->Reposition();
}

void TestOffersPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("itemsGrid", itemsGrid);
    f.Asset("itemPrefab", itemPrefab);
}
