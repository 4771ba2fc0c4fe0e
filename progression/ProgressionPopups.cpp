/*
 * Fills the texts of three popups: the controllers turn a number into a message and hand it, with
 * the character, to their CharacterMessagePopupView, while the gift view writes one reward text on
 * all its labels. A missing view or label is skipped, so that text is simply not shown.
 */
#include "progression/ProgressionPopups.h"

#include "core/FormatUtility.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "ui/MessagePopupViews.h"

std::string WelcomeBonusHintsPopupController::MinutesText(std::int32_t daubHintsSeconds) {
    // Integer division drops the remainder, so 59 seconds gives "0 minutes".
    return engine::Format("{0} minutes", daubHintsSeconds / 60);
}

void WelcomeBonusHintsPopupController::Setup(std::int32_t daubHintsSeconds, const engine::TemplatePtr& character) {
    if (::CharacterMessagePopupView* view = CharacterMessagePopupView())
        view->Setup(MinutesText(daubHintsSeconds), std::nullopt, std::nullopt, character);
}

void WelcomeBonusPopupController::Setup(std::int32_t coins, const engine::TemplatePtr& character) {
    if (::CharacterMessagePopupView* view = CharacterMessagePopupView())
        view->Setup(FormatUtility::FormatWithThousandsSeparator(coins), std::nullopt, std::nullopt, character);
}

void DailyGiftView::Initialize(const std::string& reward) {
    for (auto& label : rewardLabels)
        if (engine::UILabel* l = label.Get()) l->SetText(reward);
}

void DailyGiftView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Refs("rewardLabels", rewardLabels);
}
