#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "ui/EventArgs.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class UILabel;
class UIScrollBar;
class UIScrollView;
class UISprite;
class UIToggle;
}  // namespace engine

struct Country {
    std::string Code;
    std::string Name;

    // The list of the text resource "CountryCodes", in its order.
    static std::vector<Country> ReadCountries();
    // One country per line: two characters of code, a separator, the name up to the line's last
    // character. Lines of fewer than four characters or with a code that is not two letters or
    // digits are logged and left out.
    static std::vector<Country> Parse(std::string_view text);

    friend bool operator==(const Country&, const Country&) = default;
};

// One row of the list: flag, name and a toggle of the list's group.
class CountryToogleItem : public engine::Component {
public:
    engine::Event<CountryToogleItem&, const EventArgs&> Selected;

    void Setup(const ::Country& country);
    void Select();
    const ::Country& Country() const { return country; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UISprite> countryFlag;
    engine::Ref<engine::UILabel> countryName;
    engine::Ref<engine::UIToggle> toogle;

protected:
    void Start() override;

private:
    ::Country country;
};

// The list of countries; the items are made over several frames, from the current country on, so it
// stands at the top of the view.
class SelectCountryPopupViewBase : public PopupView {
public:
    engine::Event<> OkClicked;

    void Setup(const std::string& country);
    // The code of the item that reported selection last; empty until one did.
    const std::string& Country() const { return country; }
    // One slot per country in list order (empty until its item is made).
    const std::vector<engine::Ref<CountryToogleItem>>& Items() const { return items; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> okBtn;
    engine::TemplatePtr countryTemplate;
    engine::Ref<engine::UIScrollBar> scrollBar;
    engine::Ref<engine::UIScrollView> scrollView;
    engine::Ref<engine::GameObject> table;

protected:
    void Start() override;
    virtual engine::Routine GenerateCountries(std::string selectedCountry) = 0;

    CountryToogleItem* CreateItem(const ::Country& item, engine::Vector3 localPosition);
    void EnableScrollBar();

    std::vector<engine::Ref<CountryToogleItem>> items;

private:
    engine::Routine FadeScrollBarIn();

    std::string country;
    std::vector<engine::Subscription> itemSubscriptions;
    engine::RoutineHandle generating;
};

// One column.
class SelectCountryPopupView : public SelectCountryPopupViewBase {
public:
    static constexpr float COLUMN_X = 4.58f;
    static constexpr float ROW_HEIGHT = 110.0f;
    static constexpr float FIRST_ROW_Y = 55.0f;

protected:
    engine::Routine GenerateCountries(std::string selectedCountry) override;
};

// Two columns.
class SelectCountryVerdanePopupView : public SelectCountryPopupViewBase {
public:
    static constexpr float CELL_WIDTH = 1009.0f;
    static constexpr float CELL_HEIGHT = 117.0f;
    static constexpr float VERTICAL_OFFSET = 55.0f;

protected:
    engine::Routine GenerateCountries(std::string selectedCountry) override;
};

class SelectCountryPopupController : public AnimatedPopupController {
public:
    // The chosen code: the one given to Setup until OK takes the list's choice.
    const std::string& Country() const { return country; }

    void Setup(const std::string& countryCode);

protected:
    void Start() override;

private:
    SelectCountryPopupViewBase* View();

    std::string country;
    engine::Subscription okClicked;
};
