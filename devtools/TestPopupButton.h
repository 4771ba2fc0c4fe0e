#pragma once

#include <cstdint>
#include <string>
#include <typeindex>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"

namespace engine {
class Fields;
class UIButton;
class UIInput;
class UILabel;
class UIScrollBar;
}  // namespace engine


struct TestPopupButtonArgs {
    std::type_index PopupType = typeid(void);
    std::string PopupName;
    std::int32_t Choise = 0;
};

// One entry of the popups test scene: names a popup and, for one with several variants, a number
// field to pick the variant.
class TestPopupButton : public engine::Component {
public:
    engine::Event<TestPopupButton&, const TestPopupButtonArgs&> Clicked;

    void Initialize(std::type_index popupType, std::string popupName, std::int32_t index, std::int32_t choiseCount);
    const std::string& PopupName() const { return popupName; }
    // The press: a variant that does not read or lies outside [0, count) is logged and raises nothing.
    void OnClick();

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIInput> choiseInput;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> label;
    engine::Ref<engine::UILabel> indexLabel;

private:
    std::type_index popupType = typeid(void);
    std::string popupName;
    std::int32_t choiseCount = 0;
};

// The popups test scene's component: its references only.
class PopupsTestController : public engine::Component {
public:
    void Reflect(engine::Fields& f);

    engine::TemplatePtr entryTemplate;  // a TestPopupButton entry
    engine::Ref<engine::GameObject> buttonsGrid;
    engine::Ref<engine::GameObject> imageLoadersQueue;
    engine::Ref<engine::GameObject> scrollBar;
    engine::Ref<engine::UIButton> closeButton;
    engine::Ref<engine::UIButton> exoticButton;
    bool printAllNeededTypes = false;
};
