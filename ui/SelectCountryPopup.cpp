/*
 * Lets the user pick a country from a scrolling list of toggles built from a text resource. The
 * controller's Setup keeps the current code and passes it to the view, which discards its old
 * items and starts a coroutine that builds new ones, from the current country to the end and then
 * those before it. A toggle that goes on raises its item's Selected, the view stores that item's
 * code, and a click on OK copies the code to the controller and hides the popup. The two skins
 * differ in placement and pacing.
 */
#include "ui/SelectCountryPopup.h"

#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"

namespace {
constexpr const char* COUNTRY_CODES_RESOURCE = "CountryCodes";

bool IsCodeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

// ----- Country -----

std::vector<Country> Country::ReadCountries() {
    auto text = engine::TextResources::Load(COUNTRY_CODES_RESOURCE);
    if (!text) {
        Logger::LogError("The country list \"CountryCodes\" is missing", LoggerGroups::UNGROUPED);
        return {};
    }
    return Parse(*text);
}

std::vector<Country> Country::Parse(std::string_view text) {
    std::vector<Country> countries;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A CR LF pair is one line break. Without the extra step the LF would count as an empty
        // line, and since blank lines are numbered too, the numbers in the error log would run
        // ahead.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
        ++number;
        if (line.empty()) continue;
        if (line.size() < 4 || !IsCodeCharacter(line[0]) || !IsCodeCharacter(line[1])) {
            Logger::LogError("CountryCodes line " + std::to_string(number) + " is not a country: \"" +
                                 std::string(line) + "\"",
                             LoggerGroups::UNGROUPED);
            continue;
        }
        // For "FR;France;" the size is 10, so the name is the 6 characters from position 3. The
        // characters at position 2 and at the end are dropped whatever they are, and a line of
        // exactly four gives an empty name.
        countries.push_back({std::string(line.substr(0, 2)), std::string(line.substr(3, line.size() - 4))});
    }
    return countries;
}

// ----- CountryToogleItem -----

void CountryToogleItem::Setup(const ::Country& value) {
    if (engine::UILabel* label = countryName.Get()) label->SetText(value.Name);
    if (engine::UISprite* flag = countryFlag.Get()) flag->SetSpriteName(value.Code);
    country = value;
}

void CountryToogleItem::Select() {
    if (engine::UIToggle* t = toogle.Get()) t->Set(true);
}

void CountryToogleItem::Start() {
    engine::UIToggle* t = toogle.Get();
    if (!t) return;
    engine::Ref<CountryToogleItem> self(this);
    // The delegate holds a Ref instead of this, so a change that arrives after the item is gone
    // does nothing. Switching off is not reported; the item that is switched on speaks for the
    // change.
    engine::EventDelegate::Set(t->onChange, [self] {
        CountryToogleItem* item = self.Get();
        if (item && item->toogle && item->toogle->value()) item->Selected.Invoke(*item, *EventArgs::Empty());
    });
    // An item switched on before it started (the preselected one) reports it now, so the list holds the
    // current code before any touch.
    if (t->value()) Selected.Invoke(*this, *EventArgs::Empty());
}

void CountryToogleItem::Reflect(engine::Fields& f) {
    f.Ref("countryFlag", countryFlag);
    f.Ref("countryName", countryName);
    f.Ref("toogle", toogle);
}

// ----- SelectCountryPopupViewBase -----

void SelectCountryPopupViewBase::Setup(const std::string& selected) {
    // Set up again (the popup opened once more): the list is made anew.
    if (generating) StopCoroutine(generating);
    // Subscriptions go first, so an old item that reports while being destroyed can't change the
    // chosen code. Slots whose item was never made are skipped.
    itemSubscriptions.clear();
    for (auto& item : items)
        if (CountryToogleItem* i = item.Get()) engine::DestroyImmediate(&i->gameObject());
    items.clear();
    generating = StartCoroutine(GenerateCountries(selected));
}

void SelectCountryPopupViewBase::Start() {
    PopupView::Start();
    engine::Ref<SelectCountryPopupViewBase> self(this);
    EngineObjectUtility::SetClickHandler(okBtn.Get(), [self] {
        if (SelectCountryPopupViewBase* view = self.Get()) view->OkClicked.Invoke();
    });
}

// Returns null if the template can't be instantiated or lacks the item component. The coroutines
// store that as an empty slot and still use up the place in the list.
CountryToogleItem* SelectCountryPopupViewBase::CreateItem(const ::Country& value,
                                                          engine::Vector3 localPosition) {
    engine::GameObject* made = engine::Instantiate(countryTemplate, table.Get(), engine::Placement::Reset);
    if (!made) return nullptr;
    made->SetName(value.Code);
    auto* item = made->GetComponent<CountryToogleItem>();
    if (!item) {
        Logger::LogError("The country item template has no CountryToogleItem", LoggerGroups::POPUPS_MANAGER);
        engine::DestroyImmediate(made);
        return nullptr;
    }
    item->Setup(value);
    // Subscribed before the caller can call Select, so the preselected item's report reaches
    // country. The handler captures the view itself and so relies on the subscription, a member,
    // ending no later than the view.
    itemSubscriptions.push_back(item->Selected.Add([this](CountryToogleItem& sender, const EventArgs&) {
        country = sender.Country().Code;
    }));
    made->SetLocalPosition(localPosition);
    return item;
}

