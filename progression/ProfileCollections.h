#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/GameFlow.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/template/Template.h"
#include "ui/Pool.h"
#include "ui/PoolableScrollView.h"

namespace engine {
class Fields;
class UIButton;
class UIDragScrollView;
class UILabel;
class UIProgressBar;
class UIScrollView;
class UISprite;
class UITable;
class UIToggle;
struct Shader;
}  // namespace engine
class AssetBundlesLoadersQueue;
struct BundleLoadedEventArgs;
class PatternView;
class Player;
class SpecialPattern;

namespace ProfilePopup {

// One room of the puzzle collections.
struct CollectionModel {
    std::shared_ptr<::Game> Game;
    std::int32_t Count = 0;
    std::int32_t MaxCount = 0;
    bool IsLocked = false;
};

// One room of the special patterns.
struct PatternModel {
    std::shared_ptr<::SpecialPattern> SpecialPattern;
    std::int32_t Count = 0;
    std::int32_t MaxCount = 0;
    bool IsLocked = false;
};

// The pooled view of a puzzle room: the room's portal picture (from its content bundle), the pieces
// gathered, or the locked state with a greyed picture.
class CollectionItemView : public PoolableObject {
public:
    enum class State : std::int32_t { Locked = 0, Unlocked = 1 };

    engine::Ref<engine::GameObject> unlockedState, lockedState;
    engine::Ref<engine::UILabel> progressLabel;
    engine::Ref<engine::UIProgressBar> progressBar;
    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UIButton> button;
    float portalScale = 1;

    void Initialize(const CollectionModel& model, AssetBundlesLoadersQueue* loadersQueue, int depth,
                    std::shared_ptr<engine::Shader> coloredGrayShader);
    void SetState(bool isLocked);
    // Throws std::out_of_range("state") for a value outside the enumeration.
    void SetState(State state);
    State CurrentState() const { return state; }
    engine::GameObject* Image() const { return image.Get(); }
    const std::shared_ptr<::Game>& Room() const { return game; }
    // Back to the pool: the picture goes and the bundle request is withdrawn.
    void Free() override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void LoadImage();
    void CreateImage();
    void ReleaseImage();

    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    std::string portalUrl;
    engine::Ref<engine::GameObject> image;
    std::shared_ptr<::Game> game;
    int depth = 0;
    std::shared_ptr<engine::Shader> coloredGrayShader;
    engine::Ref<engine::UISprite> portalSprite;
    State state = State::Unlocked;
    engine::Subscription loaded;
};

// The pooled view of a special-pattern room: the pattern in dots with its wins.
class PatternItemView : public PoolableObject {
public:
    enum class State : std::int32_t { Locked = 0, Unlocked = 1, Completed = 2 };

    engine::Ref<engine::GameObject> unlockedState, lockedState, completedState;
    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<PatternView> patternView;
    engine::Ref<engine::UIButton> button;

    void Initialize(const PatternModel& model, std::shared_ptr<DefaultPool> dotsPool);
    void SetState(std::int32_t count, std::int32_t maxCount, bool isLocked);
    // Throws std::out_of_range("state") for a value outside the enumeration.
    void SetState(State state);
    State CurrentState() const { return state; }
    const std::optional<PatternModel>& Model() const { return model; }
    void Free() override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    std::optional<PatternModel> model;
    State state = State::Unlocked;
};

// One puzzle room in its group: lends its view the bundle queue, the picture's depth and the shader.
class CollectionItem : public ScrollItem<CollectionItemView, CollectionModel> {
public:
    void SetData(AssetBundlesLoadersQueue* queue, int imageDepth, std::shared_ptr<engine::Shader> shader);

protected:
    void InitializeView(CollectionItemView& view) override;

private:
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    int depth = 0;
    std::shared_ptr<engine::Shader> coloredGrayShader;
};

class PatternItem : public ScrollItem<PatternItemView, PatternModel> {
public:
    void SetDotsPool(std::shared_ptr<DefaultPool> pool) { dotsPool = std::move(pool); }

protected:
    void InitializeView(PatternItemView& view) override;

private:
    std::shared_ptr<DefaultPool> dotsPool;
};

// What the collapsible groups of the collections share: the collapse toggle, the labels, the drag
// area, the player's data the items are made from, and the items, made the first time the group is
// expanded (its toggle off).
template <class TModel, class TItem>
class CollapsibleSubTab : public engine::Component {
public:
    engine::Ref<engine::UIToggle> toogle;
    engine::Ref<engine::UILabel> progressLabel, titleLabel;
    engine::Ref<engine::UIDragScrollView> dragScrollView;
    engine::Event<> Changed;

    void InitializeTitle(const std::string& title);
    // Expanded: the toggle exists and is off.
    bool Value() const;
    void EnableDrag(bool enable);

    bool HasItems() const { return created; }
    const std::vector<TModel>& Models() const { return models; }
    const std::vector<engine::Ref<TItem>>& Items() const { return items; }

    // Makes the items the first time the group is expanded.
    virtual void CreateItemsIfNeeded() = 0;

protected:
    void Store(Player* groupPlayer, GameList groupGames, std::int32_t groupLevel);
    // The items when expanded now; then, once, the same on every change of the toggle, and Changed.
    void CreateItemsAndListen();
    void UpdateItems(float minY, float maxY);
    // The references above; the group's own come before them.
    void ReflectGroup(engine::Fields& f);

