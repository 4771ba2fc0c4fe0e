/*
 * Gives the popups manager the objects its popups work with. The longer Initialize stores four
 * further managers and then delegates to the shorter one, which stores the rest, looks up two
 * layers by name and creates the path provider.
 */
#include "ui/PopupsManager.h"

#include "backend/PlayFabManager.h"
#include "content/DownloadManager.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/LoadingScreen.h"
#include "core/PrivacyPolicyManager.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "engine/GameObject.h"
#include "player/Player.h"

// The launch hands the popups manager the backend and the download manager, which the popups they
// concern reach through it; the manager itself knows neither.

void PopupsManager::Initialize(Player* playerValue, std::shared_ptr<BingoConfig> configValue,
                               BingoResourcesManager* resourcesManagerValue,
                               PlayFabManager* playFabManagerValue, DownloadManager* downloadManagerValue,
                               LoadingScreen* loadingScreenValue) {
    player = playerValue;
    // Shares ownership of the configuration. Null is accepted here;
    // ShowDownloadingDataConsentPopup then turns to the one in GameContext.
    config = std::move(configValue);
    resourcesManager = resourcesManagerValue;
    playFabManager = playFabManagerValue;
    downloadManager = downloadManagerValue;
    loadingScreen = loadingScreenValue;
    hiddenLayer = engine::Layers::NameToLayer(HIDDEN_LAYER_NAME);
    loadingScreenLayer = engine::Layers::NameToLayer(LOADING_SCREEN_LAYER_NAME);
    // Comes last, so the fields set above are in place when the provider is made.
    CreatePathProvider();
}

void PopupsManager::Initialize(Player* playerValue, std::shared_ptr<BingoConfig> configValue,
                               BingoResourcesManager* resourcesManagerValue, PlayFabManager* playFabManagerValue,
                               DownloadManager* downloadManagerValue, LoadingScreen* loadingScreenValue,
                               ScenesManager* scenesManagerValue, AudioManager* audioManagerValue,
                               ApplicationManager* applicationManagerValue,
                               PrivacyPolicyManager* privacyPolicyManagerValue) {
    // Stored before delegating, so these too are set when CreatePathProvider runs. Calling the
    // shorter overload directly leaves these four as they were.
    scenesManager = scenesManagerValue;
    audioManager = audioManagerValue;
    applicationManager = applicationManagerValue;
    privacyPolicyManager = privacyPolicyManagerValue;
    Initialize(playerValue, std::move(configValue), resourcesManagerValue, playFabManagerValue, downloadManagerValue,
               loadingScreenValue);
}
