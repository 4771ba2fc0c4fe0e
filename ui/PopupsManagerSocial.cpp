// The popups of friends and gifts.
#include "ui/PopupsManager.h"

#include <string>

#include "core/Logger.h"

namespace {

// One opener shared by the whole program, created empty on first use. That makes it ready even if
// SetGiftsPopupOpener is called during static initialisation.
PopupsManager::GiftsPopupOpener& GiftsOpener() {
    static PopupsManager::GiftsPopupOpener opener;
    return opener;
}

}  // namespace

void PopupsManager::SetGiftsPopupOpener(GiftsPopupOpener opener) { GiftsOpener() = std::move(opener); }

// With no opener set, this logs the requested tab as a number and returns null; otherwise the
// opener's own result is returned.
PopupController* PopupsManager::ShowGiftsPopup(FriendsList* friendsList, GiftsList* giftsList, GiftPopupMode mode) {
    const GiftsPopupOpener& opener = GiftsOpener();
    if (!opener) {
        Logger::LogError("The gifts popup cannot open: the game has no gifts popup (tab " +
                             std::to_string(static_cast<std::int32_t>(mode)) + ")",
                         LoggerGroups::POPUPS_MANAGER);
        return nullptr;
    }
    return opener(*this, friendsList, giftsList, mode);
}
