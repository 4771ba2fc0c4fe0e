/*
 * Supplies ScenesManager and EMail with callbacks into the download, round, gift shop, popup,
 * backend and player code. RegisterBaseHooks installs them, and each looks up the singletons it
 * needs when it is called, so these need not exist at registration.
 */
#include "core/startup/BaseHooks.h"

#include <memory>
#include <utility>

#include "backend/PlayFabManager.h"
#include "content/Cache.h"
#include "content/DownloadManager.h"
#include "content/LoadAssetBundlesAction.h"
#include "core/EMail.h"
#include "core/ScenesManager.h"
#include "game/GameControllerBase.h"
#include "monetization/GameLogicAdapter.h"
#include "player/Player.h"
#include "progression/KittyGiftShopControllerBase.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

// Scenes and rooms share this step. It loads under the same key that releaseBundle passes when it
// drops a reference, so the two must stay equal.
template <class Content>
ExecutingActionPtr BundlesStep(const std::shared_ptr<Content>& content, std::function<void()> failed) {
    auto step = std::make_shared<LoadAssetBundlesAction>(content, DownloadManager::Instance(),
                                                         ScenesManager::DOWNLOAD_KEY);
    step->FailedToLoad.AddToken(std::move(failed));
    return step;
}

void OfferRetry(std::function<void()> closed) {
    PopupsManager* popups = PopupsManager::Instance();
    if (!popups || popups->IsDestroyed()) return;
    // The download's own error message is the natural place to offer the retry; without one, it opens.
    MessagePopupController* message = popups->FindErrorMessage();
    if (!message) message = popups->TryShowCheckInternetConnectionPopup(true);
    if (!message) return;
    // The subscription number is known only after AddToken returns, yet the callback needs it.
    // Both therefore share this integer, which holds 0 until the assignment below fills it.
    auto token = std::make_shared<int>(0);
    engine::Ref<PopupController> popup(message);
    *token = message->Hidden.AddToken(
        [closed = std::move(closed), token, popup](PopupController&, const EventArgs&) {
            // Unsubscribes first, so that one offer leads to one retry; a message shown again
            // later would otherwise run this callback too.
            if (PopupController* p = popup.Get()) p->Hidden.Remove(*token);
            closed();
        });
}

}  // namespace

void RegisterBaseHooks() {
    ScenesManager::Hooks hooks;
    hooks.sceneBundles = [](const std::shared_ptr<Scene>& scene, std::function<void()> failed) {
        return BundlesStep(scene, std::move(failed));
    };
    hooks.roomBundles = [](const std::shared_ptr<Game>& room, std::function<void()> failed) {
        return BundlesStep(room, std::move(failed));
    };
    hooks.releaseBundle = [](const std::string& url) {
        if (DownloadManager* downloads = DownloadManager::Instance())
            downloads->RemoveReferenceFromAssetBundle(url, ScenesManager::DOWNLOAD_KEY);
    };
    hooks.startRound = [](const std::shared_ptr<Game>& room) {
        if (GameControllerBase* controller = GameControllerBase::Instance()) controller->StartGame(room);
    };
    hooks.openGiftShop = [](std::int32_t oldPlayerLevel) {
        if (KittyGiftShopControllerBase* shop = KittyGiftShopControllerBase::Instance())
            shop->oldPlayerLevel = oldPlayerLevel;
    };
    hooks.offerRetry = OfferRetry;
    ScenesManager::SetHooks(std::move(hooks));

    // The account is put together at each request, so an id or name that arrives after
    // registration is included. A source that is missing leaves its field at the default, and an
    // unset player name becomes an empty string.
    EMail::SetSources(Cache::GetFreeSpace, [] {
        EMail::Account account;
        if (PlayFabManager* backend = PlayFabManager::Instance()) account.playFabId = backend->PlayFabId();
        if (Player* player = Player::Instance(); player && player->HasData())
            account.playerName = player->PersonalData().CurrentName().value_or(std::string());
        const auto& sources = GameLogicAdapter::Sources();
        if (sources.titleId) account.titleId = sources.titleId();
        account.consoleBaseUrl = sources.consoleBaseUrl;
        return account;
    });
}
