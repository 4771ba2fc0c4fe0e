/*
 * Resets a scroll view to its start and tells whether its content overflows the view; both work
 * through the view's panel and accept a null view.
 */
#include "ui/PoolableScrollView.h"

#include <cmath>

#include "engine/ui/UIPanel.h"

void ScrollViewUtilities::ResetScrollView(engine::UIScrollView* scrollView) {
    if (!scrollView) return;
    engine::UIPanel* panel = scrollView->panel();
    if (panel) {
        panel->gameObject().SetLocalPosition({0, 0, 0});
        panel->SetClipOffset({0, 0});
    }
    scrollView->DisableSpring();
    scrollView->ResetPosition();
}

// A clip height of 601.4 rounds to 601 and drops to 600; a soft edge of 10 leaves 580, so content
// 590 tall counts as bigger.
bool ScrollViewUtilities::IsContentSizeBiggerViewSize(engine::UIScrollView* scrollView, bool invalidateBounds) {
    if (!scrollView) return false;
    if (invalidateBounds) scrollView->InvalidateBounds();
    engine::UIPanel* panel = scrollView->panel();
    if (!panel) return false;
    // nearbyint rounds halves to even in the default rounding mode.
    auto viewHeight = static_cast<long long>(std::nearbyint(static_cast<double>(panel->finalClipRegion().w)));
    if (viewHeight % 2 != 0) viewHeight -= 1;
    double height = static_cast<double>(viewHeight);
    if (panel->clipping() == engine::UIPanel::Clipping::SoftClip) height -= 2.0 * panel->clipSoftness().y;
    return static_cast<double>(scrollView->bounds().size().y) > height;
}
