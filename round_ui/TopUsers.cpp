#include "round_ui/TopUsers.h"

#include "content/LoadersQueues.h"
#include "engine/template/Fields.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "ui/AvatarController.h"

// ----- TopUserItemView -----

void TopUserItemView::Initialize(ImageLoadersQueue* queue, const TopUserModel& userModel) {
    imageLoadersQueue = queue;
    model = userModel;
    if (engine::UILabel* label = positionLabel.Get()) label->SetText(std::to_string(model.Position));
    if (AvatarController* view = avatar.Get(); view && model.User)
        view->LoadTextures(queue, model.User->Country(), model.User->FrameUrl(), model.User->AvatarUrl(),
                           model.User->HasDefaultAvatar());
}

void TopUserItemView::Free() {
    PoolableObject::Free();
    // The view goes back to the pool: the next winner it shows queues pictures of its own.
    if (AvatarController* view = avatar.Get()) view->RemoveUrlFromQueue();
}

void TopUserItemView::Reflect(engine::Fields& f) {
    f.Ref("positionLabel", positionLabel);
    f.Ref("avatar", avatar);
}

// ----- TopUserItem -----

void TopUserItem::Initialize(const ViewData& viewData, TopUserModel model) {
    imageLoadersQueue = viewData.ImageLoadersQueue;
    ScrollItem::Initialize(viewData.ViewPrefab, viewData.Pool, std::move(model));
}

void TopUserItem::ShowInBand(bool inBand) {
    if (TopUserItemView* held = View()) {
        held->gameObject().SetActive(inBand);
        return;
    }
    if (inBand) UpdateVisibility(true);
}

void TopUserItem::InitializeView(TopUserItemView& view) {
    view.Initialize(imageLoadersQueue.Get(), Model());
}

// ----- TopUsers -----

TopUsers::TopUsers() : viewsPool(std::make_shared<::Pool<TopUserItemView>>(VISIBLE_ITEMS_COUNT)) {}

engine::GameObject* TopUsers::GridObject() const {
    engine::UIGrid* g = grid.Get();
    return g ? &g->gameObject() : nullptr;
}

void TopUsers::Awake() {
    // The winners' pictures load through a queue of the strip's own when the screen gives none.
    if (!imageLoadersQueue) imageLoadersQueue = gameObject().AddComponent<ImageLoadersQueue>();
    items.clear();
    items.reserve(64);
    if (engine::GameObject* g = GridObject()) topPosition = g->localPosition();
}

void TopUsers::Start() { ReadBand(); }

void TopUsers::ReadBand() {
    if (engine::GameObject* o = maxYAnchor.Get()) maxYPosition = o->position().y;
    if (engine::GameObject* o = minYAnchor.Get()) minYPosition = o->position().y;
}

bool TopUsers::InBand(const TopUserItem& item) const {
    const float y = item.gameObject().position().y;
    return y > minYPosition && y < maxYPosition;
}

void TopUsers::Update() {
    for (auto& ref : items)
        if (TopUserItem* item = ref.Get()) item->ShowInBand(InBand(*item));
}

void TopUsers::AddUser(const BingoUserPtr& user, int position) {
    engine::GameObject* g = GridObject();
    if (!g) return;
    // A winner may come in the frame the strip was made, before its start.
    ReadBand();
    // The strip only moves up: a winner above the band never comes back this round, so its view (and
    // its pictures) go back to the pool for the new one.
    for (auto& ref : items)
        if (TopUserItem* item = ref.Get(); item && item->View() && item->gameObject().position().y >= maxYPosition)
            item->FreeView();
    engine::GameObject* made = itemPrefab ? engine::Instantiate(itemPrefab, g) : nullptr;
    if (!made) made = engine::GameObject::Create("TopUser", g);
    TopUserItem* item = made->GetComponent<TopUserItem>();
    if (!item) item = made->AddComponent<TopUserItem>();
    item->Initialize(TopUserItem::ViewData{viewPrefab, viewsPool, imageLoadersQueue}, TopUserModel{user, position});
    items.emplace_back(item);
    grid->Reposition();
    auto begin = [](engine::GameObject* object, engine::Vector3 from, engine::Vector3 to) {
        auto* tween = engine::TweenPosition::Begin(object, 0.5f, to);
        tween->from = from;
        tween->to = to;
        tween->delay = 0;
        tween->method = engine::UITweener::Method::EaseOut;
        tween->style = engine::UITweener::Style::Once;
        tween->onFinished.clear();
        tween->Sample(0, false);
    };
    if (position >= 4) {
        const float up = grid->cellHeight * static_cast<float>(position - 3);
        begin(g, g->localPosition(), topPosition + engine::Vector3{0, up, 0});
    } else {
        engine::Vector3 from{};
        if (engine::GameObject* spawn = spawnPoint.Get()) from = g->InverseTransformPoint(spawn->position());
        from.z = 0;
        begin(made, from, made->localPosition());
        g->SetLocalPosition(topPosition);
    }
    // The newest winner rests in view: its view is set up now, while the list changes, and stays
    // hidden while it flies in from below the band.
    if (viewPrefab && minYPosition < maxYPosition) {
        item->UpdateVisibility(true);
        item->ShowInBand(InBand(*item));
    }
}

void TopUsers::Clear() {
    // The views leave their items first: a destroyed item takes everything below it along at once.
    // Each view is freed once, through its item, so its pictures' links are let go once.
    engine::GameObject* g = GridObject();
    for (auto& ref : items)
        if (TopUserItem* item = ref.Get()) item->FreeView();
    for (auto& ref : viewsPool->Objects)
        if (TopUserItemView* view = ref.Get()) {
            if (!view->FreeToUse()) view->Free();
            if (g) view->gameObject().SetParent(g, false);
        }
    for (auto& ref : items)
        if (TopUserItem* item = ref.Get()) engine::Destroy(&item->gameObject());
    items.clear();
}

void TopUsers::Reflect(engine::Fields& f) {
    f.Ref("grid", grid);
    f.Ref("maxYAnchor", maxYAnchor);
    f.Ref("minYAnchor", minYAnchor);
    f.Asset("viewPrefab", viewPrefab);
    f.Asset("itemPrefab", itemPrefab);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
    f.Ref("spawnPoint", spawnPoint);
}
