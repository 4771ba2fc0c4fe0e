/*
 * Fills a popup with selectable avatar pictures, downloads them, and keeps the URL that the player
 * confirms with OK. The controller's Setup lets the view build its items and start the loading
 * routine, then reads back the current avatar. An item whose toggle turns on raises Selected, and
 * the view stores that item's URL. The controller copies the stored URL only on OK, so closing the
 * popup keeps the earlier value. The loading routine learns an item's outcome by polling its
 * loaded flag and error.
 */
#include "ui/ProfileSettingsAvatarPopup.h"

#include "content/DownloadManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/ImagesConfiguration.h"
#include "engine/World.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "player/PictureLoader.h"
#include "player/Player.h"

// ----- AvatarToogleItem -----

void AvatarToogleItem::Setup(const std::string& avatarUrl) {
    avatar = avatarUrl;
}

// The view's avatar already equals this item's URL when CreateAvatars calls this, so the
// preselection holds even if Start has not yet installed the toggle's handler.
void AvatarToogleItem::Select() {
    if (engine::UIToggle* t = toogle.Get()) t->Set(true);
}

// A download still running is stopped first, so that two routines never write to the same item.
void AvatarToogleItem::Load() {
    if (download) StopCoroutine(download);
    download = StartCoroutine(Download());
}

engine::Routine AvatarToogleItem::Download() {
    // The loader goes with the routine's frame: released however the routine ends.
    std::unique_ptr<IPictureLoader> loader = PictureLoader::Create(avatar, true);
    loader->Load();
    while (!loader->IsDone()) co_await engine::NextFrame{};
    // An empty error text means success. Only success hides the loading indicator; after a failure
    // it stays visible.
    if (loader->Error().empty()) {
        if (engine::UITexture* t = avatarTexture.Get()) t->SetMainTexture(loader->Texture());
        error.reset();
        isLoaded = true;
        if (engine::GameObject* l = loadingObject.Get()) l->SetActive(false);
    } else {
        isLoaded = false;
        error = loader->Error();
    }
    download = {};
}

void AvatarToogleItem::Start() {
    engine::UIToggle* t = toogle.Get();
    if (!t) return;
    engine::Ref<AvatarToogleItem> self(this);
    // The handler looks the item up through a Ref at each call, so a change arriving after the
    // item is gone does nothing.
    engine::EventDelegate::Set(t->onChange, [self] {
        AvatarToogleItem* item = self.Get();
        // The toggle also reports being turned off. Checking the value means that moving from one
        // picture to another raises Selected for the new one only.
        if (item && item->toogle && item->toogle->value()) item->Selected.Invoke(*item, *EventArgs::Empty());
    });
}

void AvatarToogleItem::Reflect(engine::Fields& f) {
    f.Ref("loadingObject", loadingObject);
    f.Ref("avatarTexture", avatarTexture);
    f.Ref("toogle", toogle);
    f.Ref("frame", frame);
}

// ----- ProfileSettingsAvatarPopupView -----

void ProfileSettingsAvatarPopupView::Setup(Player* player, const ImagesConfiguration* configuration) {
    CreateAvatars(player, configuration);
    // A routine left from an earlier opening would walk the new items alongside the new routine,
    // so it is stopped first.
    if (loading) StopCoroutine(loading);
    loading = StartCoroutine(LoadAvatars());
}

void ProfileSettingsAvatarPopupView::Start() {
    PopupView::Start();
    engine::Ref<ProfileSettingsAvatarPopupView> self(this);
    EngineObjectUtility::SetClickHandler(okBtn.Get(), [self] {
        if (ProfileSettingsAvatarPopupView* view = self.Get()) view->OkClicked.Invoke();
    });
}

// Makes one item under the grid, or under the view itself when there is no grid. Returns null,
// with nothing left behind, when the template yields no AvatarToogleItem. Names count from 1, as
// items has not grown yet: the first is "Avatar1".
AvatarToogleItem* ProfileSettingsAvatarPopupView::AddItem(const std::string& url) {
    engine::GameObject* parent = grid ? &grid->gameObject() : &gameObject();
    engine::GameObject* made = engine::Instantiate(itemTemplate, parent, engine::Placement::Reset);
    AvatarToogleItem* item = made ? made->GetComponent<AvatarToogleItem>() : nullptr;
    if (!item) {
        Logger::LogError("The avatar item template has no AvatarToogleItem", LoggerGroups::POPUPS_MANAGER);
        if (made) engine::DestroyImmediate(made);
        return nullptr;
    }
    made->SetName("Avatar" + std::to_string(items.size() + 1));
    item->Setup(url);
    items.emplace_back(item);
    itemSubscriptions.push_back(item->Selected.Add([this](AvatarToogleItem& sender, const EventArgs&) {
        avatar = sender.Avatar();
    }));
    return item;
}