    engine::Ref<Player> player;
    GameList games;
    std::int32_t level = 0;
    bool created = false;
    std::vector<TModel> models;
    std::vector<engine::Ref<TItem>> items;

private:
    bool listening = false;
};

// A collapsible group of the profile's collections (classic rooms, VIP rooms, exotic games). The
// items inside the visible band of an expanded group hold pooled views.
class CollectionsSubTab : public CollapsibleSubTab<CollectionModel, CollectionItem> {
public:
    struct PrefabsData {
        engine::TemplatePtr ViewPrefab;
        engine::TemplatePtr ItemPrefab;
        std::shared_ptr<Pool<CollectionItemView>> ViewsPool;
        engine::Ref<AssetBundlesLoadersQueue> LoadersQueue;
    };
    struct ViewData {
        float MaxYPosition = 0;
        float MinYPosition = 0;
    };

    engine::Ref<engine::GameObject> itemsParent;

    void Initialize(PrefabsData prefabs, ViewData view, Player* player, GameList games, std::int32_t level,
                    std::int32_t puzzlesTaskCount, std::shared_ptr<engine::Shader> coloredGrayShader);
    // "{0}/{1}": the rooms whose puzzle is complete, of all rooms of the group.
    static std::string ProgressText(const Player& player, const GameList& games, std::int32_t puzzlesTaskCount);
    void Reflect(engine::Fields& f);
    void CreateItemsIfNeeded() override;

protected:
    void Update() override;

private:
    std::int32_t puzzlesTaskCount = 0;
    PrefabsData prefabsData;
    ViewData viewData;
    std::shared_ptr<engine::Shader> coloredGrayShader;
};

// The special patterns' group: only rooms with a special pattern count, three per row.
class PatternsSubTab : public CollapsibleSubTab<PatternModel, PatternItem> {
public:
    static constexpr int COLUMNS_COUNT = 3;
    static constexpr float WIDTH = 455.0f;
    static constexpr float HEIGHT = 640.0f;

    struct PrefabsData {
        engine::TemplatePtr PatternItemViewPrefab;
        engine::TemplatePtr PatternItem;
        std::shared_ptr<Pool<PatternItemView>> ViewsPool;
        std::shared_ptr<DefaultPool> DotsPool;
    };
    struct ViewData {
        int ColumnsCount = COLUMNS_COUNT;
        float Width = WIDTH;
        float HEIGHT = PatternsSubTab::HEIGHT;
        float MaxYPosition = 0;
        float MinYPosition = 0;
    };

    engine::Ref<engine::GameObject> patternsParent;

    // A group without any special-pattern room hides itself.
    void Initialize(PrefabsData prefabs, ViewData view, Player* player, GameList games, std::int32_t level,
                    std::int32_t specialPatternTaskCount);
    static std::string ProgressText(const Player& player, const GameList& games, std::int32_t specialPatternTaskCount);
    // Where the k-th pattern room (from 0) stands in the group, with the default view data.
    static engine::Vector2 ItemPosition(std::size_t k);
    void Reflect(engine::Fields& f);
    void CreateItemsIfNeeded() override;

protected:
    void Update() override;

private:
    std::int32_t specialPatternTaskCount = 0;
    PrefabsData prefabsData;
    ViewData viewData;
};

// The profile's puzzle collections: classic rooms, VIP rooms (with a VIP lobby) and exotic games,
// each a collapsible group; set up when the tab starts.
class CollectionTab : public engine::Component {
public:
    static constexpr int ITEMS_COUNT = 18;

    engine::TemplatePtr viewPrefab, itemPrefab, viewPrefabExoticBingo, itemPrefabExoticBingo;
    engine::Ref<engine::GameObject> maxYAnchor, minYAnchor;
    engine::Ref<CollectionsSubTab> classicSubTab, vipSubTab, exoticBingoSubTab;
    engine::Ref<engine::UITable> table;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<engine::UIDragScrollView> dragScrollView;
    // The shader's name in the template; resolved when the tab starts.
    std::string coloredGrayShaderName;

    void Reflect(engine::Fields& f);
    // Re-lays the groups; dragging only while a group is expanded.
    void CheckDragScroll();

protected:
    void Start() override;

private:
    std::shared_ptr<engine::Shader> coloredGrayShader;
    std::vector<engine::Subscription> changed;
};

// The profile's special patterns: classic and VIP groups, three patterns per row.
class PatternsTab : public engine::Component {
public:
    static constexpr int COLUMNS_COUNT = 3;
    static constexpr float WIDTH = 455.0f;
    static constexpr float HEIGHT = 640.0f;
    static constexpr int ITEMS_COUNT = 12;
    static constexpr int DOTS_COUNT = 300;

    engine::TemplatePtr patternItemViewPrefab, patternItem;
    engine::Ref<engine::GameObject> maxYAnchor, minYAnchor;
    engine::Ref<PatternsSubTab> classicPatterns, vipPatterns;
    engine::Ref<engine::UITable> table;
    engine::Ref<engine::UIScrollView> scrollView;
    engine::Ref<engine::UIDragScrollView> dragScrollView;

    void Reflect(engine::Fields& f);
    // Re-lays the groups and scrolls back to the top; dragging only while a group is expanded.
    void CheckDragScroll();

protected:
    void Start() override;

private:
    std::vector<engine::Subscription> changed;
};

}  // namespace ProfilePopup
