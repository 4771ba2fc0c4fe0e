#pragma once

#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "monetization/OfferItem.h"
#include "monetization/OffersManager.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UIButton;
class UIGrid;
class UILabel;
}  // namespace engine

// One configured offer of the test-offers popup: pressed, it is shown at once.
class TestOfferButton : public engine::Component {
public:
    void Initialize(OfferItem offerItem, std::int32_t index);
    // The id, then a blank and the first six characters of the layout and "..." when it has one.
    static std::string LabelText(const OfferItem& offer);
    const OfferItem& Offer() const { return offer; }
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> label, indexLabel;
    engine::Ref<OffersManager> offersManager;

private:
    OfferItem offer;
};

// Every configured offer as a button.
class TestOffersPopupView : public PopupView {
public:
    void Setup(OffersManager* offersManager, bool avoidDuplicates);
    // The offers to list, in order. Avoiding duplicates, offers whose screens share a fingerprint
    // (template, bundle, checksum, product ids) and are equal are listed once; one whose id starts
    // with "l_" takes the place of the equal one listed before it.
    static std::vector<OfferItem> SelectOffers(std::vector<OfferItem> offers, bool avoidDuplicates);
    // The fingerprint of an offer's current screen; none without a template.
    static std::optional<std::uint32_t> Fingerprint(const OfferItem& offer);
    const std::vector<TestOfferButton*>& Buttons() const { return buttons; }
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIGrid> itemsGrid;
    engine::TemplatePtr itemPrefab;  // a TestOfferButton

private:
    std::vector<TestOfferButton*> buttons;
};
