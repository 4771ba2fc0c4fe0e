#include "game/GameComponents.h"

#include "engine/template/ComponentRegistry.h"
#include "game/AutoDaubersManager.h"
#include "game/DaubersStyleManager.h"

void RegisterGameComponents() {
    using R = engine::ComponentRegistry;
    R::Register<DaubersStyleManager>("DaubersStyleManager");
    R::Register<AutoDaubersManager>("AutoDaubersManager");
}
