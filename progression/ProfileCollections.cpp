/*
 * Fills the profile popup's puzzle and pattern tabs with collapsible groups of rooms. A tab's
 * Start reads the player, the room lists and the visible band, then hands them to its groups,
 * which build their items once, on first expansion. From then on a group's Update compares item
 * heights with the band, and items inside it borrow pooled views that draw the room's state. A
 * toggle change travels back through Changed to the tab, which lays out the groups again and
 * decides whether dragging is on. Pools are shared between groups, so a view has to drop its
 * room's data in Free before another room uses it.
 */
#include "progression/ProfileCollections.h"

#include <cmath>
#include <stdexcept>

#include "content/LoadersQueues.h"
#include "core/GameContext.h"
#include "core/RoutineUtility.h"
#include "core/config/AssetBundleObject.h"
#include "core/config/BingoConfig.h"
#include "core/config/Configuration.h"
#include "core/config/RoomsConfig.h"
#include "core/config/SpecialPattern.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "round_ui/PatternView.h"
#include "ui/DepthUtility.h"
#include "ui/PopupsManager.h"

namespace ProfilePopup {

namespace {

void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

// On every change of the toggle: the items once expanded, then Changed (the tab re-lays its groups).
template <class Tab>
void ListenToToggle(Tab& tab, engine::UIToggle* toggle, void (Tab::*create)()) {
    if (!toggle) return;
    // The handler holds a Ref and looks the tab up on each call instead of capturing the tab
    // itself, so a toggle event that finds no tab does nothing.
    engine::Ref<Tab> self(&tab);
    engine::EventDelegate::Add(toggle->onChange, [self, create] {
        if (Tab* t = self.Get()) {
            (t->*create)();
            // Changed comes after the items are made, so the listening tab measures the group with
            // its new content already in place.
            t->Changed.Invoke();
        }
    });
}

// Collapsed: every item gives its view back; expanded: the items strictly inside the band hold one.
template <class Item>
void UpdateVisibility(const std::vector<engine::Ref<Item>>& items, bool expanded, float minY, float maxY) {
    // Collapsed items are told to hide on each pass too, which is how their views get back to the
    // shared pool for another group to use.
    for (const auto& ref : items) {
        Item* item = ref.Get();
        if (!item || item->IsDestroyed()) continue;
        if (!expanded) {
            item->UpdateVisibility(false);
            continue;
        }
        // The height is taken from position(), as the anchors' heights are in Start, so the two
        // can be compared. With a band from -400 to 400, an item at 399 is shown and one at
        // exactly 400 is not; a band whose ends are equal shows nothing.
        const float y = item->CachedTransform().position().y;
        item->UpdateVisibility(minY < y && y < maxY);
    }
}

// Returns null after logging when the template is missing or its instance lacks the Item
// component. Callers skip that room and go on with the next one.
template <class Item>
Item* MakeItem(const engine::TemplatePtr& itemPrefab, engine::GameObject& parent) {
    if (!itemPrefab) {
        engine::Debug::LogError("A profile collections group on '" + parent.Path() + "' has no item template");
        return nullptr;
    }
    engine::GameObject* made = engine::Instantiate(itemPrefab, &parent, engine::Placement::Reset);
    Item* item = made ? made->GetComponent<Item>() : nullptr;
    if (!item) {
        engine::Debug::LogError("The item template '" + itemPrefab->path + "' has no item of the collections");
        // The useless instance is removed at once, so that it does not remain a child of the
        // parent and take a place in the layout.
        if (made) engine::DestroyImmediate(made);
    }
    return item;
}

void EnableDragOf(engine::UIDragScrollView* drag, bool enable) {
    if (drag) drag->SetEnabled(enable);
}

}  // namespace

// ---- puzzle item view ----

void CollectionItemView::Awake() {
    engine::Ref<CollectionItemView> self(this);
    EngineObjectUtility::SetClickHandler(button.Get(), [self] {
        CollectionItemView* view = self.Get();
        PopupsManager* popups = PopupsManager::Instance();
        // Free clears the room, so a click that reaches a view lying in the pool opens nothing.
        if (view && popups && view->game) popups->ShowPuzzleInfo(view->game);
    });
}

void CollectionItemView::Initialize(const CollectionModel& model, AssetBundlesLoadersQueue* queue, int imageDepth,
                                    std::shared_ptr<engine::Shader> shader) {
    // Must run before the fields below change: it withdraws the previous room's request using the
    // old queue and the old url.
    ReleaseImage();
    loadersQueue = queue;
    game = model.Game;
    portalUrl = game && game->Portal ? game->Portal->Url : std::string();
    depth = imageDepth;
    coloredGrayShader = std::move(shader);
    // The state has to be set before LoadImage, because CreateImage reads it to decide whether the
    // picture is greyed.
    SetState(model.IsLocked);
    if (!model.IsLocked) {
        if (engine::UILabel* label = progressLabel.Get())
            label->SetText(engine::Format("{0}/{1}", static_cast<std::int64_t>(model.Count),
                                          static_cast<std::int64_t>(model.MaxCount)));
        // The bar takes a fraction: 3 pieces of 12 give 0.25. A maximum of zero gives an empty bar
        // instead of a division by zero.
        if (engine::UIProgressBar* bar = progressBar.Get())
            bar->Set(model.MaxCount > 0 ? static_cast<float>(model.Count) / static_cast<float>(model.MaxCount) : 0,
                     true);
    }
    LoadImage();
}

void CollectionItemView::SetState(bool isLocked) { SetState(isLocked ? State::Locked : State::Unlocked); }

void CollectionItemView::SetState(State value) {
    // The check comes before any change, so a value outside the enumeration throws with the old
    // state and the old objects still showing.
    switch (value) {
        case State::Locked:
        case State::Unlocked: break;
        default: throw std::out_of_range("state");
    }
    state = value;
    Show(lockedState.Get(), value == State::Locked);
    Show(unlockedState.Get(), value == State::Unlocked);
}

void CollectionItemView::LoadImage() {
    // The loading sign goes up first and is taken down only at the end of CreateImage, so it stays
    // visible while there is no queue, no url or no picture.
    Show(loading.Get(), true);
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    loaded.Reset();
    if (!queue || portalUrl.empty()) return;
    // The callback uses this directly, so its life is tied to the subscription in loaded.
    // ReleaseImage and OnDestroy both reset it, which keeps a late bundle from reaching a view
    // that was reused or destroyed.
    queue->WhenBundleLoaded(portalUrl, loaded, [this] { CreateImage(); });
}

void CollectionItemView::CreateImage() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    engine::TemplatePtr art = queue ? queue->LoadAssetFromAssetBundle(AssetBundleObject::Portal, portalUrl) : nullptr;
    if (!art) {
        engine::Debug::LogError("The bundle '" + portalUrl + "' has no \"Portal\" for the collections");
        return;
    }
    // Without a picture parent the art is hung on the view's own object.
    engine::GameObject* parent = imageParent ? imageParent.Get() : &gameObject();
    engine::GameObject* made = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!made) return;
    // Remembered right away, so that ReleaseImage can destroy the art even when it has no sprite
    // or panel.
    image = made;
    if (auto* panel = made->GetComponent<engine::UIPanel>()) DepthUtility::SetDepth(panel, depth);
    if (engine::UISprite* sprite = made->GetComponentInChildren<engine::UISprite>(true)) {
        portalSprite = sprite;
        // The art arrives with the layer of its template and takes the parent's, so that it is
        // drawn together with the rest of the view.
        sprite->gameObject().SetLayer(parent->layer());
        // Adding 0.5 before truncating rounds to the nearest pixel: a width of 101 at scale 0.5
        // gives 50.5, then 51.
        sprite->SetDimensions(static_cast<int>(std::trunc(portalScale * static_cast<float>(sprite->width()) + 0.5f)),
                              static_cast<int>(std::trunc(portalScale * static_cast<float>(sprite->height()) + 0.5f)));
        // A locked room is greyed. Its own copy of the material, so other pictures of the atlas stay.
        const auto& atlas = sprite->atlas();
        if (state == State::Locked && coloredGrayShader && atlas && atlas->spriteMaterial) {
            // Copying the atlas alone would still share the material pointer, so the material is
            // cloned as well before its shader is replaced.
            auto greyed = std::make_shared<engine::UIAtlas>(*atlas);
            greyed->spriteMaterial = atlas->spriteMaterial->Clone();
            greyed->spriteMaterial->shader = coloredGrayShader;
            sprite->SetAtlas(std::move(greyed));
        }
    }
    Show(loading.Get(), false);
}

