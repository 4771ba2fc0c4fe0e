/*
 * Drives the two disk-space warnings, which share one view class but differ in how they end. The
 * view turns button clicks into events, and the controllers subscribe to them in Start: the
 * low-space popup closes on either choice, while the critical one stays until the cache is
 * unblocked or the player quits. The popups manager's two show methods at the end find the
 * template, set the popup up and only then show it, since Start relies on what the set-up stored.
 */
#include "content/DiskSpacePopups.h"

#include <exception>

#include "analytics/Analytic.h"
#include "content/DownloadManager.h"
#include "core/AndroidUtility.h"
#include "core/ApplicationManager.h"
#include "core/Logger.h"
#include "engine/Application.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "services/android/AndroidPlatform.h"
#include "ui/PopupsManager.h"

// ----- FreeUpSpaceDialog -------------------------------------------------------------------------

bool FreeUpSpaceDialog::CanShow() {
    // Level 24 gives false and the ordinary button row, level 25 gives true and the row with the
    // free-up button.
    return AndroidUtility::AndroidApiLevel() > 24;
}

void FreeUpSpaceDialog::Show() {
    try {
        auto& android = services::AndroidPlatform::Instance();
        // The action name is read from the Android class at run time. The lookup stands inside the
        // try, so an exception from it is handled like one from opening the screen.
        std::string action = android.GetStaticStringField("android.os.storage.StorageManager", "ACTION_MANAGE_STORAGE");
        android.StartActivityForResult(action, REQUEST_CODE);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to open the storage settings: ") + e.what(), LoggerGroups::UNGROUPED);
        Analytic::SendError("error_intent_manage_storage", std::current_exception());
    }
}

// ----- NotEnoughDiskSpacePopupView ---------------------------------------------------------------

void NotEnoughDiskSpacePopupView::Setup(bool showFreeUpButtons) {
    // The two rows get opposite states, so they are not shown together; a row missing from the
    // template is skipped.
    if (engine::GameObject* row = freeUpButtons.Get()) row->SetActive(showFreeUpButtons);
    if (engine::GameObject* row = ordinaryButtons.Get()) row->SetActive(!showFreeUpButtons);
}

void NotEnoughDiskSpacePopupView::Start() {
    PopupView::Start();
    // The click handlers hold this reference instead of a bare pointer, so a click that arrives
    // after the view is gone does nothing.
    engine::Ref<NotEnoughDiskSpacePopupView> self(this);
    if (engine::UIButton* button = freeUpSpaceButton.Get())
        engine::EventDelegate::Add(button->onClick, [self] {
            if (auto* view = self.Get()) view->OnFreeUpSpaceButtonClicked();
        });
    // Works on a copy, so the single button joins the loop without being added to the reflected
    // list. An unset button is skipped by the null check below.
    std::vector<engine::Ref<engine::UIButton>> oks = okButtons;
    oks.push_back(okButton);
    for (auto& ok : oks)
        if (engine::UIButton* button = ok.Get())
            engine::EventDelegate::Add(button->onClick, [self] {
                if (auto* view = self.Get()) view->OnOkButtonClicked();
            });
    for (auto& retry : retryButtons)
        if (engine::UIButton* button = retry.Get())
            engine::EventDelegate::Add(button->onClick, [self] {
                if (auto* view = self.Get()) view->OnRetryButtonClicked();
            });
}

void NotEnoughDiskSpacePopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    // The quoted names are plain text, separate from the members: renaming a member does not
    // rename its key.
    f.Ref("freeUpSpaceButton", freeUpSpaceButton);
    f.Ref("okButton", okButton);
    f.Refs("okButtons", okButtons);
    f.Refs("retryButtons", retryButtons);
    f.Ref("freeUpButtons", freeUpButtons);
    f.Ref("ordinaryButtons", ordinaryButtons);
}

// ----- LowDiskSpacePopupController ---------------------------------------------------------------

NotEnoughDiskSpacePopupView* LowDiskSpacePopupController::View() {
    // Null when there is no view or it is of another type; each caller tests for that.
    return dynamic_cast<NotEnoughDiskSpacePopupView*>(PopupView());
}

void LowDiskSpacePopupController::Setup() {
    if (auto* view = View()) view->Setup(FreeUpSpaceDialog::CanShow());
}

void LowDiskSpacePopupController::Start() {
    AnimatedPopupController::Start();
    auto* view = View();
    if (!view) return;
    // The handler captures this controller, so the subscription is kept in one of its own members.
    freeUp = view->FreeUpSpaceButtonClicked.Add([this] {
        FreeUpSpaceDialog::Show();
        HideInternal(true);
    });
    ok = view->OkButtonClicked.Add([this] { HideInternal(true); });
}

