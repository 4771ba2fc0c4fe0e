#include "app/StartScene.h"

#include "app/HeadlessPlayer.h"
#include "backend/PlayFabManager.h"
#include "backend/SignInWithAppleManager.h"
#include "backend/TimeManager.h"
#include "content/DownloadManager.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/InputManager.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/PrivacyPolicyManager.h"
#include "core/QualityManager.h"
#include "core/ScenesManager.h"
#include "core/Singleton.h"
#include "core/ZizoBridge.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowManager.h"
#include "core/startup/BaseHooks.h"
#include "devtools/DebugManager.h"
#include "engine/audio/Sound.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Template.h"
#include "engine/ui/UIRoot.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyScenes.h"
#include "lobby/TutorialController.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentManager.h"
#include "monetization/ShopActionsRegistry.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "progression/DailyTasksManager.h"
#include "progression/ProgressionComponents.h"
#include "services/consent/UserMessagingPlatform.h"
#include "ui/GameCharacterProvider.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"
#include "ui/UIComponents.h"

namespace {

// The depth of the first popup on the stack.
constexpr int kStartPopupDepth = 10;
// The popups' tree stacks above every scene's, as the popups' own camera does: a popup placed below
// the stack (the round setup at -100) is still drawn over the room and takes its taps.
constexpr int kPopupsRootDepth = 1;

// The popups live under the manager, in a UI tree of their own that outlives the scenes.
void SetUpPopupsManager(PopupsManager& manager) {
    engine::GameObject* parent = engine::GameObject::Create("Popups", &manager.gameObject());
    parent->SetLayer(engine::Layers::UI);
    auto* root = parent->AddComponent<engine::UIRoot>();
    root->manualHeight = 720;
    root->depth = kPopupsRootDepth;
    manager.SetPopupsParent(parent);
    manager.SetStartPopupDepth(kStartPopupDepth);
}

// The overlay's views: up from the start (it counts as showing until the first release), the wait
// view and the splash hidden.
void SetUpLoadingScreen(LoadingScreen& overlay) {
    engine::GameObject* views = engine::Instantiate(engine::Template::Load("Screens/LoadingScreen"),
                                                    &overlay.gameObject(), engine::Placement::Reset);
    if (!views) return;
    overlay.SetView(views->Find("View"));
    overlay.SetWaitView(views->Find("WaitView"));
    overlay.SetPopupView(views->Find("Splash"));
}

// The sound groups and playlists of the audio package.
void SetUpAudio(AudioManager&) {
    if (auto bank = engine::SoundBank::Load("Audio/SoundGroups")) engine::SoundSystem::Get().Load(*bank);
}

// Every manager exists before the privacy manager starts the launch, which therefore comes last. The
// second skin's product has its own kinds of a few of them, under the same names.
std::vector<SingletonTemplate> ManagerTemplates() {
    const bool verdane = Product::IsVerdane();
    return {
        SingletonTemplate::Of<LoadingScreen>("LoadingScreen", SetUpLoadingScreen),
        SingletonTemplate::Of<PopupsManager>("PopupsManager", SetUpPopupsManager),
        SingletonTemplate::Of<DebugManager>("DebugManager"),
        SingletonTemplate::Of<BingoResourcesManager>("BingoResourcesManager"),
        SingletonTemplate::Of<Player>("Player"),
        SingletonTemplate::Of<PlayFabManager>("PlayFabManager"),
        SingletonTemplate::Of<SignInWithAppleManager>("SignInWithAppleManager"),
        SingletonTemplate::Of<TimeManager>("TimeManager"),
        SingletonTemplate::Of<GameFlowManager>("GameFlowManager"),
        SingletonTemplate::Of<DownloadManager>("DownloadManager"),
        SingletonTemplate::Of<VIPManager>("VIPManager"),
        SingletonTemplate::Of<OffersManager>("OffersManager", SetUpOffersManager),
        SingletonTemplate::Of<PaymentManager>("PaymentManager"),
        SingletonTemplate::Of<ScenesManager>("ScenesManager"),
        verdane ? SingletonTemplate::Of<DailyTasksManagerVerdane>("DailyTasksManager")
                : SingletonTemplate::Of<DailyTasksManager>("DailyTasksManager"),
        SingletonTemplate::Of<AudioManager>("AudioManager", SetUpAudio),
        SingletonTemplate::Of<InputManager>("InputManager"),
        verdane ? SingletonTemplate::Of<VerdaneTutorialController>("TutorialController")
                : SingletonTemplate::Of<TutorialController>("TutorialController"),
        SingletonTemplate::Of<QualityManager>("QualityManager"),
        SingletonTemplate::Of<ZizoBridge>("ZizoBridge"),
        SingletonTemplate::Of<ApplicationManager>("ApplicationManager"),
        SingletonTemplate::Of<PrivacyPolicyManager>("PrivacyPolicyManager"),
    };
}

}  // namespace

void RegisterStartScene(engine::World& world, StartOptions options) {
    if (!Product::Select(options.product)) {
        Logger::LogError("Unknown product \"" + options.product + "\"; the classic product runs",
                         LoggerGroups::UNGROUPED);
        Product::Select(Product::Classic());
    }
    RegisterPopupComponents();
    RegisterUIComponents();
    RegisterOfferComponents();
    RegisterOfferActions();
    RegisterLobbyComponents();
    RegisterShopActions();
    RegisterShopPlugins();
    RegisterBaseHooks();
    // The subsystems' scenes fill only the names still free: a screen registered before keeps its place.
    RegisterProgressionScenes(world);
    RegisterLobbyScenes(world);
    auto& consent = services::UserMessagingPlatform::Instance();
    consent.SetRegion(options.headless ? services::UserMessagingPlatform::Region::OutsideEEA
                                       : services::UserMessagingPlatform::Region::InsideEEA);
    consent.SetAppName(Configuration::Instance().applicationNameForDialogs);
    world.RegisterScene(StartSceneName, [options](engine::World&) {
        engine::GameObject* managers = engine::GameObject::Create("SingletonManager");
        managers->AddComponent<SingletonManager>(ManagerTemplates());
        if (!GameCharacterProvider::Instance())
            engine::Instantiate(engine::Template::Load("Characters/GameCharacterProvider"));
        if (options.headless) {
            engine::GameObject* player = engine::GameObject::Create("HeadlessPlayer");
            player->DontDestroyOnLoad();
            player->AddComponent<HeadlessPlayer>();
        }
        Logger::Log("Start scene loaded", LoggerGroups::SCENES);
    });
}