// Undoes LoadImage and CreateImage, and can be called repeatedly or before anything was loaded.
// The subscription goes first, so no picture can arrive during the cleanup. portalUrl is left as
// it is; Free clears it and Initialize overwrites it.
void CollectionItemView::ReleaseImage() {
    loaded.Reset();
    if (!portalUrl.empty())
        if (AssetBundlesLoadersQueue* queue = loadersQueue.Get()) queue->RemoveUrl(portalUrl);
    if (engine::GameObject* art = image.Get()) engine::Destroy(art);
    image = nullptr;
    portalSprite = nullptr;
}

void CollectionItemView::Free() {
    PoolableObject::Free();
    StopAllCoroutines();
    // Needs portalUrl to withdraw the request, so the url is cleared only afterwards.
    ReleaseImage();
    portalUrl.clear();
    game.reset();
}

void CollectionItemView::OnDestroy() { loaded.Reset(); }

// The strings are the names the fields go by in the template data, so they have to change together
// with it, not merely with the C++ members.
void CollectionItemView::Reflect(engine::Fields& f) {
    f.Ref("unlockedState", unlockedState);
    f.Ref("lockedState", lockedState);
    f.Ref("progressLabel", progressLabel);
    f.Ref("progressBar", progressBar);
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("button", button);
    f.Value("portalScale", portalScale);
}

