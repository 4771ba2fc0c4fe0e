/*
 * Registers the test scenes by name and can open one once the game has settled in a lobby. A
 * scene's name is also its template's name under Screens/Test, so the two must stay equal. The
 * delayed opening runs in a coroutine on a temporary object, which loads the scene by its
 * registered name and then destroys itself.
 */
#include "devtools/DeveloperScenes.h"

#include <algorithm>

#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "devtools/DevtoolsComponents.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "ui/PopupsManager.h"

const std::vector<std::string>& DeveloperSceneNames() {
    static const std::vector<std::string> names = {"TestLog", "TestPatternInput", "TestDownloadManager",
                                                   "TestAppsflyer", "TestPlayfab", "TestPatternsGenerator",
                                                   "TestSpecialBonus", "TestAudio", "TestQuestPopups"};
    return names;
}

void RegisterDeveloperScenes(engine::World& world) {
    RegisterDevtoolsComponents();
    for (const std::string& name : DeveloperSceneNames())
        world.RegisterScene(name, [name](engine::World&) { engine::Instantiate(engine::Template::Load("Screens/Test/" + name)); });
}

bool DeveloperSceneNeedsGame(const std::string& name) {
    static const std::vector<std::string> needing = {"TestSpecialBonus", "TestAudio", "TestQuestPopups"};
    return std::find(needing.begin(), needing.end(), name) != needing.end();
}

namespace {

// Waits on its own surviving object for the first lobby, then leaves it for the test scene.
class DeveloperSceneOpener : public engine::Component {
public:
    std::string scene;

protected:
    void Start() override {
        // The lambda captures nothing and takes the object as a parameter, because the coroutine
        // keeps its parameters while captures would die with the temporary lambda.
        StartCoroutine([](DeveloperSceneOpener* self) -> engine::Routine {
            co_await engine::WaitUntil{[] {
                const std::string& active = engine::SceneManager::GetActiveSceneName();
                ScenesManager* scenes = ScenesManager::Instance();
                LoadingScreen* overlay = LoadingScreen::Instance();
                // A lobby name alone is not enough, as loading or the overlay may still be going
                // on. A missing scenes manager counts as not ready, a missing overlay as not
                // showing.
                return (active == Scene::Lobby || active == Scene::LobbyVIP) && scenes && !scenes->IsLoading() &&
                       !(overlay && overlay->IsShowing());
            }};
            // Whatever the lobby queued on arrival (notes, offers) would stand over the test scene.
            co_await engine::NextFrame{};
            if (PopupsManager* popups = PopupsManager::Instance()) popups->HideAllPopups(false);
            engine::SceneManager::LoadSceneAsync(self->scene);
            // The object outlives scene changes, so it has to be removed by hand, after its scene
            // name was used.
            engine::Destroy(&self->gameObject());
        }(this));
    }
};

}  // namespace

void OpenDeveloperSceneAfterStart(const std::string& name) {
    engine::GameObject* object = engine::GameObject::Create("DeveloperSceneOpener");
    // Without this the scene changes on the way to the lobby would destroy the waiting object.
    object->DontDestroyOnLoad();
    object->AddComponent<DeveloperSceneOpener>()->scene = name;
}