// ----- NotEnoughDiskSpacePopupController ---------------------------------------------------------

NotEnoughDiskSpacePopupView* NotEnoughDiskSpacePopupController::View() {
    return dynamic_cast<NotEnoughDiskSpacePopupView*>(PopupView());
}

void NotEnoughDiskSpacePopupController::Initialize(DownloadManager* downloads, ApplicationManager* application) {
    downloadManager = downloads;
    // Kept beside the reference to tell two cases apart in Start: no manager was given, and the
    // popup stays open, or the manager has since gone, and the popup closes.
    hasDownloadManager = downloads != nullptr;
    applicationManager = application;
    if (auto* view = View()) view->Setup(FreeUpSpaceDialog::CanShow());
}

void NotEnoughDiskSpacePopupController::Start() {
    // The base start is left out on purpose: the close button quits here instead of closing.
    if (auto* view = View()) {
        // Unlike in the low-space popup, the popup stays open here, because downloads remain
        // stopped until the space is really there.
        freeUp = view->FreeUpSpaceButtonClicked.Add([] { FreeUpSpaceDialog::Show(); });
        ok = view->OkButtonClicked.Add([this] { Quit(); });
        close = view->CloseClicked.Add([this] { Quit(); });
        retry = view->RetryButtonClicked.Add([this] {
            if (DownloadManager* downloads = downloadManager.Get())
                if (ICache* cache = downloads->Cache()) cache->CheckBlockedState();
            // The check just made may already have closed the popup through the unblocked event;
            // the IsShowing test inside keeps it from being hidden twice.
            CloseIfUnblocked();
        });
    }
    if (!hasDownloadManager) return;
    DownloadManager* downloads = downloadManager.Get();
    // The cache may have been unblocked between the request for the popup and its start. The event
    // for that has passed, so waiting for it would leave the popup open.
    if (!downloads || !downloads->IsCacheBlocked()) {
        HideInternal(true);
        return;
    }
    unblocked = downloads->CacheUnblocked().Add([this] { HideInternal(true); });
}

void NotEnoughDiskSpacePopupController::CloseIfUnblocked() {
    DownloadManager* downloads = downloadManager.Get();
    if (downloads && !downloads->IsCacheBlocked() && IsShowing()) HideInternal(true);
}

void NotEnoughDiskSpacePopupController::Quit() {
    if (ApplicationManager* application = applicationManager.Get()) {
        application->QuitWithDelay();
        return;
    }
    // Without an application manager the popup runs its own delayed quit. The coroutine is static
    // and touches no member of the popup.
    StartCoroutine(QuitLater());
}

engine::Routine NotEnoughDiskSpacePopupController::QuitLater() {
    // Real time, so a game paused by a zero time scale still quits after a tenth of a second.
    co_await engine::WaitForSecondsRealtime{0.1f};
    engine::Application::Quit(0);
}

void NotEnoughDiskSpacePopupController::OnDestroy() {
    // Dropped before the base clean-up, so a cache unblocked later does not call into a destroyed
    // popup.
    unblocked.Reset();
    AnimatedPopupController::OnDestroy();
}

void RegisterDiskSpacePopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<LowDiskSpacePopupController>("LowDiskSpacePopupController");
    R::Register<NotEnoughDiskSpacePopupController>("NotEnoughDiskSpacePopupController");
    R::Register<NotEnoughDiskSpacePopupView>("NotEnoughDiskSpacePopupView");
}

// The popups manager opens the disk-space warnings here, beside them.
LowDiskSpacePopupController* PopupsManager::ShowLowDiskSpacePopup(bool immediately) {
    // When the stamp is refused no popup is created and the caller gets null, as it does for an
    // unknown path or a popup that could not be made.
    if (!TryStampWarning(lastCheckDiskSpacePopupTime, immediately, true)) return nullptr;
    auto path = GetPath(Popup::NOT_ENOUGH_DISK_SPACE);
    if (!path) return nullptr;
    auto* popup = GetPopup<LowDiskSpacePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup();
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

NotEnoughDiskSpacePopupController* PopupsManager::ShowNotEnoughDiskSpacePopup(ApplicationManager* applicationManager) {
    // The result is ignored on purpose of the flow: the critical popup is shown whatever the stamp
    // says. It uses the same time field as the low-space warning, so the two share their timing.
    TryStampWarning(lastCheckDiskSpacePopupTime, true, true);
    auto path = GetPath(Popup::NOT_ENOUGH_DISK_SPACE_CRITICAL);
    if (!path) return nullptr;
    auto* popup = GetPopup<NotEnoughDiskSpacePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // Must precede showing: Start returns early, without watching the cache, while no download
    // manager has been stored.
    popup->Initialize(downloadManager.Get(), applicationManager);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
