#pragma once

#include <optional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"

namespace engine {
class Fields;
class UIButton;
class UICenterOnChild;
class UIGrid;
class UIProgressBar;
class UIScrollView;
class UIToggle;
}  // namespace engine

// Turns a row of pages that snaps through a centring component into a paged control: arrows step a
// page (and hide at either end), a row of page toggles shows the centred page and jumps to a page,
// the scroll bar follows the scrolling, and one page alone cannot be scrolled. The arrows and toggles
// follow the centred page also in a row without a scroll bar.
class ScrollButtons : public engine::Component {
public:
    // ----- template values -----
    engine::Ref<engine::UIButton> leftButton;
    engine::Ref<engine::UIButton> rightButton;
    engine::Ref<engine::UIProgressBar> scrollBar;
    engine::TemplatePtr toggleTemplate;
    engine::Ref<engine::UIGrid> togglesParent;
    // Shown and hidden for the arrows; the buttons' own objects when left empty.
    engine::Ref<engine::GameObject> leftButtonObject;
    engine::Ref<engine::GameObject> rightButtonObject;
    engine::Ref<engine::UICenterOnChild> centerOnChild;
    engine::Ref<engine::UIScrollView> scrollView;  // optional

    // The owner may call it once it has built the pages (before the first frame); otherwise the start
    // does with the template's centring component.
    void Initialize(engine::UICenterOnChild* center);
    void InitializeToggles(int partsAmount);
    // The centred page's position among the pages; 0 while none is centred, -1 for a child that is no
    // page.
    int CurrentScrollIndex() const;
    // Centres a page (clamped to the pages).
    void CenterOn(int pageIndex);
    // Centres a page at the end of this frame.
    void CenterImmediately(int index);
    // Switches on the current page's toggle.
    void ResetToggle();
    // Puts an empty widget of depth 1000 on each arrow, so they draw above the pages.
    void FixButtons();

    const std::vector<engine::Ref<engine::UIToggle>>& Items() const { return items; }
    int PagesCount() const { return static_cast<int>(children.size()); }
    bool LeftButtonState() const { return leftButtonState; }
    bool RightButtonState() const { return rightButtonState; }
    const std::optional<bool>& ScrollState() const { return scrollState; }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnLeftClicked();
    void OnRightClicked();
    void OnScrollBarChanged();
    void OnToggleChanged();
    void SetButtonsState(int index);
    engine::Routine CenterAtEndOfFrame(int index);

    std::vector<engine::Ref<engine::UIToggle>> items;
    bool ignoreScrollChanges = false;
    bool ignoreToggleChanges = false;
    std::vector<engine::Ref<engine::GameObject>> children;
    bool leftButtonState = true;
    bool rightButtonState = true;
    bool initialized = false;
    std::optional<bool> scrollState;
    engine::Ref<engine::UIProgressBar> listenedBar;
    // The page the arrows were last set for.
    bool followed = false;
    int followedIndex = 0;
};