// ---- pattern item view ----

void PatternItemView::Awake() {
    engine::Ref<PatternItemView> self(this);
    EngineObjectUtility::SetClickHandler(button.Get(), [self] {
        PatternItemView* view = self.Get();
        PopupsManager* popups = PopupsManager::Instance();
        // The model is empty before Initialize and after Free, so it is tested before the pattern
        // inside it.
        if (view && popups && view->model && view->model->SpecialPattern)
            popups->ShowPatternInfo(view->model->SpecialPattern, view->model->Count, view->model->MaxCount);
    });
}

void PatternItemView::Initialize(const PatternModel& value, std::shared_ptr<DefaultPool> dotsPool) {
    model = value;
    SetState(value.Count, value.MaxCount, value.IsLocked);
    if (engine::UILabel* label = titleLabel.Get())
        label->SetText(value.SpecialPattern ? value.SpecialPattern->Name : std::string());
    if (PatternView* pattern = patternView.Get()) {
        // The pool is handed over before the pattern is initialized, so that it is in place when
        // the dots are needed. A null pool leaves the pattern with the one it had.
        if (dotsPool) pattern->SetDotsPool(std::move(dotsPool));
        if (value.SpecialPattern) pattern->Initialize(*value.SpecialPattern, value.Count, value.MaxCount);
    }
}

void PatternItemView::SetState(std::int32_t count, std::int32_t maxCount, bool isLocked) {
    // Locked wins over progress: 5 of 5 in a locked room is still Locked. In an open room 2 of 5
    // is Unlocked and 5 of 5 is Completed. A maximum of 0 makes an open room Completed at once,
    // since 0 is not below 0.
    SetState(isLocked ? State::Locked : count < maxCount ? State::Unlocked : State::Completed);
}

void PatternItemView::SetState(State value) {
    switch (value) {
        case State::Locked:
        case State::Unlocked:
        case State::Completed: break;
        default: throw std::out_of_range("state");
    }
    state = value;
    Show(lockedState.Get(), value == State::Locked);
    Show(unlockedState.Get(), value == State::Unlocked);
    Show(completedState.Get(), value == State::Completed);
}

