/*
 * Maps task names to constructors and moves task state between stored records and live objects. A
 * record's name is looked up in a fixed table, the closure found there builds the task with the
 * factory's services, and the record's values are then copied in. Last, the room is resolved, and
 * the skin classes choose the icon's bundle, prefab, scale and position through virtual hooks. If
 * the name or the room cannot be resolved, the caller gets no task. The way back copies the
 * record's fields but not the completed flag, which is worked out again on each load.
 */
#include "progression/TasksFactory.h"

#include <functional>

#include "core/Constants.h"
#include "core/config/GameFlow.h"
#include "progression/TasksGenerator.h"

namespace {

using Maker = std::function<std::unique_ptr<DailyTask>(const DailyTaskServices&)>;

// The class is chosen when the returned closure runs, not when the table is built. The arguments
// are captured by value, so the closure stays valid in the static table after this call has
// returned.
Maker Exotic(ExoticProgressGame game, std::int32_t slot, bool wholeSteps) {
    return [=](const DailyTaskServices& s) -> std::unique_ptr<DailyTask> {
        switch (game) {
            case ExoticProgressGame::AI:
                return std::make_unique<ExoticAIGameProgress>(s, slot, wholeSteps);
            case ExoticProgressGame::Upgrade:
                return std::make_unique<ExoticUpgradeGameProgress>(s, slot, wholeSteps);
            case ExoticProgressGame::TwoColumns:
                return std::make_unique<ExoticTwoColumnsGameProgress>(s, slot, wholeSteps);
            // Falls through to the general class below, which is also given the game because its
            // type does not imply one. With no default label, a compiler can warn when a new
            // enumerator is not handled here.
            case ExoticProgressGame::HappyFlight:
                break;
        }
        return std::make_unique<ExoticGameProgress>(s, game, slot, wholeSteps);
    };
}

// One class serves all the booster entries of the table; only the type captured here tells them
// apart.
Maker Boosters(PowerUpType type) {
    return [=](const DailyTaskServices& s) { return std::make_unique<UseXBoosters>(s, type); };
}

// T is named by the caller while Args are deduced, so the table writes std::int32_t{2} to fix the
// type kept in the closure. The arguments are stored as copies and passed after the services, so a
// class used here needs a constructor that takes the services first.
template <class T, class... Args>
Maker Kind(Args... args) {
    return [=](const DailyTaskServices& s) { return std::make_unique<T>(s, args...); };
}

// The names in table order with what each builds.
const std::vector<std::pair<std::string, Maker>>& Table() {
    // Built once, on the first call, and then shared by all factories, which works because the
    // entries hold no services. A vector keeps the written order, which GetAvailableTasks hands
    // out.
    static const std::vector<std::pair<std::string, Maker>> table = [] {
        using G = ExoticProgressGame;
        using D = Constants::DailyTask;
        // The slot value for kinds not tied to a single slot, in contrast to the numbers counted
        // from 0 by the lambda below.
        constexpr std::int32_t any = ExoticGameProgress::ANY_PROGRESS_INDEX;
        std::vector<std::pair<std::string, Maker>> t = {
            {D::EMPTY, Kind<EmptyTask>()},
            {D::LEVEL_UP, Kind<LevelUp>()},
            {D::CLAIM_BINGO_X_TIMES, Kind<ClaimBingoXTimes>(false)},
            {D::CLAIM_BINGO_2_TIMES_IN_ONE_ROUND, Kind<ClaimBingoXTimesInOneRoundYTimes>(std::int32_t{2})},
            {D::CLAIM_BINGO_3_TIMES_IN_ONE_ROUND, Kind<ClaimBingoXTimesInOneRoundYTimes>(std::int32_t{3})},
            {D::CLAIM_1_PLACE_OR_BETTER_BINGO_X_TIMES, Kind<ClaimNPlaceOrBetterBingoXTimes>(std::int32_t{1})},
            {D::CLAIM_5_PLACE_OR_BETTER_BINGO_X_TIMES, Kind<ClaimNPlaceOrBetterBingoXTimes>(std::int32_t{5})},
            {D::CLAIM_10_PLACE_OR_BETTER_BINGO_X_TIMES,
             Kind<ClaimNPlaceOrBetterBingoXTimes>(std::int32_t{10})},
            {D::CLAIM_BINGO_WITH_PATTERN_X_TIMES, Kind<ClaimBingoXTimes>(true)},
            {D::USE_X_BOOSTERS, Boosters(PowerUpType::Undefined)},
            {D::USE_X_INSTANT_BINGO_BOOSTERS, Boosters(PowerUpType::InstantBingo)},
            {D::USE_X_DOUBLE_WILD_BOOSTERS, Boosters(PowerUpType::DoubleWildCell)},
            {D::USE_X_WILD_BOOSTERS, Boosters(PowerUpType::WildCell)},
            {D::USE_X_DOUBLE_XP_BOOSTERS, Boosters(PowerUpType::DoubleXp)},
            {D::USE_X_DOUBLE_PAYOUT_BOOSTERS, Boosters(PowerUpType::DoubleMoney)},
            {D::USE_X_CHEST_BOOSTERS, Boosters(PowerUpType::ChestCell)},
            {D::USE_X_COIN_CELL_BOOSTERS, Boosters(PowerUpType::MoneyCell)},
            {D::EARN_X_COINS, Kind<EarnXCoins>()},
            {D::EARN_X_BINGO_CHIPS, Kind<EarnXBingoChips>()},
            {D::COLLECT_X_CHESTS, Kind<CollectXChests>()},
            {D::COLLECT_X_PUZZLE_PIECES, Kind<CollectXPuzzlePieces>()},
            {D::COLLECT_FULL_PUZZLE_SET, Kind<CollectFullPuzzleSet>()},
            {D::CLAIM_BINGO_WITHOUT_BOOSTERS_IN_ROUND, Kind<ClaimBingoWithoutBoostersInRound>()},
            {D::BABY_BOOM_DELIVER_X_BABIES, Exotic(G::AI, any, false)},
        };
        // Adds a group of names for one game and numbers their slots by position in the list. In
        // the first call below blue gets 0, orange 1, green 2 and pink 3, so reordering a list
        // changes which slot a name follows.
        auto four = [&](std::initializer_list<const char*> names, G game, bool wholeSteps) {
            std::int32_t slot = 0;
            for (const char* name : names) t.emplace_back(name, Exotic(game, slot++, wholeSteps));
        };
        four({D::BABY_BOOM_DELIVER_X_BLUE_BABIES, D::BABY_BOOM_DELIVER_X_ORANGE_BABIES,
              D::BABY_BOOM_DELIVER_X_GREEN_BABIES, D::BABY_BOOM_DELIVER_X_PINK_BABIES},
             G::AI, false);
        t.emplace_back(D::MY_LITTLE_CHAMELEON_COLLECT_X_FLOWERS, Exotic(G::AI, any, false));
        four({D::MY_LITTLE_CHAMELEON_COLLECT_X_BLUE_FLOWERS, D::MY_LITTLE_CHAMELEON_COLLECT_X_RED_FLOWERS,
              D::MY_LITTLE_CHAMELEON_COLLECT_X_YELLOW_FLOWERS, D::MY_LITTLE_CHAMELEON_COLLECT_X_PINK_FLOWERS},
             G::AI, false);
        t.emplace_back(D::DWARFS_KINGDOM_COLLECT_X_CRYSTALS, Exotic(G::AI, any, false));
        t.emplace_back(D::UKRAINIAN_VARENYKY_COLLECT_X_VARENYKY, Exotic(G::Upgrade, any, false));
        t.emplace_back(D::PIZZA_TIME_COLLECT_X_TOPPINGS, Exotic(G::Upgrade, any, false));
        t.emplace_back(D::SUSHI_VILLAGE_COLLECT_X_SUSHI_PIECES, Exotic(G::Upgrade, any, false));
        // Here and in the giraffe entry wholeSteps is true, although the slot is still the
        // unrestricted one.
        t.emplace_back(D::BEE_GARDEN_COLLECT_X_HONEY_JARS, Exotic(G::Upgrade, any, true));
        t.emplace_back(D::GIRAFFE_FAMILY_GROW_X_GIRAFFES, Exotic(G::TwoColumns, any, true));
        t.emplace_back(D::CAT_SHOW_COLLECT_X_CATS, Exotic(G::Upgrade, any, false));
        four({D::CAT_SHOW_COLLECT_X_WHITE_CATS, D::CAT_SHOW_COLLECT_X_BLUE_CATS,
              D::CAT_SHOW_COLLECT_X_BROWN_CATS, D::CAT_SHOW_COLLECT_X_PINK_CATS},
             G::Upgrade, false);
        // Keeps the colour order of the collect list above, so both kinds for one colour get the
        // same slot: brown is 2 in each. The coffee and princess lists are paired in the same way,
        // and reordering only one list of a pair would split them.
        four({D::CAT_SHOW_CLAIM_BINGO_WITH_WHITE_CAT_X_TIMES, D::CAT_SHOW_CLAIM_BINGO_WITH_BLUE_CAT_X_TIMES,
              D::CAT_SHOW_CLAIM_BINGO_WITH_BROWN_CAT_X_TIMES, D::CAT_SHOW_CLAIM_BINGO_WITH_PINK_CAT_X_TIMES},
             G::Upgrade, true);
        four({D::COFFEE_BREAK_COLLECT_X_DONUTS, D::COFFEE_BREAK_COLLECT_X_WAFFLES,
              D::COFFEE_BREAK_COLLECT_X_CAPPUCCINOS, D::COFFEE_BREAK_COLLECT_X_CUPCAKES},
             G::Upgrade, false);
        four({D::COFFEE_BREAK_CLAIM_BINGO_WITH_DONUTS_X_TIMES,
              D::COFFEE_BREAK_CLAIM_BINGO_WITH_WAFFLES_X_TIMES,
              D::COFFEE_BREAK_CLAIM_BINGO_WITH_CAPPUCCINO_X_TIMES,
              D::COFFEE_BREAK_CLAIM_BINGO_WITH_CUPCAKES_X_TIMES},
             G::Upgrade, true);
        t.emplace_back(D::MYSTERIOUS_JAPAN_COLLECT_X_PRINCESSES, Exotic(G::Upgrade, any, false));
        four(
            {D::MYSTERIOUS_JAPAN_COLLECT_X_BLUE_PRINCESSES, D::MYSTERIOUS_JAPAN_COLLECT_X_ORANGE_PRINCESSES,
             D::MYSTERIOUS_JAPAN_COLLECT_X_GREEN_PRINCESSES, D::MYSTERIOUS_JAPAN_COLLECT_X_PURPLE_PRINCESSES},
            G::Upgrade, false);
        four({D::MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_BLUE_PRINCESS_X_TIMES,
              D::MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_ORANGE_PRINCESS_X_TIMES,
              D::MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_GREEN_PRINCESS_X_TIMES,
              D::MYSTERIOUS_JAPAN_CLAIM_BINGO_WITH_PURPLE_PRINCESS_X_TIMES},
             G::Upgrade, true);
        // This class is built from the services alone, so it goes through Kind and needs neither a
        // game nor a slot.
        t.emplace_back(D::HAPPY_FLIGHT_VISIT_X_CITIES, Kind<ExoticHappyFlightGameProgress>());
        t.emplace_back(D::PHARAOHS_TREASURE_CLAIM_DOUBLE_BINGO_X_TIMES,
                       Kind<MultiBingoTask>(std::int32_t{2}));
        t.emplace_back(D::PHARAOHS_TREASURE_CLAIM_TRIPLE_BINGO_X_TIMES,
                       Kind<MultiBingoTask>(std::int32_t{3}));
        // Mega bingo continues the count of the two entries above: 2 for double, 3 for triple, 4
        // here.
        t.emplace_back(D::PHARAOHS_TREASURE_CLAIM_MEGA_BINGO_X_TIMES, Kind<MultiBingoTask>(std::int32_t{4}));
        return t;
    }();
    return table;
}

}  // namespace

