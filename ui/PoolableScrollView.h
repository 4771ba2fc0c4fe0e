#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIScrollView.h"
#include "ui/Pool.h"

// Scroll-view operations the lists and other screens share.
class ScrollViewUtilities {
public:
    // Back to the start: the panel (the view's own, or the one on its object) at zero with no clip
    // offset, no spring, the content at its resting place.
    static void ResetScrollView(engine::UIScrollView* scrollView);
    // Whether the content is taller than the view: the clip height rounded (halves to even) and made
    // even, less twice the soft edge when the panel clips softly.
    static bool IsContentSizeBiggerViewSize(engine::UIScrollView* scrollView, bool invalidateBounds);
};

// One entry of a pooled list: a light placeholder laid out by the list's grid that borrows a heavy
// view from the list's pool while it is inside the visible band, and gives it back when it leaves.
template <class TView, class TModel>
class ScrollItem : public engine::Component {
    static_assert(std::is_base_of_v<PoolableObject, TView>);

public:
    using Pool = ::Pool<TView>;

    engine::Event<TView&> ViewSet;
    engine::Event<TView&> ViewRelease;

    // The list hands over its view template, its pool and the entry.
    void Initialize(engine::TemplatePtr template_, std::weak_ptr<Pool> pool, TModel model) {
        viewTemplate = std::move(template_);
        viewsPool = std::move(pool);
        model_ = std::move(model);
        isActive = true;
    }

    TView* View() const { return view.Get(); }
    bool IsActive() const { return isActive; }
    const TModel& Model() const { return model_; }
    engine::GameObject& CachedTransform() { return gameObject(); }

    // The text the list's filter searches, computed once.
    const std::string& NameForSearching() {
        if (!nameForSearching) nameForSearching = GetNameForSearching();
        return *nameForSearching;
    }

    // Takes part in the list or not (filtering); the item keeps its view either way.
    void SetActive(bool active) {
        if (active == isActive) return;
        isActive = active;
        gameObject().SetActive(active);
    }

    // Inside the band: borrow a view and set it up; outside: give it back.
    void UpdateVisibility(bool isVisible) {
        if (isVisible == (view.Get() != nullptr)) return;
        if (!isVisible) {
            FreeView();
            return;
        }
        auto pool = viewsPool.lock();
        if (!pool) return;
        TView* made = pool->GetObject(viewTemplate, &gameObject());
        if (!made) return;
        view = made;
        InitializeView(*made);
        OnViewSet(*made);
    }

    virtual void FreeView() {
        TView* held = view.Get();
        if (!held) return;
        held->Free();
        OnViewRelease(*held);
        view = nullptr;
    }
    virtual std::string GetNameForSearching() { return {}; }

    void OnViewSet(TView& v) { ViewSet.Invoke(v); }
    void OnViewRelease(TView& v) { ViewRelease.Invoke(v); }

protected:
    virtual void InitializeView(TView& view) = 0;
    // An item whose entry changes keeps its place; the caller refreshes the view.
    void SetModel(TModel model) { model_ = std::move(model); }

    engine::TemplatePtr viewTemplate;
    std::weak_ptr<Pool> viewsPool;

private:
    std::optional<std::string> nameForSearching;
    engine::Ref<TView> view;
    bool isActive = false;
    TModel model_{};
};

// A long vertical list that keeps heavy views only for the entries inside its visible band (between
// the heights of two anchors): every entry is a light item under the grid, and views are lent from a
// pool to the items that enter the band and taken back from those that leave it. Screens derive
// their own list and item and set the views up.
template <class TItem, class TItemView, class TModel>
class PoolableScrollView : public engine::Component {
    static_assert(std::is_base_of_v<ScrollItem<TItemView, TModel>, TItem>);

public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    // ----- template values -----
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::GameObject> maxYAnchor;
    engine::Ref<engine::GameObject> minYAnchor;
    engine::TemplatePtr viewTemplate;
    engine::TemplatePtr itemTemplate;
    engine::Ref<engine::UIScrollView> scrollView;

    PoolableScrollView() : viewsPool(std::make_shared<::Pool<TItemView>>(VISIBLE_ITEMS_COUNT)) {}

    virtual void ApplyFilter(const std::optional<std::string>& filter) {
        if (!filter || filter->empty()) {
            ForEachItem([](TItem& item) { item.SetActive(true); });
        } else {
            std::string lower = ToLower(*filter);
            ForEachItem([&lower](TItem& item) {
                const std::string& name = item.NameForSearching();
                item.SetActive(!name.empty() && name.find(lower) != std::string::npos);
            });
        }
        RepositionGrid();
    }

    virtual TItem* AddItem(TModel model) {
        TItem* item = CreateItem(std::move(model));
        if (item) items.emplace_back(item);
        RepositionGrid();
        return item;
    }

