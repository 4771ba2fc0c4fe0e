#pragma once

#include <string>

#include "engine/ui/EventDelegate.h"
#include "engine/ui/Input.h"

namespace engine {

class Fields;
class UILabel;

// A text field: while selected (tapped) it takes typed text, Backspace and Return.
class UIInput : public Component, public IUIEventHandler {
public:
    enum class Validation { None, Integer, Float, Alphanumeric, Username, Name };
    enum class InputType { Standard, AutoCorrect, Password };

    Ref<UILabel> label;
    std::string defaultText;
    int characterLimit = 0;  // 0: none
    Validation validation = Validation::None;
    InputType inputType = InputType::Standard;
    EventDelegate::List onChange;
    EventDelegate::List onSubmit;

    static UIInput* current();
    // The input that has focus, or null.
    static UIInput* selection();

    const std::string& value() const { return value_; }
    void SetValue(std::string v);
    bool isSelected() const;
    void SetIsSelected(bool selected);
    // Applies the limit and the validation to a text as typing would.
    std::string Validate(std::string_view text) const;

    void OnSelect(bool selected) override;
    void Reflect(Fields& f);

protected:
    void Start() override;
    void Update() override;

private:
    void UpdateLabel();
    void Changed();
    std::string value_;
};

}  // namespace engine