std::vector<std::string> TasksFactory::GetAvailableTasks() const {
    std::vector<std::string> names;
    for (const auto& [name, maker] : Table()) names.push_back(name);
    return names;
}

// Scans the table from the front with an exact comparison, so if a name were entered twice the
// first entry would win.
std::unique_ptr<DailyTask> TasksFactory::MakeTask(const std::string& name) const {
    for (const auto& [known, maker] : Table()) {
        if (known != name) continue;
        // The mode is set on a copy, so the factory's own services stay as they were given and the
        // method can be const.
        DailyTaskServices s = services;
        s.taskMode = TaskMode();
        return maker(s);
    }
    return nullptr;
}

// The task is built in a local and handed over only after the room is resolved. Together with the
// reset at the top, this means a failed call leaves the caller with null, never with an old or
// half-filled task.
bool TasksFactory::TryCreateTask(const TaskInfo& info, std::unique_ptr<IDailyTask>& task) {
    task.reset();
    auto made = MakeTask(info.Name);
    if (!made) return false;
    made->SetName(info.Name);
    made->SetDescription(info.Description.value_or(""));
    made->SetNeededValue(info.NeededValue);
    made->SetCurrentValue(info.CurrentValue);
    made->SetIsBigReward(info.IsBigReward);
    made->SetRewardWasCollected(info.RewardWasCollected);
    // Completion is derived from the two values, not read from the record. With 3 needed, 2 is
    // open while 3 and 5 are complete; a needed value of 0 is complete from the start.
    made->SetIsCompleted(info.CurrentValue >= info.NeededValue);
    // A record without a scene is passed on as empty text, which TrySetScene accepts as a task for
    // no particular room.
    if (!TrySetScene(*made, info.Scene.value_or(""))) return false;
    task = std::move(made);
    return true;
}