void PatternItemView::Free() {
    PoolableObject::Free();
    // The dots are given up along with the view, so that a view waiting in the pool does not keep
    // the previous room's pattern.
    if (PatternView* pattern = patternView.Get()) pattern->DeleteItems();
    model.reset();
}

void PatternItemView::Reflect(engine::Fields& f) {
    f.Ref("unlockedState", unlockedState);
    f.Ref("lockedState", lockedState);
    f.Ref("completedState", completedState);
    f.Ref("titleLabel", titleLabel);
    f.Ref("patternView", patternView);
    f.Ref("button", button);
}

// ---- items ----

void CollectionItem::SetData(AssetBundlesLoadersQueue* queue, int imageDepth, std::shared_ptr<engine::Shader> shader) {
    loadersQueue = queue;
    depth = imageDepth;
    coloredGrayShader = std::move(shader);
}

// Hands the view the item's model together with what SetData stored, so SetData has to be called
// before the item is given a view.
void CollectionItem::InitializeView(CollectionItemView& view) {
    view.Initialize(Model(), loadersQueue.Get(), depth, coloredGrayShader);
}

void PatternItem::InitializeView(PatternItemView& view) { view.Initialize(Model(), dotsPool); }

// ---- the groups ----

template <class TModel, class TItem>
void CollapsibleSubTab<TModel, TItem>::InitializeTitle(const std::string& title) {
    if (auto* label = titleLabel.Get()) label->SetText(title);
}

template <class TModel, class TItem>
bool CollapsibleSubTab<TModel, TItem>::Value() const {
    engine::UIToggle* toggle = toogle.Get();
    // A switched-on toggle means collapsed. A group without a toggle counts as collapsed too, so
    // it never makes items.
    return toggle && !toggle->value();
}

template <class TModel, class TItem>
void CollapsibleSubTab<TModel, TItem>::EnableDrag(bool enable) {
    EnableDragOf(dragScrollView.Get(), enable);
}

// Keeps what item creation needs, since that may happen much later, when the player first expands
// the group.
template <class TModel, class TItem>
void CollapsibleSubTab<TModel, TItem>::Store(Player* groupPlayer, GameList groupGames, std::int32_t groupLevel) {
    player = groupPlayer;
    games = std::move(groupGames);
    level = groupLevel;
}

template <class TModel, class TItem>
void CollapsibleSubTab<TModel, TItem>::CreateItemsAndListen() {
    CreateItemsIfNeeded();
    // The member pointer names a virtual method, so the call lands in the concrete group's
    // override. The listening flag keeps a repeated Initialize from adding a second handler, which
    // would raise Changed twice per toggle.
    if (!listening) ListenToToggle(*this, toogle.Get(), &CollapsibleSubTab::CreateItemsIfNeeded);
    listening = true;
}

template <class TModel, class TItem>
void CollapsibleSubTab<TModel, TItem>::UpdateItems(float minY, float maxY) {
    UpdateVisibility(items, Value(), minY, maxY);
}

template <class TModel, class TItem>
void CollapsibleSubTab<TModel, TItem>::ReflectGroup(engine::Fields& f) {
    f.Ref("toogle", toogle);
    f.Ref("progressLabel", progressLabel);
    f.Ref("titleLabel", titleLabel);
    f.Ref("dragScrollView", dragScrollView);
}

// The template's bodies live in this source file, so other files can link only against the
// instantiations listed here. A group with a new model or item type needs its own line.
template class CollapsibleSubTab<CollectionModel, CollectionItem>;
template class CollapsibleSubTab<PatternModel, PatternItem>;

// ---- puzzles ----

