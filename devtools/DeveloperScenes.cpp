#include "devtools/DeveloperScenes.h"

#include "devtools/DevtoolsComponents.h"
#include "engine/template/Template.h"

const std::vector<std::string>& DeveloperSceneNames() {
    static const std::vector<std::string> names = {"TestLog", "TestPatternInput", "TestDownloadManager",
                                                   "TestAppsflyer", "TestPlayfab", "TestPatternsGenerator",
                                                   "TestSpecialBonus"};
    return names;
}

void RegisterDeveloperScenes(engine::World& world) {
    RegisterDevtoolsComponents();
    for (const std::string& name : DeveloperSceneNames())
        world.RegisterScene(name, [name](engine::World&) { engine::Instantiate(engine::Template::Load("Screens/Test/" + name)); });
}