TaskInfo TasksFactory::ToTaskInfo(const IDailyTask& task) const {
    TaskInfo info;
    info.Name = task.Name();
    // An empty scene leaves the optional unset, the same form in which TryCreateTask accepts a
    // task without a room, so it survives a round trip.
    if (!task.Scene().empty()) info.Scene = task.Scene();
    info.CurrentValue = task.CurrentValue();
    info.NeededValue = task.NeededValue();
    info.Description = task.Description();
    info.IsBigReward = task.IsBigReward();
    info.RewardWasCollected = task.RewardWasCollected();
    return info;
}

// Leaves the icon scale alone, since this class has no scale of its own; a skin class adds it in
// its override.
void TasksFactory::SetEmptyScene(DailyTask& task) {
    task.SetIconAssetBundleUrl("");
    task.SetIconPrefabName("");
    task.SetIconPosition({0, 0, 0});
}

// The scene is stored before the lookup, so a task that fails here already carries the unknown
// name. TryCreateTask discards such a task, and another caller would have to do the same.
bool DailyTasksFactory::TrySetScene(DailyTask& task, const std::string& scene) {
    task.SetScene(scene);
    if (scene.empty()) {
        SetEmptyScene(task);
        return true;
    }
    // Without a game flow every named room counts as unknown, while an empty scene has already
    // succeeded above.
    auto game = services.gameFlow ? services.gameFlow->GetGameByScene(scene) : nullptr;
    if (!game) return false;
    // The run-time type of the room decides which hook dresses the icon, and both hooks are
    // virtual so that a skin can replace either one.
    if (auto exotic = std::dynamic_pointer_cast<ExoticGame>(game))
        SetExoticGameScene(task, *exotic);
    else
        SetClassicGameScene(task, *game);
    return true;
}

