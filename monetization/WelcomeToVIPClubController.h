#pragma once

#include <cstdint>

#include "ui/PopupController.h"

namespace engine {
class UIButton;
class UILabel;
}  // namespace engine

// Greets a player who joins the VIP club; the bonus template also shows the power-ups of the gift.
class WelcomeToVIPClubController : public AnimatedPopupController {
public:
    // Writes the gift's count into the power-ups label when there is one.
    void Setup(std::int32_t powerups);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> closeButton;
    engine::Ref<engine::UIButton> oKButton;
    engine::Ref<engine::UILabel> powerUpsLabel;

protected:
    // Both buttons hide the popup with its animation.
    void Start() override;
};
