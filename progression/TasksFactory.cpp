#include "progression/TasksFactory.h"

#include <functional>

#include "core/config/GameFlow.h"
#include "progression/TasksGenerator.h"

namespace {

using Maker = std::function<std::unique_ptr<DailyTask>(const DailyTaskServices&)>;

Maker Exotic(ExoticProgressGame game, std::int32_t slot, bool wholeSteps) {
    return [=](const DailyTaskServices& s) { return std::make_unique<ExoticGameProgress>(s, game, slot, wholeSteps); };
}

Maker Boosters(PowerUpType type) {
    return [=](const DailyTaskServices& s) { return std::make_unique<UseXBoosters>(s, type); };
}

template <class T, class... Args>
Maker Kind(Args... args) {
    return [=](const DailyTaskServices& s) { return std::make_unique<T>(s, args...); };
}

// The names in table order with what each builds.
const std::vector<std::pair<std::string, Maker>>& Table() {
    static const std::vector<std::pair<std::string, Maker>> table = [] {
        using G = ExoticProgressGame;
        constexpr std::int32_t any = ExoticGameProgress::ANY_PROGRESS_INDEX;
        std::vector<std::pair<std::string, Maker>> t = {
            {"Empty", Kind<EmptyTask>()},
            {"LevelUp", Kind<LevelUp>()},
            {"ClaimBingoXTimes", Kind<ClaimBingoXTimes>(false)},
            {"ClaimBingo2TimesInOneRound", Kind<ClaimBingoXTimesInOneRoundYTimes>(std::int32_t{2})},
            {"ClaimBingo3TimesInOneRound", Kind<ClaimBingoXTimesInOneRoundYTimes>(std::int32_t{3})},
            {"Claim1PlaceOrBetterBingoXTimes", Kind<ClaimNPlaceOrBetterBingoXTimes>(std::int32_t{1})},
            {"Claim5PlaceOrBetterBingoXTimes", Kind<ClaimNPlaceOrBetterBingoXTimes>(std::int32_t{5})},
            {"Claim10PlaceOrBetterBingoXTimes", Kind<ClaimNPlaceOrBetterBingoXTimes>(std::int32_t{10})},
            {"ClaimBingoWithPatternXTimes", Kind<ClaimBingoXTimes>(true)},
            {"UseXBoosters", Boosters(PowerUpType::Undefined)},
            {"UseXInstantBingoBoosters", Boosters(PowerUpType::InstantBingo)},
            {"UseXDoubleWildBoosters", Boosters(PowerUpType::DoubleWildCell)},
            {"UseXWildBoosters", Boosters(PowerUpType::WildCell)},
            {"UseXDoubleXPBoosters", Boosters(PowerUpType::DoubleXp)},
            {"UseXDoublePayoutBoosters", Boosters(PowerUpType::DoubleMoney)},
            {"UseXChestBoosters", Boosters(PowerUpType::ChestCell)},
            {"UseXCoinCellBoosters", Boosters(PowerUpType::MoneyCell)},
            {"EarnXCoins", Kind<EarnXCoins>()},
            {"EarnXBingoChips", Kind<EarnXBingoChips>()},
            {"CollectXChests", Kind<CollectXChests>()},
            {"CollectXPuzzlePieces", Kind<CollectXPuzzlePieces>()},
            {"CollectFullPuzzleSet", Kind<CollectFullPuzzleSet>()},
            {"ClaimBingoWithoutBoostersInRound", Kind<ClaimBingoWithoutBoostersInRound>()},
            {"BabyBoomDeliverXBabies", Exotic(G::AI, any, false)},
        };
        auto four = [&](std::initializer_list<const char*> names, G game, bool wholeSteps) {
            std::int32_t slot = 0;
            for (const char* name : names) t.emplace_back(name, Exotic(game, slot++, wholeSteps));
        };
        four({"BabyBoomDeliverXBlueBabies", "BabyBoomDeliverXOrangeBabies", "BabyBoomDeliverXGreenBabies",
              "BabyBoomDeliverXPinkBabies"},
             G::AI, false);
        t.emplace_back("MyLittleChameleonCollectXFlowers", Exotic(G::AI, any, false));
        four({"MyLittleChameleonCollectXBlueFlowers", "MyLittleChameleonCollectXRedFlowers",
              "MyLittleChameleonCollectXYellowFlowers", "MyLittleChameleonCollectXPinkFlowers"},
             G::AI, false);
        t.emplace_back("DwarfsKingdomCollectXCrystals", Exotic(G::AI, any, false));
        t.emplace_back("UkrainianVarenykyCollectXVarenyky", Exotic(G::Upgrade, any, false));
        t.emplace_back("PizzaTimeCollectXToppings", Exotic(G::Upgrade, any, false));
        t.emplace_back("SushiVillageCollectXSushiPieces", Exotic(G::Upgrade, any, false));
        t.emplace_back("BeeGardenCollectXHoneyJars", Exotic(G::Upgrade, any, true));
        t.emplace_back("GiraffeFamilyGrowXGiraffes", Exotic(G::TwoColumns, any, true));
        t.emplace_back("CatShowCollectXCats", Exotic(G::Upgrade, any, false));
        four({"CatShowCollectXWhiteCats", "CatShowCollectXBlueCats", "CatShowCollectXBrownCats",
              "CatShowCollectXPinkCats"},
             G::Upgrade, false);
        four({"CatShowClaimBingoWithWhiteCatXTimes", "CatShowClaimBingoWithBlueCatXTimes",
              "CatShowClaimBingoWithBrownCatXTimes", "CatShowClaimBingoWithPinkCatXTimes"},
             G::Upgrade, true);
        four({"CoffeeBreakCollectXDonuts", "CoffeeBreakCollectXWaffles", "CoffeeBreakCollectXCappuccinos",
              "CoffeeBreakCollectXCupcakes"},
             G::Upgrade, false);
        four({"CoffeeBreakClaimBingoWithDonutsXTimes", "CoffeeBreakClaimBingoWithWafflesXTimes",
              "CoffeeBreakClaimBingoWithCappuccinoXTimes", "CoffeeBreakClaimBingoWithCupcakesXTimes"},
             G::Upgrade, true);
        t.emplace_back("MysteriousJapanCollectXPrincesses", Exotic(G::Upgrade, any, false));
        four({"MysteriousJapanCollectXBluePrincesses", "MysteriousJapanCollectXOrangePrincesses",
              "MysteriousJapanCollectXGreenPrincesses", "MysteriousJapanCollectXPurplePrincesses"},
             G::Upgrade, false);
        four({"MysteriousJapanClaimBingoWithBluePrincessXTimes", "MysteriousJapanClaimBingoWithOrangePrincessXTimes",
              "MysteriousJapanClaimBingoWithGreenPrincessXTimes", "MysteriousJapanClaimBingoWithPurplePrincessXTimes"},
             G::Upgrade, true);
        t.emplace_back("HappyFlightVisitXCities", Kind<ExoticHappyFlightGameProgress>());
        t.emplace_back("PharaohsTreasureClaimDoubleBingoXTimes", Kind<MultiBingoTask>(std::int32_t{2}));
        t.emplace_back("PharaohsTreasureClaimTripleBingoXTimes", Kind<MultiBingoTask>(std::int32_t{3}));
        t.emplace_back("PharaohsTreasureClaimMegaBingoXTimes", Kind<MultiBingoTask>(std::int32_t{4}));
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

std::unique_ptr<DailyTask> TasksFactory::MakeTask(const std::string& name) const {
    for (const auto& [known, maker] : Table()) {
        if (known != name) continue;
        DailyTaskServices s = services;
        s.taskMode = TaskMode();
        return maker(s);
    }
    return nullptr;
}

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
    made->SetIsCompleted(info.CurrentValue >= info.NeededValue);
    if (!TrySetScene(*made, info.Scene.value_or(""))) return false;
    task = std::move(made);
    return true;
}

TaskInfo TasksFactory::ToTaskInfo(const IDailyTask& task) const {
    TaskInfo info;
    info.Name = task.Name();
    if (!task.Scene().empty()) info.Scene = task.Scene();
    info.CurrentValue = task.CurrentValue();
    info.NeededValue = task.NeededValue();
    info.Description = task.Description();
    info.IsBigReward = task.IsBigReward();
    info.RewardWasCollected = task.RewardWasCollected();
    return info;
}

void TasksFactory::SetEmptyScene(DailyTask& task) {
    task.SetIconAssetBundleUrl("");
    task.SetIconPrefabName("");
    task.SetIconPosition({0, 0, 0});
}

bool DailyTasksFactory::TrySetScene(DailyTask& task, const std::string& scene) {
    task.SetScene(scene);
    if (scene.empty()) {
        SetEmptyScene(task);
        return true;
    }
    auto game = services.gameFlow ? services.gameFlow->GetGameByScene(scene) : nullptr;
    if (!game) return false;
    if (auto exotic = std::dynamic_pointer_cast<ExoticGame>(game))
        SetExoticGameScene(task, *exotic);
    else
        SetClassicGameScene(task, *game);
    return true;
}

void DailyTasksFactory::SetEmptyScene(DailyTask& task) {
    TasksFactory::SetEmptyScene(task);
    task.SetIconScale(CLASSIC_PORTAL_SCALE);
}

void DailyTasksFactory::SetExoticGameScene(DailyTask& task, const ExoticGame& game) {
    task.SetIconAssetBundleUrl(game.LobbyPortal ? game.LobbyPortal->Url : "");
    task.SetIconPrefabName(AssetBundleObject::LobbyPortal);
    task.SetIconScale(GetExoticPortalScale());
    task.SetIconPosition(GetExoticIconPosition());
}

void DailyTasksFactory::SetClassicGameScene(DailyTask& task, const Game& game) {
    task.SetIconAssetBundleUrl(game.Portal ? game.Portal->Url : "");
    task.SetIconPrefabName(AssetBundleObject::Portal);
    task.SetIconScale(GetClassicPortalScale());
    task.SetIconPosition({0, 0, 0});
}

void DailyTasksFactoryVerdane::SetExoticGameScene(DailyTask& task, const ExoticGame& game) {
    task.SetIconAssetBundleUrl(game.Portal ? game.Portal->Url : "");
    task.SetIconPrefabName(AssetBundleObject::Portal);
    task.SetIconScale(GetExoticPortalScale());
    task.SetIconPosition(GetExoticIconPosition());
}

void DailyTasksFactoryVerdane::SetClassicGameScene(DailyTask& task, const Game& game) {
    DailyTasksFactory::SetClassicGameScene(task, game);
}
