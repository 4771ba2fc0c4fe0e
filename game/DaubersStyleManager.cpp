/*
 * Applies the player's dauber to the cards of the running game. Initialize subscribes to the round
 * start and to changes of the player's data, and both handlers end in ApplyStyle, which resolves
 * the sprites, passes them to the controller and records the dauber. That record lets a data
 * change that left the dauber alone be ignored.
 */
#include "game/DaubersStyleManager.h"

#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UISprite.h"
#include "game/GameControllerBase.h"

void DaubersStyleManager::Initialize(GameControllerBase& gameController, PersonalData& data) {
    controller = &gameController;
    personalData = &data;
    personalDataChanged = data.Changed.Add([this] { PersonalData_Changed(); });
    roundStarted = gameController.RoundStarted.Add([this] { ControllerRoundStarted(); });
}

void DaubersStyleManager::ControllerRoundStarted() {
    GameControllerBase* game = controller.Get();
    if (!game) return;
    // Captured once, before a custom style is applied below; taken on a later round it could pick
    // up a custom look as the default.
    if (!defaultStyle) defaultStyle = game->GetDaubStyle();
    if (!personalDataChanged || !personalData) return;
    const Dauber dauber = personalData->Dauber();
    if (dauber.Number != Dauber::DEFAULT_STYLE_NUMBER) ApplyStyle(dauber, *defaultStyle);
}

void DaubersStyleManager::PersonalData_Changed() {
    GameControllerBase* game = controller.Get();
    if (!game || !game->InPlay || !personalData) return;
    const Dauber dauber = personalData->Dauber();
    if (dauber == currentDauber) return;
    ApplyStyle(dauber, defaultStyle ? *defaultStyle : DaubStyle{});
}

void DaubersStyleManager::ApplyStyle(const Dauber& dauber, const DaubStyle& style) {
    if (GameControllerBase* game = controller.Get()) game->ApplyDaubStyle(GetStyle(dauber, style));
    currentDauber = dauber;
}

DaubStyle DaubersStyleManager::GetStyle(const Dauber& dauber, const DaubStyle& style) const {
    if (dauber.Number == Dauber::DEFAULT_STYLE_NUMBER) return style;
    DaubStyle custom;
    custom.atlas = customDaubersAtlas;
    // Number 3 with colour 2 gives "daub-3-2", and "2" for the centre.
    custom.daubSpriteName = engine::Format("daub-{0}-{1}", dauber.Number, dauber.Color);
    custom.centerSpriteName = std::to_string(dauber.Color);
    return custom;
}

void DaubersStyleManager::OnDestroy() {
    // Both handlers capture a raw this, so they are unsubscribed when the component goes.
    personalDataChanged.Reset();
    roundStarted.Reset();
    personalData = nullptr;
}

void DaubersStyleManager::Reflect(engine::Fields& f) {
    f.Asset("customDaubersAtlas", customDaubersAtlas);
}
