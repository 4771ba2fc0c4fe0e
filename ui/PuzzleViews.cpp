/*
 * Shows how much of a room's puzzle a player has collected, along with the reward for completing
 * it. Initialize fills the counter and rewards directly, then runs a bundle check followed by a
 * routine that places either the whole picture or the collected parts. The two skins supply only
 * the counter's format and the reward display. The view keeps the check and the combined action,
 * so that a second Initialize or OnDestroy can break them off and release the bundle.
 */
#include "ui/PuzzleViews.h"

#include <stdexcept>
#include <utility>

#include "content/CheckAssetBundleAction.h"
#include "content/DownloadManager.h"
#include "core/ExecutingAction.h"
#include "core/FormatUtility.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/AssetBundleObject.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardItems.h"
#include "core/config/RoomsConfig.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "ui/DepthUtility.h"
#include "ui/RewardView.h"

void PuzzlePartTextureData::Reflect(engine::Fields& f) {
    f.Value("coordinate", coordinate);
    f.Ref("puzzlePartParent", puzzlePartParent);
}

// ----- the shared view -----

void PuzzleBaseView::Initialize(std::shared_ptr<Game> game, Player* player, int maxCount) {
    if (!game || !player) {
        Logger::LogError("PuzzleBaseView: no room or no player to show", LoggerGroups::UNGROUPED);
        return;
    }
    // Counter and rewards come before the puzzle checks below, so a room with no collected part or
    // no bundle still shows them.
    if (engine::UILabel* label = countPuzzlePartsLabel.Get())
        label->SetText(GetPuzzlePartsFormattedText(player->GetPuzzlesCount(game->Name), maxCount));
    // A missing configuration, or one of another room kind, gives an empty reward list.
    auto roomConfig = std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig);
    InitializeReward(roomConfig ? roomConfig->GetRewardForCollectionCompletion() : std::vector<Reward>{});
    // No entry means no part to place, so no bundle is fetched. PlacePictures relies on this
    // check: it reads the entry with at(), which throws when the key is absent.
    if (!player->Puzzles().count(game->Name)) return;
    if (!game->Puzzle || game->Puzzle->Url.empty()) {
        Logger::LogError("PuzzleBaseView: the room " + game->Name + " has no puzzle bundle", LoggerGroups::UNGROUPED);
        return;
    }
    // A second Initialize lets the first check go before it starts its own.
    if (puzzleAction) puzzleAction->BreakConnections();
    if (preload) preload->CancelOrUnloadBundle();
    preload = std::make_shared<CheckAssetBundleAction>(game->Puzzle->Url, DownloadManager::Instance(), DOWNLOAD_KEY);
    // The check stands first in the list below because this routine loads its pictures from the
    // bundle at the same URL.
    auto place = std::make_shared<RoutineAction>(this, PlacePictures(this, game, player));
    puzzleAction = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{preload, place});
    puzzleAction->Execute();
}

// Static, with its arguments held by value, because it outlives the call that made it. The shared
// pointer keeps the room alive across the waits, while view and player are only referenced and may
// disappear.
engine::Routine PuzzleBaseView::PlacePictures(engine::Ref<PuzzleBaseView> self, std::shared_ptr<Game> game,
                                              engine::Ref<Player> player) {
    DownloadManager* manager = DownloadManager::Instance();
    Player* owner = player.Get();
    if (!self.Get() || !owner || !manager) co_return;
    const std::string url = game->Puzzle->Url;
    // A complete puzzle has one picture of its own, which replaces the separate parts.
    if (owner->HasCompletePuzzle(game->Name, 0)) {
        auto request = manager->LoadAssetFromAssetBundleAsync(AssetBundleObject::Puzzle, url, engine::AssetKind::Template);
        if (!request) co_return;
        co_await std::static_pointer_cast<engine::AsyncOperation>(request);
        // The view may have been destroyed during the wait, so it is looked up again before use.
        PuzzleBaseView* view = self.Get();
        if (!view) co_return;
        if (auto picture = request->asset().As<engine::Template>())
            view->Place(engine::Instantiate(picture, view->puzzleParent.Get()));
        co_return;
    }
    const std::int32_t mask = owner->Puzzles().at(game->Name);
    std::vector<std::pair<std::int32_t, std::shared_ptr<engine::AssetBundleRequest>>> requests;
    // All loads are requested before the first is awaited, so they can overlap instead of each
    // waiting for the one before.
    for (std::int32_t part : PuzzlesUtility::Puzzles) {
        if (!PuzzlesUtility::HasPuzzlePart(mask, part)) continue;
        auto request = manager->LoadAssetFromAssetBundleAsync(PuzzlesUtility::GetPuzzlePartTemplateName(part), url,
                                                              engine::AssetKind::Template);
        if (request) requests.emplace_back(part, std::move(request));
    }
    for (auto& [part, request] : requests) {
        co_await std::static_pointer_cast<engine::AsyncOperation>(request);
        PuzzleBaseView* view = self.Get();
        if (!view) co_return;
        auto picture = request->asset().As<engine::Template>();
        // A part whose picture is not in the bundle is left out; the others are still placed.
        if (!picture) continue;
        // The part's mask is turned into the two-digit code that the parent list uses. The first
        // entry with that coordinate wins; without one, parent stays null.
        const std::int32_t code = PuzzlesUtility::GetPuzzleCodeByMask(part);
        engine::GameObject* parent = nullptr;
        for (const auto& data : view->puzzlePartsParentsData)
            if (data.coordinate == code) {
                parent = data.puzzlePartParent.Get();
                break;
            }
        view->Place(engine::Instantiate(picture, parent));
    }
}

