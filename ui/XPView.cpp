/*
 * Shows a level and its progress through two references bound by name in Reflect; if one is empty,
 * the other is still updated.
 */
#include "ui/XPView.h"

#include <string>

#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"

void XPView::Initialize(std::int32_t level, float progress) {
    if (engine::UILabel* label = levelLabel.Get()) label->SetText(std::to_string(level));
    if (engine::UIProgressBar* bar = xpProgressBar.Get()) {
        // Runs before Set on each call.
        bar->Initialize();
        bar->Set(progress, true);
    }
}

void XPView::Reflect(engine::Fields& f) {
    f.Ref("xpProgressBar", xpProgressBar);
    f.Ref("levelLabel", levelLabel);
}
