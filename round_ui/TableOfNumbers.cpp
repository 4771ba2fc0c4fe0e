/*
 * Shows which numbers of the round have been called and lets the player open or close the table.
 * Initialize connects the game's events and the two buttons; after that a round start darkens
 * every number and a call lights one. Open and Close share one path: they store the choice, set
 * the animator and raise StateChanged. OnEnable replays the stored choice through the same path,
 * so listeners hear of it too.
 */
#include "round_ui/TableOfNumbers.h"

#include "core/Persistence.h"
#include "core/RoutineUtility.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "game/GameControllerBase.h"

// ----- TableNumber -----

void TableNumber::Initialize(int number) {
    const std::string text = std::to_string(number);
    for (auto& ref : labels)
        if (engine::UILabel* label = ref.Get()) label->SetText(text);
}

void TableNumber::SetActiveState(bool active) {
    isActive = active;
    if (engine::GameObject* o = activeState.Get()) o->SetActive(active);
    if (engine::GameObject* o = inactiveState.Get()) o->SetActive(!active);
}

void TableNumber::Reflect(engine::Fields& f) {
    f.Ref("activeState", activeState);
    f.Ref("inactiveState", inactiveState);
    f.Refs("labels", labels);
}

// ----- TableOfNumbers -----

void TableOfNumbers::Awake() {
    Args = StateChangedEventArgs{};
    animator = gameObject().GetComponentInChildren<engine::Animator>(true);
    showId = engine::Animator::StringToHash("show");
    // A template that lists no numbers gives them in the order of its entries.
    if (numbers.empty())
        for (TableNumber* number : gameObject().GetComponentsInChildren<TableNumber>(true)) numbers.emplace_back(number);
}

void TableOfNumbers::OnEnable() {
    // The default of true opens the table for a player who has no stored choice yet. Restoring is
    // not animated.
    if (PersistenceManager::GetBool(KEY, true))
        Open(false);
    else
        Close(false);
}

void TableOfNumbers::Initialize(GameControllerBase& controller) {
    numberWasCalled = controller.NumberWasCalled.Add([this](std::uint8_t n) { Game_NumberWasCalled(n); });
    roundStarted = controller.RoundStarted.Add([this] { Game_RoundStarted(); });
    EngineObjectUtility::SetClickHandler(closeButton.Get(), [this] { Close(true); });
    EngineObjectUtility::SetClickHandler(openButton.Get(), [this] { Open(true); });
}

void TableOfNumbers::SetShow(int value) {
    // An animator without the "show" parameter is left alone, so a table with no such animation
    // still opens and closes for its listeners.
    if (engine::Animator* a = animator.Get())
        if (a->HasParameter("show")) a->SetInteger(showId, value);
}

void TableOfNumbers::Open(bool animated) {
    opened = true;
    PersistenceManager::SetBool(KEY, true);
    SetShow(1);
    Args.IsOpened = true;
    // Only listeners learn whether to animate; the animator gets the same value either way. Args
    // is reused, so a listener that needs the values later has to copy them.
    Args.Animated = animated;
    StateChanged.Invoke(*this, Args);
}

void TableOfNumbers::Close(bool animated) {
    opened = false;
    PersistenceManager::SetBool(KEY, false);
    SetShow(0);
    Args.IsOpened = false;
    Args.Animated = animated;
    StateChanged.Invoke(*this, Args);
}

TableNumber* TableOfNumbers::Number(int number) const {
    // Tested before the subtraction and cast, since 0 would otherwise become a huge index. With 75
    // entries, 75 reads index 74, while 0 and 76 give null.
    if (number < 1 || number > static_cast<int>(numbers.size())) return nullptr;
    return numbers[static_cast<std::size_t>(number - 1)].Get();
}

void TableOfNumbers::Game_RoundStarted() {
    for (auto& ref : numbers)
        if (TableNumber* number = ref.Get()) number->SetActiveState(false);
}

void TableOfNumbers::Game_NumberWasCalled(std::uint8_t n) {
    if (TableNumber* number = Number(n)) number->SetActiveState(true);
}

void TableOfNumbers::Reflect(engine::Fields& f) {
    f.Ref("closeButton", closeButton);
    f.Ref("openButton", openButton);
    f.Refs("numbers", numbers);
}
