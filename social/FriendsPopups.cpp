/*
 * Runs the friends popups: the friends list with its invitations, the search for new friends, a
 * friend's profile and the sending of a gift. Views hold the widgets and turn clicks into events;
 * controllers subscribe to these, call FriendsList or GiftsList, and update the view when the
 * answering event arrives. List rows outlive their pooled views, so a row keeps the state and
 * passes it to whichever view it gets. A controller's Setup must run before its Start, which
 * subscribes to the lists given there. Handlers hold an engine::Ref and test it, since an answer
 * can come after the popup is gone.
 */
#include "social/FriendsPopups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "analytics/IBingoAnalytic.h"
#include "backend/ITimeProvider.h"
#include "backend/PlayFabManager.h"
#include "content/LoadersQueues.h"
#include "core/JSONDataSerializer.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardUtility.h"
#include "core/config/SocialConfig.h"
#include "engine/Application.h"
#include "engine/runtime/TextLimits.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIWidget.h"
#include "player/IPlayerData.h"
#include "player/PuzzlesUtility.h"
#include "social/FacebookManager.h"
#include "social/ShareDynamicLinksHelper.h"
#include "ui/AvatarController.h"
#include "ui/PopupsManager.h"
#include "ui/TimerController.h"

namespace {

// A null label is skipped, so a template that lacks one still gets its other texts.
void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}
void SetActive(engine::GameObject* o, bool active) {
    if (o) o->SetActive(active);
}
// Works byte by byte; the cast keeps tolower defined for bytes above 127, which char may hold as
// negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
template <class T, class M>
std::function<void()> Bound(T* self, M method) {
    // The callback holds a Ref instead of the raw pointer, so a call after the object is gone does
    // nothing.
    engine::Ref<T> ref(self);
    return [ref, method] {
        if (T* t = ref.Get()) (t->*method)();
    };
}

}  // namespace

// ----- FriendItemView -----

void FriendItemView::Initialize(ImageLoadersQueue* loader, const FriendPtr& entry, bool scrollEnabled) {
    // Stored before the null check: a null entry replaces the model but leaves the widgets as they
    // were.
    imageLoadersQueue = loader;
    model = entry;
    if (!entry) return;
    SetText(levelLabel.Get(), std::to_string(entry->Level));
    // A pooled view may have shown a nameless friend before, so the other branch has to switch the
    // object on again.
    if (entry->Name.empty()) {
        SetActive(nameObject.Get(), false);
    } else {
        SetActive(nameObject.Get(), true);
        SetText(nameLabel.Get(), entry->Name);
    }
    if (AvatarController* a = avatar.Get()) a->LoadTextures(loader, entry->Country, entry->Frame, entry->Avatar, true);
    EnableDrag(scrollEnabled);
    SetActive(facebookIcon.Get(), !entry->FacebookId.empty());
}

void FriendItemView::EnableDrag(bool enabled) {
    // Applies to all the drag components of the row, as a drag can start on different parts of it.
    for (auto& drag : dragScrollViews)
        if (engine::UIDragScrollView* d = drag.Get()) d->SetEnabled(enabled);
}

void FriendItemView::Free() {
    PoolableObject::Free();
    // A freed view may show another friend next, so its avatar's address is taken out of the
    // loading queue.
    if (AvatarController* a = avatar.Get()) a->RemoveUrlFromQueue();
}

void FriendItemView::Start() {
    // The click is passed on without the entry; the row that owns the view adds its model.
    EngineObjectUtility::SetClickHandler(button.Get(), [ref = engine::Ref<FriendItemView>(this)] {
        if (FriendItemView* v = ref.Get()) v->Clicked.Invoke();
    });
}

void FriendItemView::Reflect(engine::Fields& f) {
    f.Ref("button", button);
    f.Ref("levelLabel", levelLabel);
    f.Ref("avatar", avatar);
    f.Ref("nameLabel", nameLabel);
    f.Ref("nameObject", nameObject);
    f.Refs("dragScrollViews", dragScrollViews);
    f.Ref("facebookIcon", facebookIcon);
}

void InvitationItemView::SetLine(bool visible) { SetActive(line.Get(), visible); }

