#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "core/config/PowerUpType.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "game/CardData.h"
#include "ui/Pool.h"

namespace engine {
class Fields;
class UIGrid;
class UILabel;
class UISprite;
}  // namespace engine
class RewardView;
class SpecialPattern;

// A special pattern drawn as dots on a grid, with its progress, a check mark once complete and its
// reward when the template has them.
class PatternView : public engine::Component {
public:
    static constexpr int DOTS_POOL_CAPACITY = 25;

    engine::Ref<engine::GameObject> grid;
    float xSize = 41;
    float ySize = 41;
    engine::TemplatePtr dotPrefab;
    engine::Ref<engine::UILabel> progressLabel;
    engine::Ref<engine::GameObject> completedCheckmark;
    engine::Ref<RewardView> rewardView;

    void Initialize(const SpecialPattern& pattern);
    void Initialize(const SpecialPattern& pattern, int count, int maxCount);
    // Every dot back to the pool.
    void DeleteItems();

    // Made on first use; a caller may share one pool among views.
    const std::shared_ptr<DefaultPool>& DotsPool();
    void SetDotsPool(std::shared_ptr<DefaultPool> pool) { dotsPool = std::move(pool); }
    const std::vector<engine::Ref<PoolableObject>>& Items() const { return items; }

    void Reflect(engine::Fields& f);

private:
    void CreateItems(const SpecialPattern& pattern);

    std::vector<engine::Ref<PoolableObject>> items;
    std::shared_ptr<DefaultPool> dotsPool;
};

// One winning line lit on a 5 x 5 mini card.
class CombinationCell : public engine::Component {
public:
    engine::Ref<engine::UIGrid> cellsForBalls;
    int countColumns = 5;
    int countRows = 5;

    void Setup(const BingoLine& combination);
    // Indexed [first][second] as the grid builds them; none before Setup.
    engine::UISprite* BallSprite(int first, int second) const;

    void Reflect(engine::Fields& f);

private:
    bool BuildGrid();
    std::array<std::array<engine::Ref<engine::UISprite>, 5>, 5> ballsSprites{};
};

// The template of each power-up's mark on a card cell.
struct CellPowerupField {
    PowerUpType powerupType = PowerUpType::InstantBingo;
    engine::TemplatePtr powerup;
    void Reflect(engine::Fields& f);
};

class CellPowerup : public engine::Component {
public:
    std::vector<CellPowerupField> powerupPrefabs;

    // Throws std::out_of_range for a type the template does not list.
    engine::TemplatePtr GetPrefab(PowerUpType type);
    const std::map<PowerUpType, engine::TemplatePtr>& Prefabs();

    void Reflect(engine::Fields& f);

private:
    std::map<PowerUpType, engine::TemplatePtr> prefabs;
    bool built = false;
};
