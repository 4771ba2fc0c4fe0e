/*
 * Draws bingo shapes from config data: pooled dots for a special pattern, lit sprites on a mini
 * card for a winning line, and a lookup from power-up type to its template. The pattern view frees
 * its old dots before it takes new ones, then fills in whichever of the label, check mark and
 * reward view it has. The mini card rebuilds its grid and switches its mapped sprites off before
 * it lights the line's positions. The power-up lookup builds its map once, on the first request.
 */
#include "round_ui/PatternView.h"

#include <algorithm>
#include <stdexcept>

#include "core/Logger.h"
#include "core/config/SpecialPattern.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "ui/RewardView.h"

// ----- PatternView -----

const std::shared_ptr<DefaultPool>& PatternView::DotsPool() {
    // A null pool given to SetDotsPool ends up here too, and the view then makes a pool of its
    // own.
    if (!dotsPool) dotsPool = std::make_shared<DefaultPool>(DOTS_POOL_CAPACITY);
    return dotsPool;
}

// A dot destroyed elsewhere reads as null and is skipped. The list is emptied afterwards, so a
// second call frees nothing twice.
void PatternView::DeleteItems() {
    for (auto& ref : items)
        if (PoolableObject* dot = ref.Get()) dot->Free();
    items.clear();
}

void PatternView::CreateItems(const SpecialPattern& pattern) {
    // Without a grid the dots hang directly under the view's own object.
    engine::GameObject* parent = grid ? grid.Get() : &gameObject();
    if (!dotPrefab) return;
    const int layer = gameObject().layer();
    for (const SpecialPattern::Cell& cell : pattern.GetValue()) {
        PoolableObject* dot = DotsPool()->GetObject(dotPrefab, parent);
        if (!dot) continue;
        engine::GameObject& node = dot->gameObject();
        // A cell is column then row, and y is negated so that rows run downwards: with both sizes
        // at 41, cell {2, 3} sits at (82, -123, 0).
        node.SetLocalPosition({xSize * cell[0], -ySize * cell[1], 0});
        // A pooled dot may last have been used under another view, so its layer is set again on
        // each use.
        node.SetLayer(layer);
        items.emplace_back(dot);
    }
}

void PatternView::Initialize(const SpecialPattern& pattern) {
    DeleteItems();
    CreateItems(pattern);
    if (RewardView* view = rewardView.Get()) view->Initialize(pattern.Reward);
}

void PatternView::Initialize(const SpecialPattern& pattern, int count, int maxCount) {
    Initialize(pattern);
    if (engine::UILabel* label = progressLabel.Get()) {
        // Limits the number shown, not the test for the check mark: a count of 7 out of 5 reads
        // "5/5" and -1 reads "0/5". The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp requires.
        const int shown = std::clamp(count, 0, std::max(0, maxCount));
        label->SetText(std::to_string(shown) + "/" + std::to_string(maxCount));
    }
    // Compares the raw count, so a goal of 0 is already complete at count 0.
    if (engine::GameObject* mark = completedCheckmark.Get()) mark->SetActive(count >= maxCount);
}

void PatternView::Reflect(engine::Fields& f) {
    f.Ref("grid", grid);
    f.Value("xSize", xSize);
    f.Value("ySize", ySize);
    f.Asset("dotPrefab", dotPrefab);
    f.Ref("progressLabel", progressLabel);
    f.Ref("completedCheckmark", completedCheckmark);
    f.Ref("rewardView", rewardView);
}

// ----- CombinationCell -----

