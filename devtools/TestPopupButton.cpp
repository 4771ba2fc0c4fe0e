/*
 * Fills one entry in a list of test popups and turns a press on it into a Clicked event carrying
 * the popup's type, name and chosen variant. Initialize stores what the entry stands for and hooks
 * the button. OnClick checks the typed number against the stored count, so Initialize has to run
 * first. The Reflect methods tie the scene references to their field names.
 */
#include "devtools/TestPopupButton.h"

#include "engine/Debug.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"

void TestPopupButton::Initialize(std::type_index type, std::string name, std::int32_t index, std::int32_t count) {
    popupType = type;
    popupName = std::move(name);
    if (engine::UIButton* b = button.Get()) {
        engine::Ref<TestPopupButton> self(this);
        engine::EventDelegate::Add(b->onClick, [self] {
            if (TestPopupButton* entry = self.Get()) entry->OnClick();
        });
    }
    if (engine::UILabel* l = indexLabel.Get()) l->SetText(std::to_string(index));
    // Set even when the field is hidden below: a single-variant entry still reads 0 on a press,
    // which passes the range check for a count of 1.
    if (engine::UIInput* input = choiseInput.Get()) input->SetValue("0");
    choiseCount = count;
    if (count < 2) {
        if (engine::UIInput* input = choiseInput.Get()) input->gameObject().SetActive(false);
        if (engine::UILabel* l = label.Get()) l->SetText(popupName);
    } else if (engine::UILabel* l = label.Get()) {
        l->SetText(engine::Format("{0} ({1})", popupName, count));
    }
    gameObject().SetName(popupName);
}

void TestPopupButton::OnClick() {
    engine::UIInput* input = choiseInput.Get();
    auto choise = engine::TryParseInt32(input ? input->value() : std::string());
    if (!choise) {
        engine::Debug::LogError("Invalid choise value");
        return;
    }
    // The upper bound is exclusive: with 3 variants, 0 to 2 pass and 3 is refused. A count of 0
    // refuses every number.
    if (*choise < 0 || *choise >= choiseCount) {
        engine::Debug::LogError(engine::Format("choise must be in [0, {0}) bounds", choiseCount));
        return;
    }
    Clicked.Invoke(*this, TestPopupButtonArgs{popupType, popupName, *choise});
}

void TestPopupButton::Reflect(engine::Fields& f) {
    f.Ref("choiseInput", choiseInput);
    f.Ref("button", button);
    f.Ref("label", label);
    f.Ref("indexLabel", indexLabel);
}

void PopupsTestController::Reflect(engine::Fields& f) {
    f.Asset("entryTemplate", entryTemplate);
    f.Ref("buttonsGrid", buttonsGrid);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("scrollBar", scrollBar);
    f.Ref("closeButton", closeButton);
    f.Ref("exoticButton", exoticButton);
    f.Value("printAllNeededTypes", printAllNeededTypes);
}
