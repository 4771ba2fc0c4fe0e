#pragma once

#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/template/Template.h"
#include "game/UserData.h"
#include "ui/Pool.h"
#include "ui/PoolableScrollView.h"

namespace engine {
class Fields;
class UIGrid;
class UILabel;
}  // namespace engine
class AvatarController;
class ImageLoadersQueue;

// A winner of the round at a 1-based place.
struct TopUserModel {
    BingoUserPtr User;
    int Position = 0;
};

// The pooled look of one winner: the place, the avatar with its frame, and the country's flag.
class TopUserItemView : public PoolableObject {
public:
    engine::Ref<engine::UILabel> positionLabel;
    engine::Ref<AvatarController> avatar;

    void Initialize(ImageLoadersQueue* imageLoadersQueue, const TopUserModel& model);
    void Free() override;
    const TopUserModel& Model() const { return model; }

    void Reflect(engine::Fields& f);

private:
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    TopUserModel model;
};

// One winner in a strip: borrows a view from the strip's pool while it is in view.
class TopUserItem : public ScrollItem<TopUserItemView, TopUserModel> {
public:
    struct ViewData {
        engine::TemplatePtr ViewPrefab;
        std::weak_ptr<::Pool<TopUserItemView>> Pool;
        engine::Ref<::ImageLoadersQueue> ImageLoadersQueue;
    };

    void Initialize(const ViewData& viewData, TopUserModel model);
    // The winners strip's band: an item that leaves it keeps its view hidden, pictures and all, and
    // shows it again when it comes back; only an item without a view borrows one.
    void ShowInBand(bool inBand);
    void Reflect(engine::Fields&) {}

protected:
    void InitializeView(TopUserItemView& view) override;

private:
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
};

// The round's winners, one under the other in order of winning: a new winner flies in from the spawn
// point, and from the fourth on the strip moves up so that the newest stays in view. A new winner gets
// its view at once, from the winners that went out of view above; while the list does not change the
// strip only hides and shows views, so calling balls neither queues pictures nor moves views.
class TopUsers : public engine::Component {
public:
    static constexpr int VISIBLE_ITEMS_COUNT = 12;

    engine::Ref<engine::UIGrid> grid;
    engine::Ref<engine::GameObject> maxYAnchor;
    engine::Ref<engine::GameObject> minYAnchor;
    engine::TemplatePtr viewPrefab;
    engine::TemplatePtr itemPrefab;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    engine::Ref<engine::GameObject> spawnPoint;

    TopUsers();

    void AddUser(const BingoUserPtr& user, int position);
    void Clear();

    const std::vector<engine::Ref<TopUserItem>>& Items() const { return items; }
    const std::shared_ptr<::Pool<TopUserItemView>>& ViewsPool() const { return viewsPool; }
    engine::Vector3 TopPosition() const { return topPosition; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::GameObject* GridObject() const;
    bool InBand(const TopUserItem& item) const;
    void ReadBand();

    std::shared_ptr<::Pool<TopUserItemView>> viewsPool;
    std::vector<engine::Ref<TopUserItem>> items;
    float maxYPosition = 0;
    float minYPosition = 0;
    engine::Vector3 topPosition;
};