bool CombinationCell::BuildGrid() {
    // Cleared ahead of the early returns, so after a failed build BallSprite gives null and not a
    // sprite of the previous build.
    ballsSprites = {};
    engine::UIGrid* g = cellsForBalls.Get();
    if (!g) return false;
    // Unlit cells are switched off, yet the layout must still count them, or the lit ones would
    // close up and lose their places.
    g->hideInactive = false;
    g->maxPerLine = countColumns;
    // Child "ij" holds sprite [i][j], and a line's first index is the card's column: the grid fills
    // column by column so that column i sits across and row j down, as on the player's card.
    g->arrangement = engine::UIGrid::Arrangement::Vertical;
    // The order comes from the child names, so Reposition has to wait until the naming loop has
    // run.
    g->sorting = engine::UISorting::Alphabetic;
    engine::GameObject& node = g->gameObject();
    if (node.childCount() == 0) {
        Logger::LogError("ERROR: CombinationCell: grid is empty!", LoggerGroups::UNGROUPED);
        return false;
    }
    // The floor of 0 keeps a negative product from turning into a huge unsigned count.
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, countColumns * countRows));
    if (node.childCount() < wanted) {
        // The first child is the model for the cells still lacking, which is why a grid with no
        // children can't be filled.
        auto copy = engine::Template::FromObject(*node.GetChild(0));
        while (node.childCount() < wanted)
            if (!engine::Instantiate(copy, &node)) break;
    }
    while (node.childCount() > wanted) engine::DestroyImmediate(node.GetChild(node.childCount() - 1));
    for (int i = 0; i < countColumns; ++i)
        for (int j = 0; j < countRows; ++j) {
            // With 5 rows, i = 2 and j = 3 give child 13, which is named "23".
            const std::size_t index = static_cast<std::size_t>(i * countRows + j);
            if (index < node.childCount()) node.GetChild(index)->SetName(std::to_string(i) + std::to_string(j));
        }
    g->Reposition();
    for (int i = 0; i < countColumns && i < 5; ++i)
        for (int j = 0; j < countRows && j < 5; ++j) {
            const std::size_t index = static_cast<std::size_t>(countRows * i + j);
            if (index >= node.childCount()) continue;
            // Inactive objects are searched as well, so sprites switched off by an earlier Setup
            // are found again.
            engine::UISprite* sprite = node.GetChild(index)->GetComponentInChildren<engine::UISprite>(true);
            ballsSprites[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = sprite;
            if (sprite) sprite->gameObject().SetActive(false);
        }
    return true;
}

void CombinationCell::Setup(const BingoLine& combination) {
    if (!BuildGrid()) return;
    for (const GridPosition& p : combination.GridPositions) {
        // Positions outside the 5 by 5 table are skipped, and the rest of the line is still lit.
        if (p.x < 0 || p.x >= 5 || p.y < 0 || p.y >= 5) continue;
        if (engine::UISprite* sprite = ballsSprites[static_cast<std::size_t>(p.x)][static_cast<std::size_t>(p.y)].Get())
            sprite->gameObject().SetActive(true);
    }
}

engine::UISprite* CombinationCell::BallSprite(int first, int second) const {
    if (first < 0 || first >= 5 || second < 0 || second >= 5) return nullptr;
    return ballsSprites[static_cast<std::size_t>(first)][static_cast<std::size_t>(second)].Get();
}

void CombinationCell::Reflect(engine::Fields& f) {
    f.Ref("cellsForBalls", cellsForBalls);
    f.Value("countColumns", countColumns);
    f.Value("countRows", countRows);
}

// ----- CellPowerup -----

void CellPowerupField::Reflect(engine::Fields& f) {
    f.Enum("powerupType", powerupType,
           {"Undefined", "InstantBingo", "MoneyCell", "DoubleXp", "WildCell", "DoubleWildCell", "ChestCell",
            "DoubleMoney"});
    f.Asset("powerup", powerup);
}

const std::map<PowerUpType, engine::TemplatePtr>& CellPowerup::Prefabs() {
    // The flag marks the work as done, so entries added to powerupPrefabs later are not picked up.
    // If a type is listed twice, the later entry wins.
    if (!built) {
        built = true;
        for (const auto& field : powerupPrefabs) prefabs[field.powerupType] = field.powerup;
    }
    return prefabs;
}

// A listed type whose template was not set returns that empty pointer instead of throwing, so
// callers still have to check the result.
engine::TemplatePtr CellPowerup::GetPrefab(PowerUpType type) {
    const auto& map = Prefabs();
    auto it = map.find(type);
    if (it == map.end())
        throw std::out_of_range("The given key '" + std::to_string(static_cast<int>(type)) +
                                "' was not present in the dictionary.");
    return it->second;
}

void CellPowerup::Reflect(engine::Fields& f) {
    f.Records("powerupPrefabs", powerupPrefabs);
}
