/*
 * Puts a reward amount on a popup. The controller passes the amount and the extra-time flag to its
 * view through a virtual Setup, so the view's class picks the presentation: a text label with one
 * of two icons, or a reward table.
 */
#include "monetization/ThankYouForWatchingAdPopup.h"

#include "core/FormatUtility.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "ui/RewardView.h"

void ThankYouForWatchingAdPopupView::Setup(std::int32_t items, bool showExtraTime) {
    if (engine::GameObject* count = bingosCount.Get())
        if (auto* label = count->GetComponent<engine::UILabel>())
            label->SetText(FormatUtility::FormatWithThousandsSeparator(items));
    // The two icons get opposite states, so exactly one shows when both are set.
    if (engine::GameObject* icon = extraTimeIcon.Get()) icon->SetActive(showExtraTime);
    if (engine::GameObject* icon = bingosIcon.Get()) icon->SetActive(!showExtraTime);
}

void ThankYouForWatchingAdPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("bingosCount", bingosCount);
    f.Ref("bingosIcon", bingosIcon);
    f.Ref("extraTimeIcon", extraTimeIcon);
}

// Doesn't call the base Setup, so the base's label and icons stay as they are.
void ThankYouForWatchingAdPopupVerdaneView::Setup(std::int32_t items, bool showExtraTime) {
    engine::GameObject* count = bingosCount.Get();
    RewardView* view = count ? count->GetComponent<RewardView>() : nullptr;
    if (!view) return;
    RewardItems reward;
    if (showExtraTime)
        reward.ExtraTime = items;
    else
        reward.Bingos = items;
    view->Initialize(reward);
}

void ThankYouForWatchingAdPopupController::Setup(std::int32_t items, bool showExtraTime) {
    // Does nothing when the view is of another type.
    if (auto* view = dynamic_cast<ThankYouForWatchingAdPopupView*>(PopupView())) view->Setup(items, showExtraTime);
}
