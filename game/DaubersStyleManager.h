#pragma once

#include <memory>
#include <optional>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "game/DaubStyle.h"
#include "player/PersonalData.h"

namespace engine {
class Fields;
class UIAtlas;
}  // namespace engine
class GameControllerBase;

// Makes the round's cards wear the player's chosen dauber: at every round start, and at once when the
// choice changes during a round. The look the cards had at the scene's first round start is kept as
// the default and comes back when the player picks the built-in dauber again.
class DaubersStyleManager : public engine::Component {
public:
    // The atlas of every purchasable daub mark: "daub-<number>-<colour>", and the colour number alone
    // for its free-centre mark.
    std::shared_ptr<const engine::UIAtlas> customDaubersAtlas;

    void Initialize(GameControllerBase& gameController, PersonalData& data);
    void ControllerRoundStarted();
    void PersonalData_Changed();
    void ApplyStyle(const Dauber& dauber, const DaubStyle& defaultStyle);
    DaubStyle GetStyle(const Dauber& dauber, const DaubStyle& defaultStyle) const;

    const std::optional<DaubStyle>& DefaultStyle() const { return defaultStyle; }
    const Dauber& CurrentDauber() const { return currentDauber; }

    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    std::optional<DaubStyle> defaultStyle;
    engine::Ref<GameControllerBase> controller;
    // The player's record; reached only while the subscription says it is still there.
    PersonalData* personalData = nullptr;
    Dauber currentDauber;
    engine::Subscription personalDataChanged;
    engine::Subscription roundStarted;
};
