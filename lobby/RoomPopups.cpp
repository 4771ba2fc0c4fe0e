#include "lobby/RoomPopups.h"

#include "content/DownloadManager.h"
#include "core/RoutineUtility.h"
#include "core/config/GameFlow.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"

// ----- the room-info popup -----

void PortalInfoPopupController::Initialize(std::shared_ptr<Game> gameValue, Player*, bool, PopupsManager*,
                                           std::shared_ptr<GameFlow>, DownloadManager*, OffersManager*,
                                           std::int32_t keysCountToUnlock) {
    game = std::move(gameValue);
    keysToUnlock = keysCountToUnlock;
    if (engine::UILabel* title = titleLabel.Get(); title && game)
        title->SetText(game->Title.empty() ? game->Name : game->Title);
    if (engine::UILabel* price = priceLabel.Get(); price && game) {
        auto room = std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig);
        price->SetText("Card cost: " + std::to_string(room ? room->CardPrice : 0) + " bingo chips");
    }
}

void PortalInfoPopupController::Start() {
    AnimatedPopupController::Start();
    EngineObjectUtility::SetClickHandler(playButton.Get(), [this] { Play(); });
}

void PortalInfoPopupController::Play() {
    auto room = game ? std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig) : nullptr;
    int players = room ? room->GetPlayersCount() : 0;
    HideInternal(true);
    PlayClicked.Invoke(players);
}

void PortalInfoPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("titleLabel", titleLabel);
    f.Ref("priceLabel", priceLabel);
    f.Ref("playButton", playButton);
}

// ----- the room-loading popup -----

void RoomLoadingPopupController::Initialize(std::shared_ptr<Game> gameValue, DownloadManager* downloads,
                                            std::shared_ptr<GameFlow>) {
    game = std::move(gameValue);
    downloadManager = downloads;
    finished = false;
    if (engine::UILabel* title = titleLabel.Get(); title && game)
        title->SetText("Loading " + (game->Title.empty() ? game->Name : game->Title) + "...");
}

void RoomLoadingPopupController::Update() {
    DownloadManager* downloads = downloadManager.Get();
    if (finished || !downloads || !game) return;
    const auto& bundles = game->GetAllAssetBundles();
    if (engine::UIProgressBar* bar = progressBar.Get(); bar && !bundles.empty()) {
        float sum = 0;
        for (const auto& url : bundles) sum += downloads->GetAssetBundlePreloadProgress(url);
        bar->SetValue(sum / static_cast<float>(bundles.size()));
    }
    if (!downloads->IsGameBundlesPreloaded(game)) return;
    finished = true;
    HideInternal(true);
    PreloadFinished.Invoke();
}

void RoomLoadingPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("titleLabel", titleLabel);
    f.Ref("progressBar", progressBar);
}

// ----- the exotic games' ad -----

void WatchAdToPlayExoticPopupController::Initialize(std::shared_ptr<Game> gameValue, DownloadManager*, PopupsManager*,
                                                    OffersManager*) {
    game = std::move(gameValue);
}

bool ExoticBingoUtility::CanShowOffer(Player* player, OffersManager* offersManager) {
    if (!player || player->InVIPClub() || !offersManager) return false;
    return offersManager->CanShowOffer(ScenarioLocation::WatchAdToPlayExoticBingo);
}

void RegisterRoomPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<PortalInfoPopupController>("PortalInfoPopupController");
    R::Register<RoomLoadingPopupController>("RoomLoadingPopupController");
    R::Register<WatchAdToPlayExoticPopupController>("WatchAdToPlayExoticPopupController");
}