std::string CollectionsSubTab::ProgressText(const Player& player, const GameList& games, std::int32_t puzzlesTaskCount) {
    // The total is the size of the list, so a null entry counts in it but never as complete. With
    // a task count of 12, rooms holding 12, 5 and 12 pieces give "2/3".
    std::int64_t complete = 0;
    for (const auto& game : games)
        if (game && player.GetPuzzlesCount(game->Name) >= puzzlesTaskCount) ++complete;
    return engine::Format("{0}/{1}", complete, static_cast<std::int64_t>(games.size()));
}

void CollectionsSubTab::Initialize(PrefabsData prefabs, ViewData view, Player* groupPlayer, GameList groupGames,
                                   std::int32_t groupLevel, std::int32_t taskCount,
                                   std::shared_ptr<engine::Shader> shader) {
    prefabsData = std::move(prefabs);
    viewData = view;
    // Moves the list into games, which is why the label below is computed from games and not from
    // the parameter.
    Store(groupPlayer, std::move(groupGames), groupLevel);
    puzzlesTaskCount = taskCount;
    coloredGrayShader = std::move(shader);
    if (auto* label = progressLabel.Get(); label && groupPlayer)
        label->SetText(ProgressText(*groupPlayer, games, puzzlesTaskCount));
    // Comes last because an expanded group makes its items inside this call and reads the fields
    // set above. A later Initialize refreshes the label but does not make the items again.
    CreateItemsAndListen();
}

void CollectionsSubTab::CreateItemsIfNeeded() {
    if (created || !Value()) return;
    // Set before the work starts, so creation is tried once, even if the parent or the item
    // template turns out to be missing.
    created = true;
    Player* p = player.Get();
    engine::GameObject* parent = itemsParent ? itemsParent.Get() : nullptr;
    const engine::UIPanel* panel = parent ? parent->GetComponentInParent<engine::UIPanel>() : nullptr;
    // Pictures lie one step above the panel that holds the items: a panel at depth 4 gives 5, and
    // no panel gives 1.
    const int imageDepth = (panel ? panel->depth() : 0) + 1;
    for (const auto& game : games) {
        if (!game || !game->Puzzle) continue;
        CollectionModel model;
        model.Game = game;
        model.Count = p ? p->GetPuzzlesCount(game->Name) : 0;
        model.MaxCount = puzzlesTaskCount;
        // The room opens on reaching its level: at level 5 a room of level 6 is locked, at level 6
        // it is open.
        model.IsLocked = level < game->Level();
        // Stored as a copy, because the original is moved into the item below. It is stored before
        // the item is made, so models can be longer than items and their indexes need not match.
        models.push_back(model);
        if (!parent) continue;
        CollectionItem* item = MakeItem<CollectionItem>(prefabsData.ItemPrefab, *parent);
        if (!item) continue;
        item->Initialize(prefabsData.ViewPrefab, prefabsData.ViewsPool, std::move(model));
        item->SetData(prefabsData.LoadersQueue.Get(), imageDepth, coloredGrayShader);
        items.emplace_back(item);
    }
    // The grid places its children only once all of them exist.
    if (engine::UIGrid* grid = parent ? parent->GetComponent<engine::UIGrid>() : nullptr) grid->Reposition();
}

// Positions are tested again on each update because scrolling moves the items through a fixed
// band.
void CollectionsSubTab::Update() { UpdateItems(viewData.MinYPosition, viewData.MaxYPosition); }

void CollectionsSubTab::Reflect(engine::Fields& f) {
    f.Ref("itemsParent", itemsParent);
    ReflectGroup(f);
}

// ---- patterns ----

std::string PatternsSubTab::ProgressText(const Player& player, const GameList& games,
                                         std::int32_t specialPatternTaskCount) {
    std::int64_t withPattern = 0;
    std::int64_t complete = 0;
    for (const auto& game : games) {
        // Rooms without a special pattern count on neither side: of 10 rooms, 4 with a pattern and
        // 1 of those finished give "1/4".
        if (!game || !game->SpecialPattern) continue;
        ++withPattern;
        if (player.GetSpecialPatterns(game->Name) >= specialPatternTaskCount) ++complete;
    }
    return engine::Format("{0}/{1}", complete, withPattern);
}

