#include "progression/ProfileCollections.h"

#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "player/Player.h"

namespace {

// On every change of the toggle: the items once expanded, then Changed (the tab re-lays its groups).
template <class Tab>
void ListenToToggle(Tab& tab, engine::UIToggle* toggle, void (Tab::*create)()) {
    if (!toggle) return;
    engine::Ref<Tab> self(&tab);
    engine::EventDelegate::Add(toggle->onChange, [self, create] {
        if (Tab* t = self.Get()) {
            (t->*create)();
            t->Changed.Invoke();
        }
    });
}

}  // namespace

// ---- puzzles ----

std::string CollectionsSubTab::ProgressText(const Player& player, const GameList& games, std::int32_t puzzlesTaskCount) {
    std::int64_t complete = 0;
    for (const auto& game : games)
        if (game && player.GetPuzzlesCount(game->Name) >= puzzlesTaskCount) ++complete;
    return engine::Format("{0}/{1}", complete, static_cast<std::int64_t>(games.size()));
}

void CollectionsSubTab::Initialize(Player* groupPlayer, GameList groupGames, std::int32_t groupLevel,
                                   std::int32_t taskCount) {
    player = groupPlayer;
    games = std::move(groupGames);
    level = groupLevel;
    puzzlesTaskCount = taskCount;
    if (auto* label = progressLabel.Get(); label && groupPlayer)
        label->SetText(ProgressText(*groupPlayer, games, puzzlesTaskCount));
    CreateItemsIfNeeded();
    if (!listening) ListenToToggle(*this, toogle.Get(), &CollectionsSubTab::CreateItemsIfNeeded);
    listening = true;
}

void CollectionsSubTab::InitializeTitle(const std::string& title) {
    if (auto* label = titleLabel.Get()) label->SetText(title);
}

bool CollectionsSubTab::Value() const {
    engine::UIToggle* toggle = toogle.Get();
    return toggle && !toggle->value();
}

void CollectionsSubTab::CreateItemsIfNeeded() {
    if (created || !Value()) return;
    created = true;
    Player* p = player.Get();
    for (const auto& game : games) {
        if (!game || !game->Puzzle) continue;
        CollectionModel model;
        model.Game = game;
        model.Count = p ? p->GetPuzzlesCount(game->Name) : 0;
        model.MaxCount = puzzlesTaskCount;
        model.IsLocked = level < game->Level();
        items.push_back(std::move(model));
    }
}

void CollectionsSubTab::Reflect(engine::Fields& f) {
    f.Ref("toogle", toogle);
    f.Ref("progressLabel", progressLabel);
    f.Ref("titleLabel", titleLabel);
}

// ---- patterns ----

std::string PatternsSubTab::ProgressText(const Player& player, const GameList& games,
                                         std::int32_t specialPatternTaskCount) {
    std::int64_t withPattern = 0;
    std::int64_t complete = 0;
    for (const auto& game : games) {
        if (!game || !game->SpecialPattern) continue;
        ++withPattern;
        if (player.GetSpecialPatterns(game->Name) >= specialPatternTaskCount) ++complete;
    }
    return engine::Format("{0}/{1}", complete, withPattern);
}

engine::Vector2 PatternsSubTab::ItemPosition(std::size_t k) {
    return {WIDTH * static_cast<float>(k % COLUMNS_COUNT), -HEIGHT * static_cast<float>(k / COLUMNS_COUNT)};
}

void PatternsSubTab::Initialize(Player* groupPlayer, GameList groupGames, std::int32_t groupLevel,
                                std::int32_t taskCount) {
    player = groupPlayer;
    games = std::move(groupGames);
    level = groupLevel;
    specialPatternTaskCount = taskCount;
    bool any = false;
    for (const auto& game : games) any = any || (game && game->SpecialPattern);
    if (!any) {
        gameObject().SetActive(false);
        return;
    }
    if (auto* label = progressLabel.Get(); label && groupPlayer)
        label->SetText(ProgressText(*groupPlayer, games, specialPatternTaskCount));
    CreateItemsIfNeeded();
    if (!listening) ListenToToggle(*this, toogle.Get(), &PatternsSubTab::CreateItemsIfNeeded);
    listening = true;
}

void PatternsSubTab::InitializeTitle(const std::string& title) {
    if (auto* label = titleLabel.Get()) label->SetText(title);
}

bool PatternsSubTab::Value() const {
    engine::UIToggle* toggle = toogle.Get();
    return toggle && !toggle->value();
}

void PatternsSubTab::CreateItemsIfNeeded() {
    if (created || !Value()) return;
    created = true;
    Player* p = player.Get();
    for (const auto& game : games) {
        if (!game || !game->SpecialPattern) continue;
        PatternModel model;
        model.SpecialPattern = game->SpecialPattern;
        model.Count = p ? p->GetSpecialPatterns(game->Name) : 0;
        model.MaxCount = specialPatternTaskCount;
        model.IsLocked = level < game->Level();
        items.push_back(std::move(model));
    }
}

void PatternsSubTab::Reflect(engine::Fields& f) {
    f.Ref("toogle", toogle);
    f.Ref("progressLabel", progressLabel);
    f.Ref("titleLabel", titleLabel);
}