    virtual std::vector<TItem*> AddItems(const std::vector<TModel>& models) {
        std::vector<TItem*> made;
        made.reserve(models.size());
        items.reserve(items.size() + models.size());
        for (const TModel& model : models)
            if (TItem* item = CreateItem(model)) {
                items.emplace_back(item);
                made.push_back(item);
            }
        RepositionGrid();
        return made;
    }

    virtual void RemoveItem(const TModel& model) {
        auto it = std::find_if(items.begin(), items.end(), [&model](const engine::Ref<TItem>& ref) {
            TItem* item = ref.Get();
            return item && std::equal_to<TModel>()(item->Model(), model);
        });
        if (it == items.end()) return;
        TItem* item = it->Get();
        TItemView* view = item->View();
        item->FreeView();
        if (view && grid) view->CachedTransform().SetParent(&grid->gameObject(), true);
        items.erase(it);
        item->SetActive(false);
        engine::Destroy(&item->gameObject());
        RepositionGrid();
    }

    virtual void Clear() {
        // The views leave their items before those go: a destroyed item takes its subtree with it.
        for (auto& ref : viewsPool->Objects)
            if (TItemView* view = ref.Get()) {
                view->Free();
                if (grid) view->CachedTransform().SetParent(&grid->gameObject(), true);
            }
        for (auto& ref : items)
            if (TItem* item = ref.Get()) engine::Destroy(&item->gameObject());
        items.clear();
    }

    virtual void EnableScroll(bool isPossibleToScroll) = 0;

    int GetActiveItemsCount() const {
        int n = 0;
        for (auto& ref : items)
            if (TItem* item = ref.Get(); item && item->IsActive()) ++n;
        return n;
    }
    bool IsContentSizeBiggerViewSize() const {
        return ScrollViewUtilities::IsContentSizeBiggerViewSize(scrollView.Get(), true);
    }
    void ResetScrollView() { ScrollViewUtilities::ResetScrollView(scrollView.Get()); }

    // The items, in the order added.
    const std::vector<engine::Ref<TItem>>& Items() const { return items; }
    ::Pool<TItemView>& ViewsPool() const { return *viewsPool; }
    float MaxYPosition() const { return maxYPosition; }
    float MinYPosition() const { return minYPosition; }

    void Reflect(engine::Fields& f) {
        f.Ref("grid", grid);
        f.Ref("maxYAnchor", maxYAnchor);
        f.Ref("minYAnchor", minYAnchor);
        f.Asset("viewTemplate", viewTemplate);
        f.Asset("itemTemplate", itemTemplate);
        f.Ref("scrollView", scrollView);
    }

protected:
    // The subclass calls item.Initialize(viewTemplate, viewsPool, model) and listens to the item.
    virtual void InitializeItem(TItem& item, TModel model) = 0;

    void Start() override {
        if (engine::GameObject* a = maxYAnchor.Get()) maxYPosition = a->position().y;
        if (engine::GameObject* a = minYAnchor.Get()) minYPosition = a->position().y;
    }

    // One height comparison per taking-part item; only items crossing a bound change.
    void Update() override {
        for (std::size_t i = 0; i < items.size(); ++i) {
            TItem* item = items[i].Get();
            if (!item || !item->IsActive() || item->IsDestroyed()) continue;
            float y = item->CachedTransform().position().y;
            item->UpdateVisibility(minYPosition < y && y < maxYPosition);
        }
    }

    TItem* CreateItem(TModel model) {
        engine::UIGrid* g = grid.Get();
        if (!g || !itemTemplate) {
            engine::Debug::LogError("A pooled list on '" + gameObject().Path() +
                                    "' has no grid or no item template");
            return nullptr;
        }
        engine::GameObject* made = engine::Instantiate(itemTemplate, &g->gameObject(), engine::Placement::Reset);
        TItem* item = made ? made->GetComponent<TItem>() : nullptr;
        if (!item) {
            engine::Debug::LogError("The item template '" + itemTemplate->path + "' has no item of the list's kind");
            if (made) engine::DestroyImmediate(made);
            return nullptr;
        }
        InitializeItem(*item, std::move(model));
        return item;
    }

    // Lays the items out again; the scroll view measures its content anew.
    void RepositionGrid() {
        if (engine::UIGrid* g = grid.Get()) g->Reposition();
        if (engine::UIScrollView* sv = scrollView.Get()) {
            sv->InvalidateBounds();
            sv->UpdateScrollbars(true);
        }
    }

    std::shared_ptr<::Pool<TItemView>> viewsPool;
    std::vector<engine::Ref<TItem>> items;
    float maxYPosition = 0;
    float minYPosition = 0;

private:
    template <class F>
    void ForEachItem(F&& f) {
        for (auto& ref : items)
            if (TItem* item = ref.Get()) f(*item);
    }
    static std::string ToLower(std::string_view text) {
        std::string out(text);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
};
