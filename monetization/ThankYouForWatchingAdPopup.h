#pragma once

#include <cstdint>

#include "ui/PopupController.h"
#include "ui/PopupView.h"

class RewardView;

// What a rewarded ad of a need-more popup brought: the amount, with the extra-time icon or the bingo
// chips one.
class ThankYouForWatchingAdPopupView : public PopupView {
public:
    virtual void Setup(std::int32_t items, bool showExtraTime);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> bingosCount;
    engine::Ref<engine::GameObject> bingosIcon;
    engine::Ref<engine::GameObject> extraTimeIcon;
};

// The second skin's view: the amount in a reward table on the bingosCount object.
class ThankYouForWatchingAdPopupVerdaneView : public ThankYouForWatchingAdPopupView {
public:
    void Setup(std::int32_t items, bool showExtraTime) override;
};

class ThankYouForWatchingAdPopupController : public AnimatedPopupController {
public:
    void Setup(std::int32_t items, bool showExtraTime);
};
