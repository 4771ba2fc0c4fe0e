/*
 * Renumbers the draw depths of an object tree. Panels, particle renderers and, on request,
 * canvases are wrapped in containers with a common GetDepth and SetDepth, so one list can be
 * sorted by current depth and dealt new values in steps of weight. The returned depth can be
 * passed in as the start of the next tree, which stacks trees without overlap when weight is
 * positive.
 */
#include "ui/DepthUtility.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UIPanel.h"

namespace {
// 32-bit arithmetic that wraps as the game's integers do.
int Wrap(std::int64_t v) {
    // Keeps the low 32 bits: 2147483648 comes out as -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
}  // namespace

int DepthUtility::PanelDepthContainer::GetDepth() const {
    if (!panel_) return 0;
    // Affects the sort only, not the panel itself: depth 5 counts as -995 and so goes before a
    // canvas at 0. SetDepthToPanel turns the sorting order on, so the shift no longer applies in a
    // later pass.
    if (fix_ && !panel_->useSortingOrder()) return Wrap(static_cast<std::int64_t>(panel_->depth()) - 1000);
    return panel_->depth();
}

int DepthUtility::PanelDepthContainer::SetDepthToPanel(engine::UIPanel* panel, int value) {
    if (value == 0) value = 1;
    if (!panel) return value;
    panel->SetRenderQueue(engine::UIPanel::RenderQueue::Automatic);
    panel->SetUseSortingOrder(true);
    panel->SetDepth(value);
    panel->SetSortingOrder(value);
    return value;
}

int DepthUtility::ParticlesDepthContainer::GetDepth() const {
    return renderer_ ? renderer_->sortingOrder : 0;
}
void DepthUtility::ParticlesDepthContainer::SetDepth(int value) {
    if (renderer_) renderer_->sortingOrder = value;
}

int DepthUtility::CanvasDepthContainer::GetDepth() const {
    return canvas_ ? canvas_->sortingOrder : 0;
}
void DepthUtility::CanvasDepthContainer::SetDepth(int value) {
    if (canvas_) canvas_->sortingOrder = value;
}

int DepthUtility::SetDepth(engine::GameObject* tree, int depth, int weight, bool processCanvases,
                           bool fixPanelsWithDefaultLayer) {
    // Returning the start depth unchanged lets a caller chain trees past a null one.
    if (!tree) return depth;
    std::vector<std::unique_ptr<IDepthContainer>> containers;
    for (engine::UIPanel* p : tree->GetComponentsInChildren<engine::UIPanel>(true))
        containers.push_back(std::make_unique<PanelDepthContainer>(p, fixPanelsWithDefaultLayer));
    for (auto* r : tree->GetComponentsInChildren<engine::ParticleSystemRenderer>(true))
        containers.push_back(std::make_unique<ParticlesDepthContainer>(r));
    if (processCanvases)
        for (auto* c : tree->GetComponentsInChildren<engine::Canvas>(true))
            containers.push_back(std::make_unique<CanvasDepthContainer>(c));
    // Stable, so containers of equal depth keep the order they were collected in: panels, then
    // particles, then canvases.
    std::stable_sort(containers.begin(), containers.end(),
                     [](const auto& a, const auto& b) { return a->GetDepth() < b->GetDepth(); });
    // Counts the slots moved off 0 and shifts what follows, so the spacing holds. With depth -10,
    // weight 10 and three containers, the values are -10, 1 (instead of 0) and 11, and the return
    // value is 21.
    std::int64_t bumps = 0;
    for (std::size_t i = 0; i < containers.size(); ++i) {
        int v = Wrap(static_cast<std::int64_t>(depth) +
                     static_cast<std::int64_t>(weight) * static_cast<std::int64_t>(i) + bumps);
        if (v == 0) {
            containers[i]->SetDepth(1);
            ++bumps;
        } else {
            containers[i]->SetDepth(v);
        }
    }
    return Wrap(static_cast<std::int64_t>(depth) + bumps +
                static_cast<std::int64_t>(weight) * static_cast<std::int64_t>(containers.size()));
}

int DepthUtility::SetDepth(engine::UIPanel* panel, int value) {
    return PanelDepthContainer::SetDepthToPanel(panel, value);
}