// Clears bundle, prefab and position through the base, then adds the scale that the base does not
// set.
void DailyTasksFactory::SetEmptyScene(DailyTask& task) {
    TasksFactory::SetEmptyScene(task);
    task.SetIconScale(CLASSIC_PORTAL_SCALE);
}

// A room without a lobby portal gets an empty bundle address but still the prefab name. Scale and
// position come from virtual getters, here 1.3 and 40 units down on the y axis.
void DailyTasksFactory::SetExoticGameScene(DailyTask& task, const ExoticGame& game) {
    task.SetIconAssetBundleUrl(game.LobbyPortal ? game.LobbyPortal->Url : "");
    task.SetIconPrefabName(AssetBundleObject::LobbyPortal);
    task.SetIconScale(GetExoticPortalScale());
    task.SetIconPosition(GetExoticIconPosition());
}

// The position is written even though it is zero, so no earlier offset can remain on the task.
void DailyTasksFactory::SetClassicGameScene(DailyTask& task, const Game& game) {
    task.SetIconAssetBundleUrl(game.Portal ? game.Portal->Url : "");
    task.SetIconPrefabName(AssetBundleObject::Portal);
    task.SetIconScale(GetClassicPortalScale());
    task.SetIconPosition({0, 0, 0});
}

// Takes the ordinary portal and its prefab where the base takes the lobby portal. The getters
// overridden in this class supply scale 0.6 and no offset.
void DailyTasksFactoryVerdane::SetExoticGameScene(DailyTask& task, const ExoticGame& game) {
    task.SetIconAssetBundleUrl(game.Portal ? game.Portal->Url : "");
    task.SetIconPrefabName(AssetBundleObject::Portal);
    task.SetIconScale(GetExoticPortalScale());
    task.SetIconPosition(GetExoticIconPosition());
}

// The base body is enough, because its call to GetClassicPortalScale reaches this class's override
// and gives 0.5 instead of 0.55.
void DailyTasksFactoryVerdane::SetClassicGameScene(DailyTask& task, const Game& game) {
    DailyTasksFactory::SetClassicGameScene(task, game);
}
