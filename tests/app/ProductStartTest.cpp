#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

#include "StartUpFixture.h"
#include "core/GameContext.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/Product.h"
#include "engine/Debug.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyScrollController.h"
#include "lobby/TutorialController.h"
#include "lobby/VerdaneLobby.h"
#include "lobby/VerdaneLobbyScroll.h"
#include "progression/DailyTasksManager.h"

namespace {

// What a launch of a product shows: the lobby it reaches, its rooms, the managers of its skin.
struct Start {
    std::string lobbyKind, vipLobbyListKind, dailyTasksKind;
    std::string bundleIdentifier;
    std::string firstRoomScene;
    std::int32_t lastPortalIndex = 0;
    std::set<std::string> errors;
};

class ProductStartTest : public StartUpTest {
protected:
    // A first launch of the product on an empty data folder, to its lobby and its VIP lobby.
    Start StartOf(const ProductInfo& product) {
        Start start;
        if (HasFatalFailure()) return start;
        NewWorld();
        ClearFolder();
        engine::LogCapture log;
        EXPECT_TRUE(LaunchPastTheStartScene(product.bundleIdentifier)) << product.bundleIdentifier;
        // A new player's first scene is the bonus wheel's free spin; the lobby follows it.
        ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
        EXPECT_TRUE(Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && !scenes->IsLoading() && scenes->LoadedScene() == Scene::Lobby && LobbyController::Instance();
        })) << product.bundleIdentifier;
        Frames(5);
        if (LobbyController* lobby = LobbyController::Instance()) {
            start.lobbyKind = typeid(*lobby).name();
            if (LobbyScrollController* rooms = lobby->lobbyScroll.Get()) start.lastPortalIndex = rooms->LastPortalIndex();
        }
        if (DailyTasksManager* tasks = DailyTasksManager::Instance()) start.dailyTasksKind = typeid(*tasks).name();
        start.bundleIdentifier = Configuration::Instance().bundleIdentifier;
        if (auto flow = GameContext::GameFlow(); flow && !flow->Games().empty() && flow->Games().front()->Scene)
            start.firstRoomScene = flow->Games().front()->Scene->Url;

        ScenesManager::Instance()->LoadLobby(Scene::LobbyVIP, true);
        EXPECT_TRUE(Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            return !scenes->IsLoading() && scenes->LoadedScene() == Scene::LobbyVIP && LobbyController::Instance();
        })) << product.bundleIdentifier;
        Frames(5);
        if (LobbyController* lobby = LobbyController::Instance())
            if (LobbyScrollController* rooms = lobby->lobbyScroll.Get()) start.vipLobbyListKind = typeid(*rooms).name();
        // The same launch of either product meets the same troubles (no backend here); the bundle id
        // in a message is the product's own.
        for (std::string error : log.Errors()) {
            for (std::size_t at; (at = error.find(product.bundleIdentifier)) != std::string::npos;)
                error.replace(at, product.bundleIdentifier.size(), "<bundle id>");
            start.errors.insert(error);
        }
        ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
        Until([] { return !ScenesManager::Instance()->IsLoading(); });
        return start;
    }
};

// Each product starts in its own lobby with its own rooms; the second one first, so a classic start
// after it in the same process shows that nothing of it stayed behind.
TEST_F(ProductStartTest, EachProductStartsInItsOwnLobbyWithItsRoomsAndManagers) {
    const Start verdane = StartOf(Product::Verdane());
    const Start classic = StartOf(Product::Classic());

    EXPECT_EQ(verdane.bundleIdentifier, Product::VERDANE_ID);
    EXPECT_EQ(verdane.lobbyKind, typeid(VerdaneLobbyController).name());
    EXPECT_EQ(verdane.vipLobbyListKind, typeid(VerdaneBingoVipLobbyScrollController).name());
    EXPECT_EQ(verdane.dailyTasksKind, typeid(DailyTasksManagerVerdane).name());
    EXPECT_NE(verdane.firstRoomScene.find("/verdane/rooms/"), std::string::npos) << verdane.firstRoomScene;
    // A page holds three portals on this screen, four on a wider one: a later page has rooms too.
    EXPECT_GT(verdane.lastPortalIndex, 4);

    EXPECT_EQ(classic.bundleIdentifier, Product::CLASSIC_ID);
    EXPECT_EQ(classic.lobbyKind, typeid(BingoLobbyController).name());
    EXPECT_EQ(classic.vipLobbyListKind, typeid(BingoVipLobbyScrollController).name());
    EXPECT_EQ(classic.dailyTasksKind, typeid(DailyTasksManager).name());
    EXPECT_NE(classic.firstRoomScene.find("/android/rooms/"), std::string::npos) << classic.firstRoomScene;

    // Nothing the second product reads is missing where the classic one finds it (a tag, a template).
    for (const std::string& error : verdane.errors) EXPECT_TRUE(classic.errors.count(error)) << error;
}

}  // namespace
