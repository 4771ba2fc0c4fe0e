#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/GameFlow.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {
class Fields;
class UILabel;
class UIToggle;
}  // namespace engine
class Player;
class SpecialPattern;

// One room of the puzzle collections.
struct CollectionModel {
    std::shared_ptr<::Game> Game;
    std::int32_t Count = 0;
    std::int32_t MaxCount = 0;
    bool IsLocked = false;
};

// One room of the special patterns.
struct PatternModel {
    std::shared_ptr<::SpecialPattern> SpecialPattern;
    std::int32_t Count = 0;
    std::int32_t MaxCount = 0;
    bool IsLocked = false;
};

// A collapsible group of the profile's collections (classic rooms, VIP rooms, exotic games). Its items
// are made the first time the group is expanded (its toggle off).
class CollectionsSubTab : public engine::Component {
public:
    engine::Ref<engine::UIToggle> toogle;
    engine::Ref<engine::UILabel> progressLabel, titleLabel;
    engine::Event<> Changed;

    void Initialize(Player* player, GameList games, std::int32_t level, std::int32_t puzzlesTaskCount);
    void InitializeTitle(const std::string& title);
    // Expanded: the toggle exists and is off.
    bool Value() const;
    // "{0}/{1}": the rooms whose puzzle is complete, of all rooms of the group.
    static std::string ProgressText(const Player& player, const GameList& games, std::int32_t puzzlesTaskCount);

    bool HasItems() const { return created; }
    const std::vector<CollectionModel>& Items() const { return items; }
    void Reflect(engine::Fields& f);

    // Makes the items the first time the group is expanded.
    void CreateItemsIfNeeded();

private:

    engine::Ref<Player> player;
    GameList games;
    std::int32_t level = 0;
    std::int32_t puzzlesTaskCount = 0;
    bool created = false;
    std::vector<CollectionModel> items;
    bool listening = false;
};

// The special patterns' group: only rooms with a special pattern count, three per row.
class PatternsSubTab : public engine::Component {
public:
    static constexpr int COLUMNS_COUNT = 3;
    static constexpr float WIDTH = 455.0f;
    static constexpr float HEIGHT = 640.0f;

    engine::Ref<engine::UIToggle> toogle;
    engine::Ref<engine::UILabel> progressLabel, titleLabel;
    engine::Event<> Changed;

    // A group without any special-pattern room hides itself.
    void Initialize(Player* player, GameList games, std::int32_t level, std::int32_t specialPatternTaskCount);
    void InitializeTitle(const std::string& title);
    bool Value() const;
    static std::string ProgressText(const Player& player, const GameList& games, std::int32_t specialPatternTaskCount);
    // Where the k-th pattern room (from 0) stands in the group.
    static engine::Vector2 ItemPosition(std::size_t k);

    bool HasItems() const { return created; }
    const std::vector<PatternModel>& Items() const { return items; }
    void Reflect(engine::Fields& f);

    // Makes the items the first time the group is expanded.
    void CreateItemsIfNeeded();

private:

    engine::Ref<Player> player;
    GameList games;
    std::int32_t level = 0;
    std::int32_t specialPatternTaskCount = 0;
    bool created = false;
    std::vector<PatternModel> items;
    bool listening = false;
};
