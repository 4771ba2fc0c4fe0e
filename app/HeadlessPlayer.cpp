/*
 * Answers the popup currently on top by calling its view's own handlers, at most one popup per
 * Update. A popup that has not finished appearing, or whose view is missing, is tried again at the
 * next Update.
 */
#include "app/HeadlessPlayer.h"

#include "backend/popups/BackendPopups.h"
#include "ui/ConsentPopups.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

void HeadlessPlayer::Update() {
    PopupsManager* popups = PopupsManager::Instance();
    if (!popups) return;
    auto* popup = dynamic_cast<AnimatedPopupController*>(popups->GetCurrentPopup());
    if (!popup || !popup->IsShowing()) return;
    if (dynamic_cast<AllowNotificationsPopupController*>(popup)) {
        if (::PopupView* view = popup->PopupView()) view->OnCloseClicked();
        return;
    }
    // Nobody is there to log in to Facebook: the returning player plays as a guest.
    if (auto* login = dynamic_cast<LoginPopupController*>(popup)) {
        if (LoginPopupView* view = login->View()) view->GuestSelected.Invoke();
        return;
    }
    // The age question is recognised by its path, the other two by their type. Ok is pressed only
    // if the match is also a message popup with a view.
    bool question = popup->Path == popups->GetPath(Popup::VERIFY_YOUR_AGE) ||
                    dynamic_cast<PrivacyPolicyAndTermsOfUsePopupController*>(popup) ||
                    dynamic_cast<DownloadingDataConsentPopupController*>(popup);
    if (!question) return;
    if (auto* message = dynamic_cast<MessagePopupController*>(popup))
        if (MessagePopupView* view = message->MessagePopupView()) view->OnOkClick();
}
