#include "app/StartScene.h"

#include "app/SampleScreen.h"

#include "backend/PlayFabManager.h"
#include "content/DownloadManager.h"
#include "core/config/BingoResourcesManager.h"
#include "core/Constants.h"
#include "core/Dispatcher.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Singleton.h"
#include "devtools/DebugManager.h"
#include "engine/template/Template.h"
#include "engine/ui/UIRoot.h"
#include "player/Player.h"
#include "ui/GameCharacterProvider.h"
#include "ui/PopupComponents.h"
#include "ui/PopupsManager.h"
#include "ui/UIComponents.h"

namespace {

// Where popups start drawing: above every panel of the scenes.
constexpr int kStartPopupDepth = 10;

// The popups live under the manager, in a UI tree of their own that outlives the scenes.
void SetUpPopupsManager(PopupsManager& manager) {
    engine::GameObject* parent = engine::GameObject::Create("Popups", &manager.gameObject());
    parent->SetLayer(engine::Layers::UI);
    parent->AddComponent<engine::UIRoot>()->manualHeight = 720;
    manager.SetPopupsParent(parent);
    manager.SetStartPopupDepth(kStartPopupDepth);
}

std::vector<SingletonTemplate> ManagerTemplates() {
    return {
        SingletonTemplate::Of<LoadingScreen>("LoadingScreen"),
        SingletonTemplate::Of<PopupsManager>("PopupsManager", SetUpPopupsManager),
        SingletonTemplate::Of<DebugManager>("DebugManager"),
    };
}

}  // namespace

void RegisterStartScene(engine::World& world) {
    RegisterPopupComponents();
    RegisterUIComponents();
    world.RegisterScene(StartSceneName, [](engine::World&) {
        // The manager templates of the start scene; each later manager adds its own.
        engine::GameObject* managers = engine::GameObject::Create("SingletonManager");
        managers->AddComponent<SingletonManager>(ManagerTemplates());
        Dispatcher::Initialize();
        if (!GameCharacterProvider::Instance())
            engine::Instantiate(engine::Template::Load("Characters/GameCharacterProvider"));
        if (PopupsManager* popups = PopupsManager::Instance())
            popups->Initialize(Player::Instance(), GameContext::BingoConfig(),
                               BingoResourcesManager::Instance(), PlayFabManager::Instance(),
                               DownloadManager::Instance(), LoadingScreen::Instance());
        // The toolkit's sample screen, until the game's own screens take its place.
        CreateSampleScreen();
        // The start scene is up: the overlay's first release lets waiting popups show.
        LoadingScreen::Hide(Constants::LoadingSource::SCENE_LOADER);
        Logger::Log("Start scene loaded", LoggerGroups::SCENES);
    });
}