// Gives a new picture the view's layer, children included, and sets all its panels to the same
// depth, inactive ones too. Null is ignored, so the result of Instantiate can be passed straight
// in.
void PuzzleBaseView::Place(engine::GameObject* made) {
    if (!made) return;
    made->SetLayerRecursively(gameObject().layer());
    for (engine::UIPanel* panel : made->GetComponentsInChildren<engine::UIPanel>(true))
        DepthUtility::SetDepth(panel, puzzleDepth);
}

// The action is cut off before the bundle its routine loads from is let go. Both pointers are
// still null if Initialize returned early or never ran.
void PuzzleBaseView::OnDestroy() {
    if (puzzleAction) puzzleAction->BreakConnections();
    if (preload) preload->CancelOrUnloadBundle();
    puzzleAction.reset();
    preload.reset();
}

void PuzzleBaseView::Reflect(engine::Fields& f) {
    f.Records("puzzlePartsParentsData", puzzlePartsParentsData);
    f.Ref("puzzleParent", puzzleParent);
    f.Ref("countPuzzlePartsLabel", countPuzzlePartsLabel);
    f.Value("puzzleDepth", puzzleDepth);
}

// ----- the classic skin -----

std::string PuzzleView::GetPuzzlePartsFormattedText(int count, int maxCount) const {
    // 3 parts of 12 read "(3/12)".
    return engine::Format("({0}/{1})", count, maxCount);
}

// Matches the number of table rows to the number of rewards, then fills them in order. The first
// row is the pattern for new ones, so a table without rows stays empty. With 1 row and 3 rewards
// two copies are added; with 3 rows and 1 reward, rows 2 and 1 are removed. An empty reward list
// removes every row.
void PuzzleView::InitializeReward(const std::vector<Reward>& rewards) {
    engine::UITable* table = collectionCompletionRewardsTable.Get();
    if (!table) return;
    engine::GameObject& rows = table->gameObject();
    const std::size_t wanted = rewards.size();
    if (rows.childCount() > 0) {
        if (rows.childCount() < wanted) {
            auto row = engine::Template::FromObject(*rows.GetChild(0));
            for (std::size_t i = rows.childCount(); i < wanted; ++i) engine::Instantiate(row, &rows);
        }
        // Runs from the end, so a removal cannot shift the rows still to be visited.
        for (std::size_t i = rows.childCount(); i-- > wanted;) EngineObjectUtility::Destroy(rows.GetChild(i));
        for (std::size_t i = 0; i < wanted; ++i) {
            engine::GameObject* row = rows.GetChild(i);
            if (auto* sprite = row->GetComponentInChildren<engine::UISprite>(true))
                sprite->SetSpriteName(rewards[i].GetSpriteName());
            if (auto* label = row->GetComponentInChildren<engine::UILabel>(true))
                label->SetText(FormatUtility::FormatWithThousandsSeparator(rewards[i].Count));
        }
    }
    // Laid out last, once the rows have their final number and contents.
    table->Reposition();
}

void PuzzleView::Reflect(engine::Fields& f) {
    PuzzleBaseView::Reflect(f);
    f.Ref("collectionCompletionRewardsTable", collectionCompletionRewardsTable);
}

// ----- the second skin -----

std::string PuzzleViewVerdane::GetPuzzlePartsFormattedText(int count, int maxCount) const {
    return engine::Format("{0}/{1}", count, maxCount);
}

// Sorts the rewards into three fixed amounts. A kind that does not occur shows as 0, and a later
// reward of the same kind replaces an earlier one instead of adding to it.
void PuzzleViewVerdane::InitializeReward(const std::vector<Reward>& rewards) {
    std::int32_t coins = 0, bingos = 0, powerups = 0;
    for (const Reward& reward : rewards) {
        switch (reward.Type) {
            case EntityType::money:
                coins = reward.Count;
                break;
            case EntityType::powerup:
                powerups = reward.Count;
                break;
            case EntityType::bingo:
                bingos = reward.Count;
                break;
            // These kinds are known but have no place in this view, so they are passed over.
            case EntityType::undefined:
            case EntityType::xp:
            case EntityType::partPuzzle:
            case EntityType::chest:
            case EntityType::roulette:
            case EntityType::partPattern:
                break;
            default:
                // Reached only by a value not listed above, before the reward view has been
                // touched.
                throw std::out_of_range("type");
        }
    }
    RewardItems items;
    items.Coins = coins;
    items.Bingos = bingos;
    items.Powerups = powerups;
    if (RewardView* view = rewardView.Get()) view->Initialize(items);
}

void PuzzleViewVerdane::Reflect(engine::Fields& f) {
    // The base registers the fields that both skins share.
    PuzzleBaseView::Reflect(f);
    f.Ref("rewardView", rewardView);
}