void ProfileSettingsAvatarPopupView::CreateAvatars(Player* player, const ImagesConfiguration* configuration) {
    // Set up again (the popup opened once more): the list is made anew.
    itemSubscriptions.clear();
    // The old objects go at once, so the Reposition below lays out the new items alone.
    for (auto& item : items)
        if (AvatarToogleItem* i = item.Get()) engine::DestroyImmediate(&i->gameObject());
    items.clear();
    // Without a player or a current avatar this is an empty string.
    avatar = player ? player->PersonalData().CurrentAvatar().value_or("") : "";
    AvatarToogleItem* preselected = nullptr;
    if (player && player->ConnectedToFacebook() && player->FacebookData() &&
        !player->FacebookData()->PictureUrl.empty()) {
        AvatarToogleItem* item = AddItem(player->FacebookData()->PictureUrl);
        // A later match replaces an earlier one, so a default picture with the same URL as the
        // Facebook picture is the one preselected.
        if (item && item->Avatar() == avatar) preselected = item;
    }
    if (configuration) {
        // The numbers run from 1 up to and including the count: a count of 3 formats the template
        // with 1, 2 and 3.
        for (std::int32_t i = 1; i <= configuration->defaultImagesCount; ++i) {
            std::string url;
            try {
                url = engine::Format(configuration->defaultImageUrlTemplate, i);
            } catch (const std::exception& e) {
                Logger::LogError(std::string("The default avatar address does not format: ") + e.what(),
                                 LoggerGroups::POPUPS_MANAGER);
                // The same template serves each number, so one failure ends the loop instead of
                // logging once per picture.
                break;
            }
            AvatarToogleItem* item = AddItem(url);
            if (item && item->Avatar() == avatar) preselected = item;
        }
    }
    // The grid must be laid out before CenterOn, which reads the items' world positions.
    if (engine::UIGrid* g = grid.Get()) g->Reposition();
    if (preselected) {
        preselected->Select();
        CenterOn(preselected);
    }
}

// Springs the panel so that the target's row comes to where the first item's row is now. Both
// points share the target's x, so an unrotated panel moves only vertically. With the first item at
// y 100, the target at y -200 and an unscaled panel at y 0, t.y - c.y is -300 and the panel goes
// to y 300.
void ProfileSettingsAvatarPopupView::CenterOn(AvatarToogleItem* target) {
    engine::UIScrollView* view = scrollView.Get();
    engine::UIPanel* panel = view ? view->panel() : nullptr;
    if (!target || !panel || items.empty() || !items.front()) return;
    engine::Vector3 first = items.front()->gameObject().position();
    engine::Vector3 targetWorld = target->gameObject().position();
    engine::Vector3 centre{targetWorld.x, first.y, first.z};
    engine::GameObject& p = panel->gameObject();
    engine::Vector3 t = p.InverseTransformPoint(targetWorld);
    engine::Vector3 c = p.InverseTransformPoint(centre);
    engine::Vector3 local = p.localPosition();
    engine::Vector3 destination{local.x - (t.x - c.x), local.y - (t.y - c.y), local.z};
    engine::SpringPanel* spring = engine::SpringPanel::Begin(&p, destination, CENTRING_STRENGTH);
    engine::Ref<engine::UIScrollBar> bar = scrollBar;
    // The scroll bar is enabled once the movement has ended; it may be gone by then, hence the
    // Ref.
    if (spring) spring->onFinished = [bar] {
        if (engine::UIScrollBar* b = bar.Get()) b->SetEnabled(true);
    };
}

engine::Routine ProfileSettingsAvatarPopupView::LoadAvatars() {
    std::size_t count = 0;
    // Items already loaded are skipped in later passes, and an empty list ends the loop at once.
    for (int attempt = 0; count < items.size() && attempt < LOADING_PASSES; ++attempt) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            AvatarToogleItem* item = items[i].Get();
            if (!item || item->IsLoaded()) continue;
            item->Load();
            // The item can be destroyed while the routine is suspended. The Ref then reads as
            // null, which ends the wait without counting the item.
            engine::Ref<AvatarToogleItem> watched(item);
            while (watched && !watched->IsLoaded() && !watched->Error()) co_await engine::NextFrame{};
            if (watched && watched->IsLoaded()) ++count;
        }
        // With pictures still outstanding, the routine waits frame by frame until a download
        // manager exists and says it can load.
        if (count < items.size())
            while (true) {
                DownloadManager* downloads = DownloadManager::Instance();
                if (downloads && downloads->CanLoad()) break;
                co_await engine::NextFrame{};
            }
    }
    loading = {};
}

void ProfileSettingsAvatarPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("grid", grid);
    f.Asset("itemTemplate", itemTemplate);
    f.Ref("okBtn", okBtn);
    f.Ref("scrollBar", scrollBar);
    f.Ref("scrollView", scrollView);
}

// ----- ProfileSettingsAvatarPopupController -----

ProfileSettingsAvatarPopupView* ProfileSettingsAvatarPopupController::View() {
    // Null when the popup's view is of another kind; the callers check for it.
    return dynamic_cast<ProfileSettingsAvatarPopupView*>(PopupView());
}

void ProfileSettingsAvatarPopupController::Setup() {
    ProfileSettingsAvatarPopupView* view = View();
    if (!view) return;
    const auto& config = GameContext::BingoConfig();
    // Without a configuration the list can still hold the Facebook picture.
    view->Setup(Player::Instance(), config ? config->ImagesConfiguration().get() : nullptr);
    // Read after the view's Setup, which is what sets it.
    avatar = view->Avatar();
}

void ProfileSettingsAvatarPopupController::Start() {
    ProfileSettingsAvatarPopupView* view = View();
    if (!view) return;
    closeClicked = view->CloseClicked.Add([this] { HideInternal(true); });
    okClicked = view->OkClicked.Add([this] {
        // The choice is taken over before hiding, so Avatar() is up to date once the popup starts
        // to close.
        if (ProfileSettingsAvatarPopupView* v = View()) avatar = v->Avatar();
        HideInternal(true);
    });
}
