#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "engine/ui/UIGrid.h"

namespace engine {
class Fields;
}

// The card layout of the round screen: it makes the card views and places the round's cards in its
// grids.
class CardsLayoutController : public engine::Component {
public:
    // How many card views the layout makes.
    int cardsCount = 4;
    std::vector<engine::Ref<engine::GameObject>> cardsGrids;

    // The card views, made from the template (or bare in code without one), spread over the grids.
    template <class T>
    std::vector<T*> CreateBingoCards(const engine::TemplatePtr& cardTemplate);

    std::uint8_t SelectedAmountOfCards() const { return selectedAmountOfCards; }
    void SetSelectedAmountOfCards(std::uint8_t value) { selectedAmountOfCards = value; }
    engine::GameObject* PowerUpsFlyObjectParent() const { return powerUpsFlyObjectParent.Get(); }
    void SetPowerUpsFlyObjectParent(engine::GameObject* parent);
    void RepositionGrids();

    void Reflect(engine::Fields& f);

private:
    std::uint8_t selectedAmountOfCards = 0;
    engine::Ref<engine::GameObject> powerUpsFlyObjectParent;
};

template <class T>
std::vector<T*> CardsLayoutController::CreateBingoCards(const engine::TemplatePtr& cardTemplate) {
    std::vector<T*> cards;
    for (int i = 0; i < cardsCount; ++i) {
        engine::GameObject* parent = &gameObject();
        if (!cardsGrids.empty())
            if (auto* grid = cardsGrids[static_cast<std::size_t>(i) % cardsGrids.size()].Get()) parent = grid;
        engine::GameObject* object = cardTemplate ? engine::Instantiate(cardTemplate, parent) : nullptr;
        if (!object) object = engine::GameObject::Create("Card", parent);
        object->SetName("Card" + std::to_string(i));
        T* card = object->GetComponent<T>();
        if (!card) card = object->AddComponent<T>();
        cards.push_back(card);
    }
    return cards;
}
