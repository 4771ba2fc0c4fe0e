#include "app/StartScene.h"

#include "app/SampleScreen.h"

#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "core/Singleton.h"

void RegisterStartScene(engine::World& world) {
    world.RegisterScene(StartSceneName, [](engine::World&) {
        // The manager templates of the start scene; each later manager adds its own.
        engine::GameObject* managers = engine::GameObject::Create("SingletonManager");
        managers->AddComponent<SingletonManager>(std::vector<SingletonTemplate>{});
        Dispatcher::Initialize();
        // The toolkit's sample screen, until the game's own screens take its place.
        CreateSampleScreen();
        Logger::Log("Start scene loaded", LoggerGroups::SCENES);
    });
}