void InvitationItemView::Start() {
    // The base call wires the click on the row itself; the two buttons come in addition to it.
    FriendItemView::Start();
    engine::Ref<InvitationItemView> ref(this);
    EngineObjectUtility::SetClickHandler(acceptButton.Get(), [ref] {
        if (InvitationItemView* v = ref.Get()) v->AcceptButtonClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(declineButton.Get(), [ref] {
        if (InvitationItemView* v = ref.Get()) v->DeclineButtonClicked.Invoke();
    });
}

void InvitationItemView::Reflect(engine::Fields& f) {
    // The base fields come first; without this call an invitation row would have no labels, avatar
    // or main button.
    FriendItemView::Reflect(f);
    f.Ref("acceptButton", acceptButton);
    f.Ref("declineButton", declineButton);
    f.Ref("line", line);
}

// ----- rows -----

void FriendItem::Initialize(engine::TemplatePtr template_, std::weak_ptr<Pool> pool, ImageLoadersQueue* loader,
                            FriendPtr entry) {
    // No view is filled here. The loader and the scroll flag wait in the row until InitializeView
    // gets a view to apply them to.
    ScrollItem::Initialize(std::move(template_), std::move(pool), std::move(entry));
    imageLoadersQueue = loader;
    scrollEnabled = true;
}

void FriendItem::EnableScroll(bool enabled) {
    // The table layout calls this for all rows each time, so an unchanged value ends here without
    // touching the view.
    if (enabled == scrollEnabled) return;
    scrollEnabled = enabled;
    // The row may have no view at the moment; the stored flag then reaches the next one through
    // InitializeView.
    if (FriendItemView* v = View()) v->EnableDrag(enabled);
}

// Lower case for the search filter; a row without a model gives an empty name.
std::string FriendItem::GetNameForSearching() { return Model() ? Lower(Model()->Name) : std::string(); }

void FriendItem::InitializeView(FriendItemView& view) {
    view.Initialize(imageLoadersQueue.Get(), Model(), scrollEnabled);
    engine::Ref<FriendItem> ref(this);
    // The subscription is kept in viewClicked because the view is only lent to this row and must
    // be let go in FreeView.
    viewClicked = view.Clicked.Add([ref] {
        if (FriendItem* item = ref.Get()) item->Clicked.Invoke(*item);
    });
}

void FriendItem::FreeView() {
    // Dropped before the view is given back, otherwise a click on the view in its next row would
    // be reported by this one too.
    viewClicked.Reset();
    ScrollItem::FreeView();
}

void InvitationItem::SetHasLine(bool value) {
    if (value == hasLine) return;
    hasLine = value;
    // A row without a view just remembers the flag, and InitializeView applies it later.
    if (auto* v = dynamic_cast<InvitationItemView*>(View())) v->SetLine(value);
}

void InvitationItem::InitializeView(FriendItemView& view) {
    FriendItem::InitializeView(view);
    // The template decides the type of the view. A plain friend view is still filled and
    // clickable, but has no accept or decline buttons to listen to.
    auto* invitation = dynamic_cast<InvitationItemView*>(&view);
    if (!invitation) return;
    engine::Ref<InvitationItem> ref(this);
    accepted = invitation->AcceptButtonClicked.Add([ref] {
        if (InvitationItem* item = ref.Get()) item->AcceptButtonClicked.Invoke(*item);
    });
    declined = invitation->DeclineButtonClicked.Add([ref] {
        if (InvitationItem* item = ref.Get()) item->DeclineButtonClicked.Invoke(*item);
    });
    // A reused view still shows the line of its last row, so the current flag is always written.
    invitation->SetLine(hasLine);
}

void InvitationItem::FreeView() {
    // The buttons are detached first and the base then detaches the click and frees the view, so
    // no subscription outlasts the loan.
    accepted.Reset();
    declined.Reset();
    FriendItem::FreeView();
}

// ----- lists -----

void FriendsScrollView::EnableScroll(bool isPossibleToScroll) {
    // Rows are held by reference and can be gone already, hence the test.
    for (auto& ref : items)
        if (FriendItem* item = ref.Get()) item->EnableScroll(isPossibleToScroll);
}

void FriendsScrollView::InitializeItem(FriendItem& item, FriendPtr model) {
    // The row gets the template and the pool of this list, so it can take a view when it needs
    // one.
    item.Initialize(viewTemplate, viewsPool, imageLoadersQueue.Get(), std::move(model));
    engine::Ref<FriendsScrollView> ref(this);
    // The row's click becomes the list's click with the entry as its argument, so listeners need
    // not know the rows. The handle is released because the handler belongs to the row's own event
    // and is not to be removed earlier.
    item.Clicked.Add([ref](FriendItem& clicked) {
        if (FriendsScrollView* list = ref.Get()) list->Clicked.Invoke(clicked.Model());
    }).Release();
}

void FriendsScrollView::Reflect(engine::Fields& f) {
    PoolableScrollView::Reflect(f);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
}

InvitationItem* InvitationsScrollView::AddItem(FriendPtr model) {
    // The base adds the row; the background and separator lines depend on the number of visible
    // rows, so they follow each change of the list.
    InvitationItem* item = PoolableScrollView::AddItem(std::move(model));
    Resize();
    return item;
}

std::vector<InvitationItem*> InvitationsScrollView::AddItems(const std::vector<FriendPtr>& models) {
    // One Resize after the whole batch is enough, since it counts the rows afresh.
    auto made = PoolableScrollView::AddItems(models);
    Resize();
    return made;
}

void InvitationsScrollView::RemoveItem(const FriendPtr& model) {
    // Resize must come after the removal, or the removed row would still count and could keep the
    // last place.
    PoolableScrollView::RemoveItem(model);
    Resize();
}

void InvitationsScrollView::ApplyFilter(const std::optional<std::string>& filter) {
    // Filtering hides rows rather than changing the models, and the hidden ones must not count in
    // the height or the lines.
    PoolableScrollView::ApplyFilter(filter);
    Resize();
}

void InvitationsScrollView::EnableScroll(bool isPossibleToScroll) {
    for (auto& ref : items)
        if (InvitationItem* item = ref.Get()) item->EnableScroll(isPossibleToScroll);
}

void InvitationsScrollView::Resize() {
    ResizeBackground();
    UpdateLines();
}

std::vector<InvitationItem*> InvitationsScrollView::VisibleItems() const {
    std::vector<InvitationItem*> visible;
    for (const auto& ref : items)
        if (InvitationItem* item = ref.Get(); item && item->IsActive() && !item->IsDestroyed()) visible.push_back(item);
    return visible;
}

void InvitationsScrollView::ResizeBackground() {
    const int n = static_cast<int>(VisibleItems().size());
    // With no visible invitation the background is hidden altogether, and its height is left
    // alone.
    SetActive(backgroundObject.Get(), n > 0);
    if (n > 0)
        if (engine::UIWidget* b = background.Get()) {
            float rowHeight = grid ? grid->cellHeight : 0.0f;
            // The first row is covered by oneItemBackgroundSize and each further one adds a grid
            // cell: with 120 for one row and cells of 100, three rows give 120 + 100 * 2 = 320.
            b->SetHeight(static_cast<int>(static_cast<float>(oneItemBackgroundSize) + rowHeight * static_cast<float>(n - 1)));
        }
}

void InvitationsScrollView::UpdateLines() {
    const std::vector<InvitationItem*> visible = VisibleItems();
    const int n = static_cast<int>(visible.size());
    // The line separates a row from the next, so the last visible row has none: of three rows, the
    // first two get it, and a single row gets none.
    for (int i = 0; i < n; ++i) visible[static_cast<std::size_t>(i)]->SetHasLine(i < n - 1);
}

void InvitationsScrollView::InitializeItem(InvitationItem& item, FriendPtr model) {
    // Same wiring as in the friends list, with two more events for the buttons; all three hand on
    // the entry.
    item.Initialize(viewTemplate, viewsPool, imageLoadersQueue.Get(), std::move(model));
    engine::Ref<InvitationsScrollView> ref(this);
    item.Clicked.Add([ref](FriendItem& clicked) {
        if (InvitationsScrollView* list = ref.Get()) list->Clicked.Invoke(clicked.Model());
    }).Release();
    item.AcceptButtonClicked.Add([ref](InvitationItem& row) {
        if (InvitationsScrollView* list = ref.Get()) list->Accepted.Invoke(row.Model());
    }).Release();
    item.DeclineButtonClicked.Add([ref](InvitationItem& row) {
        if (InvitationsScrollView* list = ref.Get()) list->Declined.Invoke(row.Model());
    }).Release();
}

void InvitationsScrollView::Reflect(engine::Fields& f) {
    // The base reads what the scroll view itself needs, such as the grid; the background fields
    // belong to invitations.
    PoolableScrollView::Reflect(f);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("backgroundObject", backgroundObject);
    f.Ref("background", background);
    f.Value("oneItemBackgroundSize", oneItemBackgroundSize);
}

void NoFriendsView::Start() {
    EngineObjectUtility::SetClickHandler(addFriendButton.Get(), [ref = engine::Ref<NoFriendsView>(this)] {
        if (NoFriendsView* v = ref.Get()) v->AddFriendsButtonClicked.Invoke();
    });
}

void NoFriendsView::Reflect(engine::Fields& f) { f.Ref("addFriendButton", addFriendButton); }

// ----- FriendsPopupView -----

engine::Event<FriendPtr>& FriendsPopupView::FriendClicked() {
    // Without a list the shared noFriends event is returned, so callers can subscribe without a
    // check. The other three accessors do the same.
    return friendsScrollView ? friendsScrollView->Clicked : noFriends;
}
engine::Event<FriendPtr>& FriendsPopupView::InvitationClicked() {
    return invitationsScrollView ? invitationsScrollView->Clicked : noFriends;
}
engine::Event<FriendPtr>& FriendsPopupView::InvitationAccepted() {
    return invitationsScrollView ? invitationsScrollView->Accepted : noFriends;
}
engine::Event<FriendPtr>& FriendsPopupView::InvitationDeclined() {
    return invitationsScrollView ? invitationsScrollView->Declined : noFriends;
}

void FriendsPopupView::CreateFriends(const std::vector<FriendPtr>& friends, const std::vector<FriendPtr>& invitations) {
    // Both lists are filled before the table is laid out, since the place of one depends on the
    // height of the other. The scroll view is reset last, when the content has its final size.
    if (FriendsScrollView* list = friendsScrollView.Get()) list->AddItems(friends);
    if (InvitationsScrollView* list = invitationsScrollView.Get()) list->AddItems(invitations);
    RepositionTable();
    if (FriendsScrollView* list = friendsScrollView.Get()) list->ResetScrollView();
}

void FriendsPopupView::AddFriend(const FriendPtr& entry) {
    // The new row starts with scrolling enabled; RepositionTable then sets it to what the content
    // needs.
    if (FriendsScrollView* list = friendsScrollView.Get()) list->AddItem(entry);
    RepositionTable();
}

void FriendsPopupView::RemoveFriend(const FriendPtr& entry) {
    if (FriendsScrollView* list = friendsScrollView.Get()) list->RemoveItem(entry);
    RepositionTable();
}

void FriendsPopupView::RemoveInvitation(const FriendPtr& entry) {
    if (InvitationsScrollView* list = invitationsScrollView.Get()) list->RemoveItem(entry);
    RepositionTable();
}

void FriendsPopupView::ApplyFilter(const std::string& text) {
    // The one text filters both lists, so invitations and friends shrink together. The view
    // returns to its start afterwards, as the old scroll position may lie outside the shorter
    // content.
    if (InvitationsScrollView* list = invitationsScrollView.Get()) list->ApplyFilter(text);
    if (FriendsScrollView* list = friendsScrollView.Get()) list->ApplyFilter(text);
    RepositionTable();
    if (FriendsScrollView* list = friendsScrollView.Get()) list->ResetScrollView();
}

void FriendsPopupView::RepositionTable() {
    // Both lists are put back to fixed start positions, invitations at y 100 and friends at y
    // -100, so each layout starts from the same arrangement whatever the last one left.
    if (InvitationsScrollView* list = invitationsScrollView.Get()) list->gameObject().SetLocalPosition({0, 100, 0});
    if (FriendsScrollView* list = friendsScrollView.Get()) list->gameObject().SetLocalPosition({0, -100, 0});
    if (engine::UITable* table = friendsTable.Get()) table->Reposition();
    // Measured after the table is laid out. While the content fits the view, dragging is switched
    // off in the rows of both lists.
    bool scroll = friendsScrollView && friendsScrollView->IsContentSizeBiggerViewSize();
    if (FriendsScrollView* list = friendsScrollView.Get()) list->EnableScroll(scroll);
    if (InvitationsScrollView* list = invitationsScrollView.Get()) list->EnableScroll(scroll);
}

// Covers the object that holds both lists, not the popup itself; a missing object counts as
// inactive.
bool FriendsPopupView::IsActive() const { return friendsCenter && friendsCenter->activeSelf(); }
void FriendsPopupView::SetIsActive(bool value) { SetActive(friendsCenter.Get(), value); }

void FriendsPopupView::Start() {
    PopupView::Start();
    engine::Ref<FriendsPopupView> ref(this);
    if (engine::UIInput* input = searchInput.Get())
        engine::EventDelegate::Set(input->onChange, [ref] {
            // The view is tested before its input, since either may be gone when the change is
            // reported.
            FriendsPopupView* v = ref.Get();
            if (engine::UIInput* in = v ? v->searchInput.Get() : nullptr) v->ApplyFilter(in->value());
        });
    EngineObjectUtility::SetClickHandler(clearSearchFilterButton.Get(), [ref] {
        FriendsPopupView* v = ref.Get();
        if (!v) return;
        // Emptying the field goes through the input, so the text shown and the text used as the
        // filter stay the same.
        if (engine::UIInput* in = v->searchInput.Get()) in->SetValue("");
        v->RepositionTable();
    });
    EngineObjectUtility::SetClickHandler(addFriendsButton.Get(), [ref] {
        if (FriendsPopupView* v = ref.Get()) v->AddFriendsButtonClicked.Invoke();
    });
}

void FriendsPopupView::Reflect(engine::Fields& f) {
    // The popup base reads its own fields first.
    PopupView::Reflect(f);
    f.Ref("friendsScrollView", friendsScrollView);
    f.Ref("invitationsScrollView", invitationsScrollView);
    f.Ref("searchInput", searchInput);
    f.Ref("clearSearchFilterButton", clearSearchFilterButton);
    f.Ref("friendsTable", friendsTable);
    f.Ref("addFriendsButton", addFriendsButton);
    f.Ref("friendsCenter", friendsCenter);
}

// ----- FriendsPopupController -----

void FriendsPopupController::Setup(PlayFabManager* backend, PopupsManager* popups, FriendsList* friends,
                                   LoadingScreen* wait, IAnalyticHelper* analyticHelper) {
    // Only keeps the services; the subscriptions are made in Start, which skips those of the
    // friends list if none was given here.
    playFabManager = backend;
    popupsManager = popups;
    friendsList = friends;
    loadingScreen = wait;
    analytic = analyticHelper;
    if (analytic) analytic->SendEvent("friends_popup");
}

void FriendsPopupController::ShowWaitView() {
    if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("FriendsPopup");
}
void FriendsPopupController::HideWaitView() {
    if (LoadingScreen* l = loadingScreen.Get()) l->HideWaitView();
}

void FriendsPopupController::Start() {
    AnimatedPopupController::Start();
    // Shown until the first answer of the backend; OnUpdated takes it away in either case.
    ShowWaitView();
    engine::Ref<FriendsPopupController> ref(this);
    // Shared by the button above the lists and the one on the empty screen, so both open the same
    // popup.
    auto openAddFriends = [ref] {
        FriendsPopupController* self = ref.Get();
        if (PopupsManager* p = self ? self->popupsManager.Get() : nullptr)
            p->ShowAddFriendsPopup(self->friendsList, self->imageLoadersQueue.Get());
    };
    if (FriendsPopupView* v = view.Get()) {
        // The last argument tells ShowProfile whether the entry is an invitation, which decides if
        // the friend can be removed there.
        subscriptions.push_back(v->FriendClicked().Add([ref](FriendPtr f) {
            if (FriendsPopupController* self = ref.Get()) self->ShowProfile(f, false);
        }));
        subscriptions.push_back(v->InvitationClicked().Add([ref](FriendPtr f) {
            if (FriendsPopupController* self = ref.Get()) self->ShowProfile(f, true);
        }));
        subscriptions.push_back(v->InvitationAccepted().Add([ref](FriendPtr f) {
            FriendsPopupController* self = ref.Get();
            if (!self || !self->friendsList) return;
            // The wait view stays until the InvitationAccepted or InvitationAcceptedError handler
            // below hides it; declining works the same way.
            self->ShowWaitView();
            self->friendsList->AcceptInvitation(f);
        }));
        subscriptions.push_back(v->InvitationDeclined().Add([ref](FriendPtr f) {
            FriendsPopupController* self = ref.Get();
            if (!self || !self->friendsList) return;
            self->ShowWaitView();
            self->friendsList->DeclineInvitation(f);
        }));
        subscriptions.push_back(v->AddFriendsButtonClicked.Add(openAddFriends));
    }
    if (NoFriendsView* none = noFriendsView.Get()) subscriptions.push_back(none->AddFriendsButtonClicked.Add(openAddFriends));
    if (!friendsList) return;
    // Subscribed before the update is requested, so an answer given during the call is not missed.
    // It has its own handle because OnUpdated drops it after the first answer.
    updated = friendsList->UpdatedFromServer.Add([ref](bool result) {
        if (FriendsPopupController* self = ref.Get()) self->OnUpdated(result);
    });
    friendsList->UpdateFromServer();
    subscriptions.push_back(friendsList->FriendAdded.Add([ref](FriendPtr f, bool wasUpdated) {
        FriendsPopupController* self = ref.Get();
        // An updated friend already has a row, so another one would show it twice.
        if (!self || wasUpdated) return;
        NoFriendsView* none = self->noFriendsView.Get();
        // From the empty screen the lists have to be built and shown; ShowLists reads them from
        // FriendsList, which already holds the new friend. Otherwise one row is added.
        if (none && none->gameObject().activeSelf()) {
            self->ShowLists();
        } else if (FriendsPopupView* v = self->view.Get()) {
            v->AddFriend(f);
        }
    }));
    subscriptions.push_back(friendsList->FriendRemoved.Add([ref](FriendPtr f) {
        FriendsPopupController* self = ref.Get();
        if (!self) return;
        // The row goes first; CheckNoFriends then asks FriendsList, which has already moved the
        // entry, whether the empty screen is due.
        if (FriendsPopupView* v = self->view.Get()) v->RemoveFriend(f);
        self->CheckNoFriends();
    }));
    subscriptions.push_back(friendsList->InvitationAccepted.Add([ref](FriendPtr f) {
        FriendsPopupController* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        if (self->analytic)
            self->analytic->SendEvent("invitation_processed",
                                      AnalyticParameters{{"id", f ? f->PlayFabId : std::string()}, {"status", std::string("accepted")}});
        if (FriendsPopupView* v = self->view.Get()) {
            // The same entry changes lists, so its invitation row is removed and a friend row
            // made. The number of entries shown stays the same, so the empty screen need not be
            // considered.
            v->RemoveInvitation(f);
            v->AddFriend(f);
        }
    }));
    subscriptions.push_back(friendsList->InvitationDeclined.Add([ref](FriendPtr f) {
        FriendsPopupController* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        if (self->analytic)
            self->analytic->SendEvent("invitation_processed",
                                      AnalyticParameters{{"id", f ? f->PlayFabId : std::string()}, {"status", std::string("declined")}});
        if (FriendsPopupView* v = self->view.Get()) v->RemoveInvitation(f);
        // Declining the last invitation of a player without friends leaves nothing to show, so the
        // empty screen may be due.
        self->CheckNoFriends();
    }));
    // Used for accepting and declining alike. FriendsList has changed nothing on a failure, so
    // there are no rows to restore.
    auto failed = [ref] {
        FriendsPopupController* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        if (PopupsManager* p = self->popupsManager.Get()) p->TryShowCheckInternetConnectionPopup(true);
        self->HideInternal(true);
    };
    subscriptions.push_back(friendsList->InvitationAcceptedError.Add(failed));
    subscriptions.push_back(friendsList->InvitationDeclinedError.Add(failed));
}

void FriendsPopupController::OnUpdated(bool result) {
    // Later refreshes must not rebuild the popup; from here on the single changes arrive through
    // the other subscriptions.
    updated.Reset();
    HideWaitView();
    // Without an answer there is no reliable list to show, so the popup closes after the
    // connection message.
    if (!result) {
        if (PopupsManager* p = popupsManager.Get()) p->TryShowCheckInternetConnectionPopup(true);
        HideInternal(false);
        return;
    }
    SetActive(loading.Get(), false);
    // An invitation alone is enough to show the lists. Removed friends do not count.
    if (friendsList && friendsList->HasFriends()) {
        ShowLists();
    } else {
        if (FriendsPopupView* v = view.Get()) v->SetIsActive(false);
        if (NoFriendsView* none = noFriendsView.Get()) none->gameObject().SetActive(true);
    }
}

void FriendsPopupController::ShowLists() {
    if (NoFriendsView* none = noFriendsView.Get()) none->gameObject().SetActive(false);
    FriendsPopupView* v = view.Get();
    // The empty screen is already hidden at this point, even if there is no view or list to fill.
    if (!v || !friendsList) return;
    v->SetIsActive(true);
    // The lists are filled afresh, so rows already shown are not doubled.
    if (FriendsScrollView* list = v->friendsScrollView.Get()) list->Clear();
    if (InvitationsScrollView* list = v->invitationsScrollView.Get()) list->Clear();
    v->CreateFriends(friendsList->Friends, friendsList->Invitations);
}

void FriendsPopupController::CheckNoFriends() {
    SetActive(loading.Get(), false);
    // Exactly one of the two screens is switched on; without a friends list it is the empty one.
    bool has = friendsList && friendsList->HasFriends();
    if (FriendsPopupView* v = view.Get()) v->SetIsActive(has);
    if (NoFriendsView* none = noFriendsView.Get()) none->gameObject().SetActive(!has);
}

void FriendsPopupController::ShowProfile(const FriendPtr& entry, bool isInvite) {
    PlayFabManager* backend = playFabManager.Get();
    // Checked before the wait view is shown, since without a request nothing would hide it again.
    if (!entry || !backend) return;
    ShowWaitView();
    engine::Ref<FriendsPopupController> ref(this);
    // The entry is captured as a shared pointer, so it stays valid even if the list is refreshed
    // before the answer comes.
    backend->GetFriendInfo(entry->PlayFabId, [ref, entry, isInvite](std::shared_ptr<IPlayerData> data) {
        FriendsPopupController* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        PopupsManager* popups = self->popupsManager.Get();
        if (!popups) return;
        // No data is treated as a connection problem; this popup stays open, as its lists are
        // still good.
        if (!data) {
            popups->TryShowCheckInternetConnectionPopup(true);
            return;
        }
        // An invitation is declined rather than removed, and someone who is only a Facebook friend
        // cannot be removed here either.
        bool canRemove = !isInvite && !entry->IsOnlyFacebookFriend();
        popups->ShowFriendInfoPopup(data, entry, canRemove, self->friendsList);
    });
}

void FriendsPopupController::OnDestroy() {
    // Ends the subscriptions to FriendsList, which can outlive the popup, before the base tears it
    // down.
    subscriptions.clear();
    updated.Reset();
    AnimatedPopupController::OnDestroy();
}

void FriendsPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("loading", loading);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("noFriendsView", noFriendsView);
    f.Ref("view", view);
}

// ----- add friends -----

void FriendPreview::Start() {
    // The preview is a friend row with an add button, so the base wires the row itself.
    FriendItemView::Start();
    EngineObjectUtility::SetClickHandler(addFriendButton.Get(), [ref = engine::Ref<FriendPreview>(this)] {
        if (FriendPreview* v = ref.Get()) v->AddFriendButtonClicked.Invoke();
    });
}

void FriendPreview::Reflect(engine::Fields& f) {
    FriendItemView::Reflect(f);
    f.Ref("addFriendButton", addFriendButton);
}

engine::Event<>& AddFriendsPopupView::AddFriendButtonClicked() {
    // Without a preview a spare event is returned, so the controller can subscribe without a
    // check.
    return friendPreview ? friendPreview->AddFriendButtonClicked : noPreview;
}

void AddFriendsPopupView::Initialize(const std::string& playfabId, int powerupsReward) {
    // The id is the player's own, shown so that it can be passed on to others.
    SetText(playfabIdLabel.Get(), playfabId);
    SetText(powerupsRewardLabel.Get(), std::to_string(powerupsReward));
    CheckFacebookButton();
}

void AddFriendsPopupView::CheckFacebookButton() {
    // When Facebook is available the template's layout stays. Otherwise its button is hidden and
    // the share button moves to the position set in the template.
    if (FacebookManager::IsAvailable()) return;
    if (engine::UIButton* b = facebookButton.Get()) b->gameObject().SetActive(false);
    if (engine::UIButton* b = shareButton.Get()) b->gameObject().SetLocalPosition(shareButtonPosition);
}

void AddFriendsPopupView::ShowError(const std::string& text) {
    // Must come before inErrorState is set: emptying the input can raise onChange, whose handler
    // replaces an error by the normal message. Setting the state last keeps the new error on
    // screen.
    HideFriendData();
    if (engine::UILabel* l = messageLabel.Get()) l->gameObject().SetActive(false);
    if (engine::UILabel* l = errorMessageLabel.Get()) {
        l->gameObject().SetActive(true);
        l->SetText(text);
    }
    inErrorState = true;
}

void AddFriendsPopupView::ShowMessage() {
    // The message and the error are alternatives, so showing one always hides the other.
    if (engine::UILabel* l = messageLabel.Get()) l->gameObject().SetActive(true);
    if (engine::UILabel* l = errorMessageLabel.Get()) l->gameObject().SetActive(false);
    inErrorState = false;
}

void AddFriendsPopupView::HideFriendData() {
    // Clears the typed id along with the preview, leaving the popup ready for the next search.
    if (engine::UIInput* input = newFriendInput.Get()) input->SetValue("");
    if (FriendPreview* p = friendPreview.Get()) p->gameObject().SetActive(false);
}

void AddFriendsPopupView::ShowFriendData(const FriendPtr& entry, ImageLoadersQueue* loader) {
    FriendPreview* p = friendPreview.Get();
    if (!p) return;
    // Switched on before it is filled, as the preview is hidden between searches.
    p->gameObject().SetActive(true);
    // A single preview is not part of a scrolling list, so dragging is off.
    p->Initialize(loader, entry, false);
}

void AddFriendsPopupView::Start() {
    PopupView::Start();
    engine::Ref<AddFriendsPopupView> ref(this);
    EngineObjectUtility::SetClickHandler(searchUserButton.Get(), [ref] {
        AddFriendsPopupView* v = ref.Get();
        if (!v) return;
        engine::UIInput* input = v->newFriendInput.Get();
        // The raw text is passed on; the controller normalises and checks it. A missing input
        // counts as empty text.
        v->SearchUserClicked.Invoke(input ? input->value() : std::string());
    });
    EngineObjectUtility::SetClickHandler(shareButton.Get(), [ref] {
        if (AddFriendsPopupView* v = ref.Get()) v->ShareButtonClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(facebookButton.Get(), [ref] {
        if (AddFriendsPopupView* v = ref.Get()) v->FacebookButtonClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(copyToClipboardButton.Get(), [ref] {
        if (AddFriendsPopupView* v = ref.Get()) v->CopyToClipboardButtonClicked.Invoke();
    });
    if (engine::UIInput* input = newFriendInput.Get())
        engine::EventDelegate::Add(input->onChange, [ref] {
            AddFriendsPopupView* v = ref.Get();
            // Typing after an error brings the normal message back. In the normal state there is
            // nothing to change.
            if (v && v->inErrorState) v->ShowMessage();
        }, false, this);
}

void AddFriendsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("newFriendInput", newFriendInput);
    f.Ref("searchUserButton", searchUserButton);
    f.Ref("shareButton", shareButton);
    f.Ref("facebookButton", facebookButton);
    f.Ref("friendPreview", friendPreview);
    f.Ref("playfabIdLabel", playfabIdLabel);
    f.Ref("copyToClipboardButton", copyToClipboardButton);
    f.Ref("messageLabel", messageLabel);
    f.Ref("errorMessageLabel", errorMessageLabel);
    f.Ref("powerupsRewardLabel", powerupsRewardLabel);
    f.Value("shareButtonPosition", shareButtonPosition);
}

void AddFriendsPopupController::Setup(PlayFabManager* backend, FriendsList* friends, const std::string& name,
                                      PopupsManager* popups, std::shared_ptr<const SocialConfig> config,
                                      ImageLoadersQueue* loader, IAnalyticHelper* analytics, LoadingScreen* wait) {
    // Start does not read these again but uses the stored values, so this must run first.
    playFabManager = backend;
    friendsList = friends;
    senderName = name;
    popupsManager = popups;
    socialConfig = std::move(config);
    imageLoadersQueue = loader;
    analyticHelper = analytics;
    loadingScreen = wait;
    // Kept as a copy: it is shown in the view, put on the clipboard, compared with searched ids
    // and sent with invitations.
    playFabId = backend ? backend->PlayFabId() : std::string();
    if (AddFriendsPopupView* v = view.Get())
        v->Initialize(playFabId, socialConfig ? RewardUtility::GetPowerupsCount(socialConfig->InviteFriendReward) : 0);
    if (analyticHelper) analyticHelper->SendEvent("add_friends_popup");
}

void AddFriendsPopupController::ShowWaitView() {
    if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("AddFriendsPopup");
}
void AddFriendsPopupController::HideWaitView() {
    if (LoadingScreen* l = loadingScreen.Get()) l->HideWaitView();
}

void AddFriendsPopupController::Start() {
    AnimatedPopupController::Start();
    engine::Ref<AddFriendsPopupController> ref(this);
    if (AddFriendsPopupView* v = view.Get()) {
        // The search takes the typed text as its argument; the other buttons carry none and so can
        // use Bound.
        subscriptions.push_back(v->SearchUserClicked.Add([ref](std::string text) {
            if (auto* self = ref.Get()) self->Search(text);
        }));
        subscriptions.push_back(v->ShareButtonClicked.Add(Bound(this, &AddFriendsPopupController::Share)));
        subscriptions.push_back(v->FacebookButtonClicked.Add(Bound(this, &AddFriendsPopupController::FacebookInvite)));
        subscriptions.push_back(v->AddFriendButtonClicked().Add(Bound(this, &AddFriendsPopupController::AddFound)));
        subscriptions.push_back(v->CopyToClipboardButtonClicked.Add([ref] {
            if (auto* self = ref.Get()) engine::Application::State().clipboard = self->playFabId;
        }));
    }
    if (!friendsList) return;
    // Adding can end in two ways, as a new or restored friend or as an accepted invitation, and
    // both mean the same to the player here.
    auto added = [ref] {
        auto* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        if (AddFriendsPopupView* v = self->view.Get()) v->HideFriendData();
        if (PopupsManager* p = self->popupsManager.Get()) p->ShowNotificationMessage("Friend added");
    };
    // The updated flag is ignored: the friend is confirmed either way.
    subscriptions.push_back(friendsList->FriendAdded.Add([added](FriendPtr, bool) { added(); }));
    subscriptions.push_back(friendsList->InvitationAccepted.Add([added](FriendPtr) { added(); }));
    subscriptions.push_back(friendsList->FriendAddedError.Add([ref](std::optional<services::PlayFabErrorCode> code) {
        auto* self = ref.Get();
        if (!self) return;
        // Hidden for any failure, before the code is looked at, since AddFound has shown it.
        self->HideWaitView();
        if (self->analyticHelper) {
            // The parameters have no null: a failure without a code reports an empty text.
            AnalyticValue error = code ? AnalyticValue(static_cast<std::int64_t>(*code)) : AnalyticValue(std::string());
            self->analyticHelper->SendEvent("add_friend_error", AnalyticParameters{{"error", error}});
        }
        // An empty code never equals this one, so a failure without a code shows no text.
        if (code == services::PlayFabErrorCode::UsersAlreadyFriends)
            if (AddFriendsPopupView* v = self->view.Get()) v->ShowError(ALREADY_FRIENDS_ERROR);
    }));
    // AddFound may have accepted an invitation, whose failure comes through this event and not
    // through FriendAddedError.
    subscriptions.push_back(friendsList->InvitationAcceptedError.Add([ref] {
        if (auto* self = ref.Get()) self->HideWaitView();
    }));
    subscriptions.push_back(friendsList->PlayerProfileLoaded.Add([ref](FriendPtr found) {
        auto* self = ref.Get();
        // The event goes to all listeners and answers may overtake each other, so a profile other
        // than the last one searched for is ignored.
        if (!self || !found || found->PlayFabId != self->lastPlayFabId) return;
        self->HideWaitView();
        // Remembered for the add button, which carries no entry itself.
        self->lastFriendData = found;
        if (self->analyticHelper) self->analyticHelper->SendEvent("search_friend", AnalyticParameters{{"id", found->PlayFabId}});
        if (AddFriendsPopupView* v = self->view.Get()) v->ShowFriendData(found, self->imageLoadersQueue.Get());
    }));
    subscriptions.push_back(friendsList->PlayerProfileLoadedError.Add([ref](bool wrongUserId) {
        auto* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        // Here the lookup itself failed, which says nothing about the id, so the connection
        // message appears and no error is put under the input.
        if (!wrongUserId) {
            if (PopupsManager* p = self->popupsManager.Get()) p->TryShowCheckInternetConnectionPopup(true);
            return;
        }
        if (self->analyticHelper)
            self->analyticHelper->SendEvent("search_friend_error",
                                            AnalyticParameters{{"error", std::string("wrong_user_id")}, {"id", self->lastPlayFabId}});
        if (AddFriendsPopupView* v = self->view.Get()) v->ShowError(WRONG_USER_ID_ERROR);
    }));
}

void AddFriendsPopupController::Search(const std::string& text) {
    // The comparisons below are exact, so the text is trimmed and put in upper case first: " ab12
    // " is searched as "AB12".
    std::string id = FriendsList::NormalizePlayfabId(text);
    FriendPtr existing;
    // These checks need no backend call and end before the wait view is shown. An empty id comes
    // first, so it is never compared with the player's own.
    if (id.empty()) return ShowSearchError(EMPTY_USER_ID_ERROR, "empty_id");
    if (id == playFabId) return ShowSearchError(OWN_USER_ID_ERROR, "own_user_id");
    // Removed friends and senders of invitations pass this check; adding them restores or accepts
    // the entry already known.
    if (friendsList && friendsList->TryGetFriend(id, existing)) return ShowSearchError(ALREADY_FRIENDS_ERROR, "already_friends");
    if (!friendsList) return;
    ShowWaitView();
    // Set before the call, because a known entry is reported while LoadPlayerProfile is still
    // running and the handler compares its id with this one.
    lastPlayFabId = id;
    friendsList->LoadPlayerProfile(id);
}

void AddFriendsPopupController::ShowSearchError(const std::string& message, const std::string& key) {
    // The key goes to the analytics and the message to the player, so the wording can change
    // without affecting the event.
    if (analyticHelper) analyticHelper->SendEvent("search_friend_error", AnalyticParameters{{"error", key}});
    if (AddFriendsPopupView* v = view.Get()) v->ShowError(message);
}

void AddFriendsPopupController::AddFound() {
    // Does nothing until a search has found someone.
    if (!lastFriendData || !friendsList) return;
    ShowWaitView();
    // The answer comes through FriendAdded, InvitationAccepted or one of their error events, each
    // of which hides the wait view.
    friendsList->AddFriend(lastFriendData);
}

void AddFriendsPopupController::Share() {
    if (analyticHelper) analyticHelper->SendEvent("native_share_button");
    // The press is reported even if there is no configuration to build a link from.
    if (!socialConfig) return;
    const Configuration& settings = Configuration::Instance();
    auto helper = std::make_shared<ShareDynamicLinksHelper>(socialConfig->ShareLink, settings.iosBundleIdentifier,
                                                            settings.iosAppId, settings.androidBundleIdentifier,
                                                            playFabId, senderName, settings.applicationNameForDialogs,
                                                            analyticHelper);
    // Kept in a member so the helper lives on after this method returns, while the sharing is
    // still running.
    share = helper;
    ShowWaitView();
    engine::Ref<AddFriendsPopupController> ref(this);
    // Subscribed before Share is called, so a result given at once is not missed.
    helper->Finished.Add([ref](bool result) {
        auto* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        if (!result)
            if (PopupsManager* p = self->popupsManager.Get()) p->TryShowCheckInternetConnectionPopup(true);
    }).Release();
    helper->Share();
}

void AddFriendsPopupController::FacebookInvite() {
    if (analyticHelper) analyticHelper->SendEvent("facebook_invite_button");
    FacebookInviteData data;
    // The sender's id travels with the invitation as JSON; the configured message is its visible
    // text, empty without a configuration.
    data.SenderId = playFabId;
    FacebookManager::Invite(socialConfig ? socialConfig->FacebookInviteMessage : std::string(),
                            JSONDataSerializer::ToJson(data));
}

void AddFriendsPopupController::OnDestroy() {
    // FriendsList can outlive the popup, so its events must stop reaching it first.
    subscriptions.clear();
    AnimatedPopupController::OnDestroy();
}

void AddFriendsPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("view", view);
}

// ----- friend info -----

void FriendInfoPopupView::Setup(std::shared_ptr<IPlayerData> shown, const std::string& id, bool canRemoveFriend,
                                const LevelsConfig* levels, bool supportsVIP) {
    // The data is stored before SetupUI, which reads it.
    player = std::move(shown);
    playFabId = id;
    levelsConfig = levels;
    isGameSupportVIP = supportsVIP;
    SetupUI();
    // Comes last and does not depend on the player data, so the button is right even when SetupUI
    // had nothing to show.
    EnableRemoveFriendButton(canRemoveFriend);
}

void FriendInfoPopupView::EnableRemoveFriendButton(bool enabled) {
    if (engine::UIButton* b = removeFriendButton.Get()) b->gameObject().SetActive(enabled);
}

void FriendInfoPopupView::SetupUI() {
    // Without player data the widgets keep what the template gave them.
    if (!player) return;
    PersonalData& personal = player->PersonalData();
    if (AvatarController* a = avatar.Get())
        a->LoadTextures(imageLoadersQueue.Get(), personal.CountryCode().value_or(""), personal.Frame(),
                        personal.CurrentAvatar().value_or(""), true);
    SetupStatistics(*player);
    // Both the completed and the total number are handed over, because the two views show them
    // differently.
    SetupCollectionsCompleted(PuzzlesUtility::GetCollectionsCompletedCount(player->Puzzles()),
                              static_cast<int>(player->Puzzles().size()));
    SetText(userNameLabel.Get(), personal.CurrentName().value_or(""));
}

int FriendInfoPopupView::GetCompletedRoomsCount() const {
    // Derived from the experience, with 0 when no player is set.
    return player ? CompletedRoomsCount(player->Experience()) : 0;
}

void FriendInfoPopupView::SetupCollectionsCompleted(int count, int) {
    // Shows the completed number alone; the total is left unnamed because this view does not use
    // it.
    SetText(collectionsCompletedLabel.Get(), std::to_string(count));
}

void FriendInfoPopupViewVerdane::SetupCollectionsCompleted(int count, int total) {
    // Shows both numbers: 3 completed of 12 gives "3/12".
    SetText(collectionsCompletedLabel.Get(), std::to_string(count) + "/" + std::to_string(total));
}

void FriendInfoPopupView::Start() {
    PopupView::Start();
    engine::Ref<FriendInfoPopupView> ref(this);
    EngineObjectUtility::SetClickHandler(removeFriendButton.Get(), [ref] {
        if (auto* v = ref.Get()) v->RemoveFriendButtonClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(copyToClipboardButton.Get(), [ref] {
        if (auto* v = ref.Get()) v->CopyToClipboardButtonClicked.Invoke();
    });
}

void FriendInfoPopupView::Reflect(engine::Fields& f) {
    PlayerStatisticsView::Reflect(f);
    f.Ref("userNameLabel", userNameLabel);
    f.Ref("avatar", avatar);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("removeFriendButton", removeFriendButton);
    f.Ref("copyToClipboardButton", copyToClipboardButton);
}

void FriendInfoPopupController::Setup(std::shared_ptr<IPlayerData> info, FriendPtr entry, bool canRemoveFriend,
                                      const LevelsConfig* levelsConfig, bool isGameSupportVIP, FriendsList* friends,
                                      LoadingScreen* wait, IAnalyticHelper* analytics) {
    friendsList = friends;
    // Kept for the remove and copy buttons, which carry no entry.
    friendData = std::move(entry);
    loadingScreen = wait;
    analyticHelper = analytics;
    // Read from friendData, as entry has been moved from by now. Without an entry the id is empty.
    const std::string id = friendData ? friendData->PlayFabId : std::string();
    if (FriendInfoPopupView* v = view.Get()) v->Setup(std::move(info), id, canRemoveFriend, levelsConfig, isGameSupportVIP);
    if (analyticHelper) analyticHelper->SendEvent("friend_info_popup", AnalyticParameters{{"id", id}});
}

void FriendInfoPopupController::Start() {
    AnimatedPopupController::Start();
    engine::Ref<FriendInfoPopupController> ref(this);
    if (FriendInfoPopupView* v = view.Get()) {
        subscriptions.push_back(v->RemoveFriendButtonClicked.Add([ref] {
            auto* self = ref.Get();
            // Checked before the wait view appears, since without a request no event would hide
            // it.
            if (!self || !self->friendsList || !self->friendData) return;
            if (LoadingScreen* l = self->loadingScreen.Get()) l->ShowWaitView("FriendInfoPopup");
            if (self->analyticHelper)
                self->analyticHelper->SendEvent("unfriend_button", AnalyticParameters{{"id", self->friendData->PlayFabId}});
            // The entry is passed by the same pointer the lists hold, which is how FriendsList
            // finds it to move it.
            self->friendsList->RemoveFriend(self->friendData);
        }));
        subscriptions.push_back(v->CopyToClipboardButtonClicked.Add([ref] {
            auto* self = ref.Get();
            if (self && self->friendData) engine::Application::State().clipboard = self->friendData->PlayFabId;
        }));
    }
    if (!friendsList) return;
    // The popup closes when the removal is confirmed, since the profile shown is then no longer a
    // friend's.
    subscriptions.push_back(friendsList->FriendRemoved.Add([ref](FriendPtr) {
        if (auto* self = ref.Get()) self->Removed();
    }));
    // A failed removal also ends the wait and closes the popup; the friend stays in the list.
    subscriptions.push_back(friendsList->FriendRemovedError.Add(Bound(this, &FriendInfoPopupController::Removed)));
}

void FriendInfoPopupController::Removed() {
    if (LoadingScreen* l = loadingScreen.Get()) l->HideWaitView();
    HideInternal(true);
}

void FriendInfoPopupController::OnDestroy() {
    // The popup can be destroyed while a removal is still pending. The handler that would hide the
    // wait view is dropped just below, so it is hidden here.
    if (LoadingScreen* l = loadingScreen.Get()) l->HideWaitView();
    subscriptions.clear();
    AnimatedPopupController::OnDestroy();
}

void FriendInfoPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("view", view);
}

// ----- friend help request -----

bool SendingGiftModel::GetCooldown(GiftMode mode, std::int64_t now) const {
    // Each gift mode has its own cooldown, so a friend may be ready for one kind of gift and not
    // for the other.
    switch (mode) {
        case GiftMode::Bingos:
            return GetBingoGiftsCooldown(now);
        case GiftMode::Powerups:
            return GetPowerupsGiftsCooldown(now);
    }
    // Reached for a value outside the enum, which is reported instead of being taken for one of
    // the modes.
    throw std::out_of_range("giftMode");
}

std::int64_t SendingGiftModel::GetNextTime(GiftMode mode) const {
    // The time at which the gift of this mode becomes available again, which the countdown runs
    // to; 0 if none was sent to this friend.
    switch (mode) {
        case GiftMode::Bingos:
            return BingoGiftsAvailableTime;
        case GiftMode::Powerups:
            return PowerupsGiftsAvailableTime;
    }
    throw std::out_of_range("giftMode");
}

namespace {
// The reward with its power-ups read from a JSON text of their list when they come as one, so the text
// and the count both see them.
RewardDictionary WithPowerupsList(const RewardDictionary& reward) {
    auto it = reward.find(FriendHelpRequestPopupView::POWERUPS);
    // A missing value or one that is already a list needs no reading, so the reward is returned
    // unchanged.
    if (it == reward.end() || !it->is_string()) return reward;
    const std::string& text = it->get_ref<const std::string&>();
    // Configured text: a nesting no list needs is refused before the parser and the copies recurse into it.
    if (engine::JsonNestsTooDeep(text)) {
        Logger::LogError("The reward's power-ups text nests deeper than " + std::to_string(engine::MaxJsonNesting) +
                             " levels, counted as none: " + engine::Excerpt(text, 40),
                         LoggerGroups::UNGROUPED);
        return reward;
    }
    // With exceptions turned off, bad text gives a discarded value instead of a throw, which is
    // tested next.
    Json list = Json::parse(text, nullptr, false);
    if (list.is_discarded()) {
        Logger::LogError("The reward's power-ups text is not JSON, counted as none: " + engine::Excerpt(text, 40),
                         LoggerGroups::UNGROUPED);
        return reward;
    }
    // Valid JSON of another kind, such as a number, is not a list and is left as the text it was.
    if (!list.is_array()) return reward;
    // The configuration is shared and constant, so the parsed list goes into a copy: the text
    // "[...]" becomes a real array under the same key.
    RewardDictionary read = reward;
    read[FriendHelpRequestPopupView::POWERUPS] = std::move(list);
    return read;
}
// The sum of the counts of the reward's power-ups: 0 when missing or of another form.
int PowerupsOf(const RewardDictionary& reward) {
    // A reward of an unexpected form makes the count throw; the popup then shows 0 and still
    // opens.
    try {
        return RewardUtility::GetPowerupsCount(reward);
    } catch (const std::exception&) {
        return 0;
    }
}
std::int64_t BingosOf(const RewardDictionary& reward) {
    try {
        if (!reward.contains(FriendHelpRequestPopupView::BINGOS)) return 0;
        const auto& value = reward.at(FriendHelpRequestPopupView::BINGOS);
        // Numbers are rounded to the nearest whole one: 2.4 gives 2 and 2.5 gives 3.
        if (value.is_number()) return static_cast<std::int64_t>(std::llround(value.get<double>()));
        // A text is read up to its first non-digit, so "12" gives 12. Text without a leading
        // number, or one too large, throws and ends as 0.
        if (value.is_string()) return std::stoll(value.get<std::string>());
    } catch (const std::exception&) {
    }
    return 0;
}
}  // namespace

void FriendHelpRequestPopupView::Initialize(std::shared_ptr<SendingGiftModel> model, GiftMode mode,
                                            ITimeProvider* clock, std::shared_ptr<const SocialConfig> config) {
    // All of these are set before SetupUI, which reads them at once.
    sendingGiftData = std::move(model);
    giftMode = mode;
    timeProvider = clock;
    socialConfig = std::move(config);
    SetupUI();
}

// Defined here, where TimerController is a complete type, as deleting the owned timer requires.
FriendHelpRequestPopupView::~FriendHelpRequestPopupView() = default;

void FriendHelpRequestPopupView::SetupUI() {
    // Returning here also protects UpdateButton, which uses the model without a check.
    if (!sendingGiftData || !sendingGiftData->FriendData) return;
    const FriendData& entry = *sendingGiftData->FriendData;
    if (AvatarController* a = avatar.Get()) a->LoadTextures(imageLoadersQueue.Get(), entry.Country, entry.Frame, entry.Avatar, true);
    SetActive(facebookIcon.Get(), !entry.FacebookId.empty());
    // A friend without a name leaves the label's text from the template.
    if (!entry.Name.empty()) SetText(userNameLabel.Get(), entry.Name);
    switch (giftMode) {
        case GiftMode::Bingos:
            // Both views are set in either case, so the outcome does not depend on what the
            // template had switched on.
            SetActive(bingosView.Get(), true);
            SetActive(powerupsView.Get(), false);
            break;
        case GiftMode::Powerups:
            SetActive(bingosView.Get(), false);
            SetActive(powerupsView.Get(), true);
            break;
        default:
            throw std::out_of_range("giftMode");
    }
    UpdateButton();
    // The button and its timer work without a configuration; only the texts and reward counts need
    // it.
    if (!socialConfig) return;
    const bool powerups = giftMode == GiftMode::Powerups;
    const std::string& text = powerups ? socialConfig->FriendHelpRequestPowerupsText : socialConfig->FriendHelpRequestBingosText;
    // The same prepared reward serves the text and both counts, so they cannot disagree. The label
    // of the other kind of reward is filled as well, with 0 if the reward has none.
    const RewardDictionary reward = WithPowerupsList(powerups ? socialConfig->PowerupsGiftReward : socialConfig->BingosGiftReward);
    SetText(textLabel.Get(), RewardUtility::ReplaceReward(text, reward));
    SetText(bingosRewardLabel.Get(), std::to_string(BingosOf(reward)));
    SetText(boostersRewardLabel.Get(), std::to_string(PowerupsOf(reward)));
}

void FriendHelpRequestPopupView::ShowButtonState(bool enabled) {
    buttonEnabled = enabled;
    // Two sets of objects represent the two states of the button, and one set is always hidden
    // while the other shows.
    for (auto& o : buttonEnabledState) SetActive(o.Get(), enabled);
    for (auto& o : buttonDisabledState) SetActive(o.Get(), !enabled);
}

void FriendHelpRequestPopupView::UpdateButton() {
    // Read again on each call, so the decision made when the timer stops uses the current time.
    std::int64_t now = timeProvider ? timeProvider->GetUtcTime() : 0;
    if (!sendingGiftData->GetCooldown(giftMode, now)) {
        ShowButtonState(true);
        return;
    }
    ShowButtonState(false);
    // The timer is made on the first cooldown and reused later, so it has a single subscription to
    // Stopped.
    if (!timerController) {
        std::shared_ptr<ITimeProvider> clock;
        // The clock is not owned here, so the deleter does nothing; the pointer only gives the
        // timer the type it takes. The clock must outlive the timer.
        if (timeProvider) clock = std::shared_ptr<ITimeProvider>(timeProvider, [](ITimeProvider*) {});
        timerController = std::make_unique<TimerController>(nullptr, nullptr, timerLabel.Get(), this, clock);
        engine::Ref<FriendHelpRequestPopupView> ref(this);
        timerStopped = timerController->Stopped.Add([ref] {
            // When the countdown ends the cooldown is checked again: the button is enabled, or the
            // timer is set once more if the time has not quite come.
            if (auto* v = ref.Get()) v->UpdateButton();
        });
    }
    // Runs for a new and for a reused timer alike, since the next time depends on the gift mode.
    timerController->SetTime(sendingGiftData->GetNextTime(giftMode));
}

void FriendHelpRequestPopupView::Start() {
    PopupView::Start();
    EngineObjectUtility::SetClickHandler(sendButton.Get(), [ref = engine::Ref<FriendHelpRequestPopupView>(this)] {
        if (auto* v = ref.Get()) v->SendButtonClicked.Invoke();
    });
}

void FriendHelpRequestPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("userNameLabel", userNameLabel);
    f.Ref("avatar", avatar);
    f.Ref("facebookIcon", facebookIcon);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("bingosView", bingosView);
    f.Ref("powerupsView", powerupsView);
    f.Refs("buttonEnabledState", buttonEnabledState);
    f.Refs("buttonDisabledState", buttonDisabledState);
    f.Ref("sendButton", sendButton);
    f.Ref("timerLabel", timerLabel);
    f.Ref("textLabel", textLabel);
    f.Ref("bingosRewardLabel", bingosRewardLabel);
    f.Ref("boostersRewardLabel", boostersRewardLabel);
}

std::int64_t FriendHelpRequestPopupController::GetNextAvailableTime(const std::string& id,
                                                                    const std::map<std::string, std::int64_t>& sent,
                                                                    std::int64_t cooldown) {
    auto it = sent.find(id);
    // A gift sent at 1000 with a cooldown of 3600 makes the next one available at 4600. A friend
    // who was sent nothing gets 0.
    return it == sent.end() ? 0 : it->second + cooldown;
}

std::shared_ptr<SendingGiftModel> FriendHelpRequestPopupController::CreateModel(const FriendPtr& entry,
                                                                               const GiftsList& gifts) {
    auto model = std::make_shared<SendingGiftModel>();
    model->FriendData = entry;
    // Without an entry the id is empty, and the two lookups simply run with that.
    const std::string id = entry ? entry->PlayFabId : std::string();
    const std::int64_t cooldown = gifts.Config().SendGiftCooldown;
    // Both modes share one cooldown length but have separate records of sent gifts, so the two
    // times can differ.
    model->BingoGiftsAvailableTime = GetNextAvailableTime(id, gifts.SentBingosGifts(), cooldown);
    model->PowerupsGiftsAvailableTime = GetNextAvailableTime(id, gifts.SentPowerupsGifts(), cooldown);
    return model;
}

void FriendHelpRequestPopupController::Setup(FriendPtr entry, const std::string& name, GiftsList* gifts, GiftMode mode,
                                             ITimeProvider* clock, LoadingScreen* wait, PopupsManager* popups,
                                             IAnalyticHelper* analytics) {
    friendData = std::move(entry);
    playerName = name;
    giftsList = gifts;
    giftMode = mode;
    loadingScreen = wait;
    popupsManager = popups;
    analytic = analytics;
    if (giftsList)
        if (FriendHelpRequestPopupView* v = view.Get()) {
            // Points at the configuration inside the gifts list without owning it: the empty first
            // pointer means nothing is counted or freed. The gifts list must therefore outlive the
            // view's use of it.
            std::shared_ptr<const SocialConfig> config(std::shared_ptr<const SocialConfig>{}, &giftsList->Config());
            // The model is built once, from the gifts sent so far; a later gift does not change
            // it.
            v->Initialize(CreateModel(friendData, *giftsList), giftMode, clock, config);
        }
    if (analytic) analytic->SendEvent("friend_help_request");
}

void FriendHelpRequestPopupController::Start() {
    AnimatedPopupController::Start();
    engine::Ref<FriendHelpRequestPopupController> ref(this);
    if (FriendHelpRequestPopupView* v = view.Get())
        subscriptions.push_back(v->SendButtonClicked.Add(Bound(this, &FriendHelpRequestPopupController::Send)));
    if (!giftsList) return;
    subscriptions.push_back(giftsList->GiftsSent.Add([ref](GiftsList::SendingGiftsParamsPtr params) {
        auto* self = ref.Get();
        // GiftsSent also reports sendings made elsewhere. Comparing the pointer with the one sent
        // from here picks out this popup's own request.
        if (!self || !params || params != self->lastGiftsParams) return;
        if (LoadingScreen* l = self->loadingScreen.Get()) l->HideWaitView();
        if (PopupsManager* p = self->popupsManager.Get()) p->ShowNotificationMessage("Gift has been sent");
        if (self->analytic)
            self->analytic->SendEvent(self->giftMode == GiftMode::Bingos ? "gift_bingos_help" : "gift_boosters_help",
                                      AnalyticParameters{{"friend_id", self->friendData ? self->friendData->PlayFabId : std::string()}});
        // The gift is sent, so there is nothing more to do here; the cooldown shows when the popup
        // is next opened.
        self->HideInternal(true);
    }));
    subscriptions.push_back(giftsList->GiftsSentError.Add([ref](GiftsList::SendingGiftsParamsPtr params) {
        auto* self = ref.Get();
        // The same pointer test as for success, so another sender's failure does not close this
        // popup.
        if (!self || !params || params != self->lastGiftsParams) return;
        if (LoadingScreen* l = self->loadingScreen.Get()) l->HideWaitView();
        if (PopupsManager* p = self->popupsManager.Get()) p->TryShowCheckInternetConnectionPopup(true);
        self->HideInternal(true);
    }));
}

void FriendHelpRequestPopupController::Send() {
    if (!giftsList || !friendData) return;
    // A new object for each press, which gives each request an identity of its own.
    auto params = std::make_shared<GiftsList::SendingGiftsParams>();
    params->mode = giftMode;
    params->selectedFriends = {friendData->PlayFabId};
    params->playerName = playerName;
    // Stored before SendGifts, so an answer raised during the call is already recognised.
    lastGiftsParams = params;
    if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("FriendHelpRequestPopup");
    giftsList->SendGifts(params);
}

void FriendHelpRequestPopupController::OnDestroy() {
    // Unsubscribes from the gifts list before the base class finishes the teardown.
    subscriptions.clear();
    AnimatedPopupController::OnDestroy();
}

void FriendHelpRequestPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("view", view);
}

void RegisterFriendsPopupComponents() {
    using R = engine::ComponentRegistry;
    // Registers the components under the names by which templates refer to them, so a name must
    // stay the same as in the templates. This has to run before a template using them is built.
    R::RegisterWithoutValues<ImageLoadersQueue>("ImageLoadersQueue");
    R::Register<FriendItemView>("FriendItemView");
    R::Register<InvitationItemView>("InvitationItemView");
    // The two row types get a reader that does nothing: their contents come from Initialize and
    // not from template fields.
    R::Register<FriendItem>("FriendItem", [](engine::Component&, engine::Fields&) {});
    R::Register<InvitationItem>("InvitationItem", [](engine::Component&, engine::Fields&) {});
    R::Register<FriendsScrollView>("FriendsScrollView");
    R::Register<InvitationsScrollView>("InvitationsScrollView");
    R::Register<NoFriendsView>("NoFriendsView");
    R::Register<FriendsPopupView>("FriendsPopupView");
    R::Register<FriendsPopupController>("FriendsPopupController");
    R::Register<FriendPreview>("FriendPreview");
    R::Register<AddFriendsPopupView>("AddFriendsPopupView");
    R::Register<AddFriendsPopupController>("AddFriendsPopupController");
    R::Register<FriendInfoPopupView>("FriendInfoPopupView");
    R::Register<FriendInfoPopupViewVerdane>("FriendInfoPopupViewVerdane");
    R::Register<FriendInfoPopupController>("FriendInfoPopupController");
    R::Register<FriendHelpRequestPopupView>("FriendHelpRequestPopupView");
    R::Register<FriendHelpRequestPopupController>("FriendHelpRequestPopupController");
}