engine::Vector2 PatternsSubTab::ItemPosition(std::size_t k) {
    // Rows grow downwards, hence the minus. For k = 4 the column is 1 and the row is 1, giving
    // (455, -640).
    return {WIDTH * static_cast<float>(k % COLUMNS_COUNT), -HEIGHT * static_cast<float>(k / COLUMNS_COUNT)};
}

void PatternsSubTab::Initialize(PrefabsData prefabs, ViewData view, Player* groupPlayer, GameList groupGames,
                                std::int32_t groupLevel, std::int32_t taskCount) {
    prefabsData = std::move(prefabs);
    viewData = view;
    Store(groupPlayer, std::move(groupGames), groupLevel);
    specialPatternTaskCount = taskCount;
    bool any = false;
    for (const auto& game : games) any = any || (game && game->SpecialPattern);
    // A group with nothing to show leaves before it makes items or listens to its toggle.
    // AnyExpanded skips it afterwards because it is inactive.
    if (!any) {
        gameObject().SetActive(false);
        return;
    }
    if (auto* label = progressLabel.Get(); label && groupPlayer)
        label->SetText(ProgressText(*groupPlayer, games, specialPatternTaskCount));
    CreateItemsAndListen();
}

void PatternsSubTab::CreateItemsIfNeeded() {
    if (created || !Value()) return;
    created = true;
    Player* p = player.Get();
    engine::GameObject* parent = patternsParent ? patternsParent.Get() : nullptr;
    // A column count of zero or less falls back to the constant, which keeps the division and
    // remainder below valid.
    const int columns = viewData.ColumnsCount > 0 ? viewData.ColumnsCount : COLUMNS_COUNT;
    std::size_t k = 0;
    for (const auto& game : games) {
        if (!game || !game->SpecialPattern) continue;
        PatternModel model;
        model.SpecialPattern = game->SpecialPattern;
        model.Count = p ? p->GetSpecialPatterns(game->Name) : 0;
        model.MaxCount = specialPatternTaskCount;
        model.IsLocked = level < game->Level();
        models.push_back(model);
        // The place is taken before the steps that may skip the room, so a failed item leaves a
        // gap and the following ones keep their positions. Rooms without a pattern were passed
        // over earlier and use no place.
        const std::size_t place = k++;
        if (!parent) continue;
        PatternItem* item = MakeItem<PatternItem>(prefabsData.PatternItem, *parent);
        if (!item) continue;
        // Items are placed by hand here, with no grid. With three columns, place 5 is column 2 of
        // row 1, which at the default sizes is (910, -640).
        const auto column = static_cast<float>(place % static_cast<std::size_t>(columns));
        const auto row = static_cast<float>(place / static_cast<std::size_t>(columns));
        item->gameObject().SetLocalPosition({viewData.Width * column, -viewData.HEIGHT * row, 0});
        item->Initialize(prefabsData.PatternItemViewPrefab, prefabsData.ViewsPool, std::move(model));
        item->SetDotsPool(prefabsData.DotsPool);
        items.emplace_back(item);
    }
}

void PatternsSubTab::Update() { UpdateItems(viewData.MinYPosition, viewData.MaxYPosition); }

void PatternsSubTab::Reflect(engine::Fields& f) {
    f.Ref("patternsParent", patternsParent);
    ReflectGroup(f);
}

// ---- the tabs ----

namespace {

// Counts only groups that are active themselves, since a hidden group may still have its toggle in
// the expanded position.
template <class SubTab>
bool AnyExpanded(std::initializer_list<SubTab*> groups) {
    for (SubTab* group : groups)
        if (group && group->gameObject().activeSelf() && group->Value()) return true;
    return false;
}

}  // namespace

