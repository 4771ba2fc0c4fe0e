#include "round_ui/CardsLayoutController.h"

#include "engine/template/Fields.h"

void CardsLayoutController::SetPowerUpsFlyObjectParent(engine::GameObject* parent) {
    powerUpsFlyObjectParent = parent;
}

void CardsLayoutController::RepositionGrids() {
    for (auto& ref : cardsGrids)
        if (auto* object = ref.Get())
            if (auto* grid = object->GetComponent<engine::UIGrid>()) grid->Reposition();
}

void CardsLayoutController::Reflect(engine::Fields& f) {
    f.Value("cardsCount", cardsCount);
    f.Refs("cardsGrids", cardsGrids);
}