void SelectCountryPopupViewBase::EnableScrollBar() {
    engine::UIScrollView* view = scrollView.Get();
    engine::UIScrollBar* bar = scrollBar.Get();
    if (!view || !bar) return;
    view->verticalScrollBar = bar;
    engine::Ref<engine::UIScrollView> target(view);
    engine::EventDelegate::Set(bar->onChange, [target] {
        if (engine::UIScrollView* v = target.Get()) v->OnScrollBar();
    });
    view->UpdateScrollbars(true);
    StartCoroutine(FadeScrollBarIn());
}

engine::Routine SelectCountryPopupViewBase::FadeScrollBarIn() {
    constexpr float duration = 0.2f;
    float from = scrollBar ? scrollBar->alpha() : 1.0f;
    for (float t = 0; t < duration; t += engine::Time::unscaledDeltaTime()) {
        // A straight line from the present alpha to 1: from 0.5, after 0.1 of the 0.2 seconds, it
        // is 0.5 + 0.5 * 0.5 = 0.75.
        if (engine::UIScrollBar* bar = scrollBar.Get()) bar->SetAlpha(from + (1 - from) * (t / duration));
        co_await engine::NextFrame{};
    }
    if (engine::UIScrollBar* bar = scrollBar.Get()) bar->SetAlpha(1);
}

void SelectCountryPopupViewBase::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("okBtn", okBtn);
    f.Asset("countryTemplate", countryTemplate);
    f.Ref("scrollBar", scrollBar);
    f.Ref("scrollView", scrollView);
    f.Ref("table", table);
}

// ----- the skins -----

engine::Routine SelectCountryPopupView::GenerateCountries(std::string selected) {
    std::vector<::Country> countries = ::Country::ReadCountries();
    const int n = static_cast<int>(countries.size());
    items.assign(countries.size(), {});
    bool found = false;
    // Stays n if the code isn't in the list; the first loop then makes nothing and the second
    // makes every item.
    int selectedIndex = n;
    int position = 0;
    for (int index = 0; index < n; ++index) {
        if (countries[index].Code == selected) {
            found = true;
            selectedIndex = index;
        }
        if (!found) continue;
        // Rows go down from the selected one at y -55, -165, -275; the second loop goes up from 55
        // to 165 and on, so the two halves meet 110 apart.
        CountryToogleItem* item =
            CreateItem(countries[index], {COLUMN_X, -FIRST_ROW_Y - ROW_HEIGHT * position, 0});
        ++position;
        if (item && countries[index].Code == selected) item->Select();
        items[index] = item;
        if (index % 16 == 0) co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    position = 0;
    for (int index = selectedIndex - 1; index >= 0; --index) {
        if (countries[index].Code == selected) break;
        items[index] = CreateItem(countries[index], {COLUMN_X, FIRST_ROW_Y + ROW_HEIGHT * position, 0});
        ++position;
        if (index % 16 == 0) co_await engine::NextFrame{};
    }
    EnableScrollBar();
}

engine::Routine SelectCountryVerdanePopupView::GenerateCountries(std::string selected) {
    std::vector<::Country> countries = ::Country::ReadCountries();
    const int n = static_cast<int>(countries.size());
    items.assign(countries.size(), {});
    bool found = false;
    int selectedIndex = n;
    int startIndex = -1;
    float vOffset = VERTICAL_OFFSET;
    // Column from the index's parity, row from its distance to the selected row. It captures by
    // reference, so vOffset and startIndex must be settled before it is called.
    auto at = [&](int i) {
        return engine::Vector3{static_cast<float>(i % 2) * CELL_WIDTH,
                               vOffset - static_cast<float>(i / 2 - startIndex / 2) * CELL_HEIGHT, 0};
    };
    for (int index = 0; index < n; ++index) {
        if (countries[index].Code == selected) {
            found = true;
            selectedIndex = startIndex = index;
            int rowsBelow = (n - 1) / 2 - index / 2;
            // With fewer than six rows below the selected one, the whole list moves down so that
            // its last row lands at 55 - 6 * 117 = -647. For n = 100 and index 95 two rows follow,
            // and vOffset becomes 55 - 4 * 117 = -413.
            if (rowsBelow <= 6) vOffset -= static_cast<float>(6 - rowsBelow) * CELL_HEIGHT;
            // A selected country in the right column gets its left neighbour at once, to fill the
            // row. For index 5, item 4 is made here and the second loop starts at 3, so item 4
            // isn't made twice.
            if (index % 2 == 1) {
                selectedIndex = index - 1;
                items[index - 1] = CreateItem(countries[index - 1], at(index - 1));
            }
        }
        if (!found) continue;
        CountryToogleItem* item = CreateItem(countries[index], at(index));
        if (item && countries[index].Code == selected) item->Select();
        items[index] = item;
        if (index % 14 == 0) co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    for (int index = selectedIndex - 1; index >= 0; --index) {
        if (countries[index].Code == selected) break;
        items[index] = CreateItem(countries[index], at(index));
        if (index % 14 == 0) co_await engine::NextFrame{};
    }
    EnableScrollBar();
}

// ----- SelectCountryPopupController -----

SelectCountryPopupViewBase* SelectCountryPopupController::View() {
    return dynamic_cast<SelectCountryPopupViewBase*>(PopupView());
}

void SelectCountryPopupController::Setup(const std::string& countryCode) {
    country = countryCode;
    if (SelectCountryPopupViewBase* view = View()) view->Setup(countryCode);
}

void SelectCountryPopupController::Start() {
    AnimatedPopupController::Start();
    if (SelectCountryPopupViewBase* view = View())
        okClicked = view->OkClicked.Add([this] {
            // The choice is stored before hiding begins, so a listener to the hiding already reads
            // the new code.
            if (SelectCountryPopupViewBase* v = View()) country = v->Country();
            HideInternal(true);
        });
}