void CollectionTab::Start() {
    Player* p = Player::Instance();
    const auto& flow = GameContext::GameFlow();
    // Without a player or the rooms nothing is set up: the groups get no data and no subscriptions
    // are made.
    if (!p || !flow) {
        engine::Debug::LogError("The collections tab has no player or no rooms");
        return;
    }
    // A name unknown to Find is registered, so a named shader is still requested. With no name the
    // shader stays null and locked rooms keep their colours.
    if (!coloredGrayShaderName.empty()) {
        coloredGrayShader = engine::Shader::Find(coloredGrayShaderName);
        if (!coloredGrayShader) coloredGrayShader = engine::Shader::Register(coloredGrayShaderName);
    }
    CollectionsSubTab::ViewData band;
    // The anchors are read once, at start, so moving them later does not move the band. A missing
    // anchor leaves its edge at 0.
    if (engine::GameObject* a = maxYAnchor.Get()) band.MaxYPosition = a->position().y;
    if (engine::GameObject* a = minYAnchor.Get()) band.MinYPosition = a->position().y;
    // The classic and VIP groups share this pool because they use the same view template. The
    // exotic group has another template and gets its own pool below, so the two kinds of view
    // never mix.
    const CollectionsSubTab::PrefabsData rooms{viewPrefab, itemPrefab,
                                               std::make_shared<Pool<CollectionItemView>>(ITEMS_COUNT), loadersQueue};
    const std::int32_t taskCount = PuzzlesUtility::FullCollectionPuzzlesCount;
    auto listen = [this](CollectionsSubTab& group) {
        // The subscription is kept in a member because the handler captures this; it has to live
        // as long as the tab and no longer.
        changed.push_back(group.Changed.Add([this] { CheckDragScroll(); }));
    };
    if (CollectionsSubTab* classic = classicSubTab.Get()) {
        classic->Initialize(rooms, band, p, flow->Games(), p->Experience().Level(), taskCount, coloredGrayShader);
        listen(*classic);
    }
    if (CollectionsSubTab* vip = vipSubTab.Get()) {
        if (VIPManager::IsGameSupportVIP()) {
            // VIP rooms are locked against the VIP level, not against the ordinary level used for
            // the other two groups.
            vip->Initialize(rooms, band, p, flow->GamesVIP(), p->Experience().LevelVIP(), taskCount, coloredGrayShader);
            vip->InitializeTitle(Configuration::Instance().vipClubName + " Collections");
            listen(*vip);
        } else {
            vip->gameObject().SetActive(false);
        }
    }
    if (CollectionsSubTab* exotic = exoticBingoSubTab.Get()) {
        if (flow->HasExoticGames()) {
            GameList exoticRooms(flow->ExoticGames().begin(), flow->ExoticGames().end());
            const CollectionsSubTab::PrefabsData exoticPrefabs{
                viewPrefabExoticBingo, itemPrefabExoticBingo, std::make_shared<Pool<CollectionItemView>>(ITEMS_COUNT),
                loadersQueue};
            exotic->Initialize(exoticPrefabs, band, p, std::move(exoticRooms), p->Experience().Level(), taskCount,
                               coloredGrayShader);
            listen(*exotic);
        } else {
            exotic->gameObject().SetActive(false);
        }
    }
    CheckDragScroll();
}

// The table is laid out first because expanding or collapsing changes a group's height. Then one
// answer for all groups goes to the tab's drag area and the groups' own, so a collapsed group can
// still be dragged while another is expanded.
void CollectionTab::CheckDragScroll() {
    if (engine::UITable* t = table.Get()) t->Reposition();
    const bool any = AnyExpanded<CollectionsSubTab>({classicSubTab.Get(), vipSubTab.Get(), exoticBingoSubTab.Get()});
    if (engine::UIDragScrollView* drag = dragScrollView.Get()) drag->SetEnabled(any);
    for (CollectionsSubTab* group : {classicSubTab.Get(), vipSubTab.Get(), exoticBingoSubTab.Get()})
        if (group) group->EnableDrag(any);
}

