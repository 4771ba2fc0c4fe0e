#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UIButton.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
}
class ApplicationManager;
class DownloadManager;

// Android's storage-management screen, where the player can free space.
class FreeUpSpaceDialog {
public:
    static constexpr int REQUEST_CODE = 100;
    // The screen exists from Android 7.1 (API level 25) on.
    static bool CanShow();
    // Opens it without waiting for a result; a failure is logged and reported, nothing else happens.
    static void Show();
};

// The view of both disk-space popups: a row with the free-up-space button where the storage screen
// can be opened, the ordinary row otherwise.
class NotEnoughDiskSpacePopupView : public PopupView {
public:
    engine::Event<> FreeUpSpaceButtonClicked;
    engine::Event<> OkButtonClicked;
    // Try again: space may have been freed meanwhile (the not-enough popup only).
    engine::Event<> RetryButtonClicked;

    void Setup(bool showFreeUpButtons);
    void OnFreeUpSpaceButtonClicked() { FreeUpSpaceButtonClicked.Invoke(); }
    void OnOkButtonClicked() { OkButtonClicked.Invoke(); }
    void OnRetryButtonClicked() { RetryButtonClicked.Invoke(); }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> freeUpSpaceButton;
    // Optional; a row of its own may bring more of them.
    engine::Ref<engine::UIButton> okButton;
    std::vector<engine::Ref<engine::UIButton>> okButtons;
    std::vector<engine::Ref<engine::UIButton>> retryButtons;
    engine::Ref<engine::GameObject> freeUpButtons;
    engine::Ref<engine::GameObject> ordinaryButtons;

protected:
    void Start() override;
};

// The warning that little space is left: content was still written; the player may free space or go on.
class LowDiskSpacePopupController : public AnimatedPopupController {
public:
    // Called by the popups manager before showing.
    void Setup();

protected:
    void Start() override;

private:
    NotEnoughDiskSpacePopupView* View();
    engine::Subscription freeUp;
    engine::Subscription ok;
};

// The cache is blocked and downloads have stopped: the player frees space (the popup closes by itself
// once the cache unblocks), tries again, or quits the game.
class NotEnoughDiskSpacePopupController : public AnimatedPopupController {
public:
    void Initialize(DownloadManager* downloadManager, ApplicationManager* applicationManager);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    NotEnoughDiskSpacePopupView* View();
    void Quit();
    void CloseIfUnblocked();
    static engine::Routine QuitLater();

    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<ApplicationManager> applicationManager;
    bool hasDownloadManager = false;
    engine::Subscription freeUp;
    engine::Subscription ok;
    engine::Subscription retry;
    engine::Subscription close;
    engine::Subscription unblocked;
};

// The component kinds of the disk-space popups' templates.
void RegisterDiskSpacePopupComponents();