void CollectionTab::Reflect(engine::Fields& f) {
    f.Asset("viewPrefab", viewPrefab);
    f.Asset("itemPrefab", itemPrefab);
    f.Asset("viewPrefabExoticBingo", viewPrefabExoticBingo);
    f.Asset("itemPrefabExoticBingo", itemPrefabExoticBingo);
    f.Ref("maxYAnchor", maxYAnchor);
    f.Ref("minYAnchor", minYAnchor);
    f.Ref("classicSubTab", classicSubTab);
    f.Ref("vipSubTab", vipSubTab);
    f.Ref("exoticBingoSubTab", exoticBingoSubTab);
    f.Ref("table", table);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("dragScrollView", dragScrollView);
    // Fills the name string, not the shader pointer that shares this key's name; Start turns the
    // name into a shader.
    f.Value("coloredGrayShader", coloredGrayShaderName);
}

void PatternsTab::Start() {
    Player* p = Player::Instance();
    const auto& flow = GameContext::GameFlow();
    const auto& bingo = GameContext::BingoConfig();
    if (!p || !flow) {
        engine::Debug::LogError("The patterns tab has no player or no rooms");
        return;
    }
    // Without the bingo or rooms configuration the target is 0, so open pattern rooms show as
    // completed.
    const std::int32_t maxCount = bingo && bingo->RoomsConfig() ? bingo->RoomsConfig()->SpecialPatternTaskCount : 0;
    // One pool of views and one of dots serve both groups, so views given back by a collapsed
    // group can be used by the other.
    const PatternsSubTab::PrefabsData prefabs{patternItemViewPrefab, patternItem,
                                              std::make_shared<Pool<PatternItemView>>(ITEMS_COUNT),
                                              std::make_shared<DefaultPool>(DOTS_COUNT)};
    PatternsSubTab::ViewData view;
    view.ColumnsCount = COLUMNS_COUNT;
    view.Width = WIDTH;
    view.HEIGHT = HEIGHT;
    if (engine::GameObject* a = maxYAnchor.Get()) view.MaxYPosition = a->position().y;
    if (engine::GameObject* a = minYAnchor.Get()) view.MinYPosition = a->position().y;
    if (PatternsSubTab* classic = classicPatterns.Get()) {
        classic->Initialize(prefabs, view, p, flow->Games(), p->Experience().Level(), maxCount);
        changed.push_back(classic->Changed.Add([this] { CheckDragScroll(); }));
    }
    if (PatternsSubTab* vip = vipPatterns.Get()) {
        // No VIP check is made here. The group hides itself in Initialize when none of its rooms
        // has a special pattern.
        vip->Initialize(prefabs, view, p, flow->GamesVIP(), p->Experience().LevelVIP(), maxCount);
        vip->InitializeTitle(Configuration::Instance().vipClubName + " Patterns");
        changed.push_back(vip->Changed.Add([this] { CheckDragScroll(); }));
    }
    // The first layout is done by hand, because Changed is raised only by later toggles and not by
    // the items made during Initialize.
    CheckDragScroll();
}

void PatternsTab::CheckDragScroll() {
    if (engine::UITable* t = table.Get()) t->Reposition();
    // Follows the table's layout, so that the scroll view is reset against the new height of the
    // content and not the old one.
    ScrollViewUtilities::ResetScrollView(scrollView.Get());
    const bool any = AnyExpanded<PatternsSubTab>({classicPatterns.Get(), vipPatterns.Get()});
    if (engine::UIDragScrollView* drag = dragScrollView.Get()) drag->SetEnabled(any);
    for (PatternsSubTab* group : {classicPatterns.Get(), vipPatterns.Get()})
        if (group) group->EnableDrag(any);
}

void PatternsTab::Reflect(engine::Fields& f) {
    f.Asset("patternItemViewPrefab", patternItemViewPrefab);
    f.Asset("patternItem", patternItem);
    f.Ref("maxYAnchor", maxYAnchor);
    f.Ref("minYAnchor", minYAnchor);
    f.Ref("classicPatterns", classicPatterns);
    f.Ref("vipPatterns", vipPatterns);
    f.Ref("table", table);
    f.Ref("scrollView", scrollView);
    f.Ref("dragScrollView", dragScrollView);
}

}  // namespace ProfilePopup
