// Scrolling a pooled list of 1,000 rows: every frame moves the view; rows entering the band borrow a
// view (a sprite and a label) from the pool and rows leaving give it back. Once warm (the pool holds
// the band's views and every list has grown) a frame must not allocate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "engine/World.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Template.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "ui/PoolableScrollView.h"

namespace {

// Scrolls a list of 1,000 integer rows back and forth and counts the allocations per frame. Each
// row is an item holding its number; a view with a label is lent to it from a shared pool, and the
// item writes its number into that label. The list wires the items to the pool and counts the
// loans. The component names and templates must be registered before the list is instantiated, and
// a warm-up scroll precedes the counting.
class RowView : public PoolableObject {};

class RowItem : public ScrollItem<RowView, int> {
protected:
    void InitializeView(RowView& view) override {
        // The label sits on a child object of the view, so the search goes through the children.
        if (auto* label = view.gameObject().GetComponentInChildren<engine::UILabel>()) {
            // Room numbers fit the text's inline buffer: no allocation for the text itself.
            text_.assign("Room ");
            text_.append(std::to_string(Model()));
            label->SetText(text_);
        }
    }

private:
    // Kept between calls so its storage is reused; the longest text, Room 1000, has nine
    // characters.
    std::string text_;
};

class RowList : public PoolableScrollView<RowItem, RowView, int> {
public:
    // Requests to switch scrolling on or off are ignored, as the benchmark moves the view itself.
    void EnableScroll(bool) override {}
    void Reflect(engine::Fields& f) { PoolableScrollView::Reflect(f); }

protected:
    void InitializeItem(RowItem& item, int model) override {
        item.Initialize(viewTemplate, viewsPool, model);
        // Lists follow their rows' views, as the game's lists do.
        item.ViewSet.AddToken([this](RowView&) { ++lent; }, this);
        item.ViewRelease.AddToken([this](RowView&) { ++returned; }, this);
    }

public:
    long long lent = 0, returned = 0;
};

void MakeTemplates() {
    engine::ComponentRegistry::Register<RowView>("BenchRowView");
    // The callback reads no template fields; the item's number comes through InitializeItem.
    engine::ComponentRegistry::Register<RowItem>("BenchRowItem", [](engine::Component&, engine::Fields&) {});
    engine::ComponentRegistry::Register<RowList>("BenchRowList");
    engine::TextResources::SetOverride("Bench/RowView", R"({ "name": "Row", "components": [
        { "type": "UISprite", "atlas": "Atlases/UI", "spriteName": "panel", "spriteType": "Sliced",
          "width": 340, "height": 64 }, { "type": "BenchRowView" } ],
        "children": [ { "name": "Label", "components": [ { "type": "UILabel", "text": "", "fontSize": 26,
                        "overflow": "ResizeFreely", "depth": 1 } ] } ] })");
    engine::TextResources::SetOverride("Bench/RowItem", R"({ "name": "Item", "components": [
        { "type": "UIWidget", "width": 340, "height": 72 }, { "type": "BenchRowItem" } ] })");
    // The anchors span 520 units, 60 beyond the 400-unit clip region at each end. A 72-unit row
    // centred on the grid's start at 164 reaches 200, the region's top edge.
    engine::TextResources::SetOverride("Bench/List", R"({ "name": "Screen", "layer": "UI",
        "components": [ { "type": "UIRoot", "manualHeight": 720 }, { "type": "UIPanel" } ],
        "children": [
          { "name": "MaxY", "position": [0, 260] }, { "name": "MinY", "position": [0, -260] },
          { "name": "Scroll",
            "components": [ { "type": "UIPanel", "depth": 1, "clipping": "SoftClip",
                              "baseClipRegion": [0, 0, 350, 400] },
                            { "type": "UIScrollView", "movement": "Vertical" },
                            { "type": "BenchRowList", "grid": "Scroll/Grid", "maxYAnchor": "MaxY",
                              "minYAnchor": "MinY", "viewTemplate": "Bench/RowView",
                              "itemTemplate": "Bench/RowItem", "scrollView": "Scroll" } ],
            "children": [ { "name": "Grid", "position": [0, 164],
                            "components": [ { "type": "UIGrid", "arrangement": "Vertical",
                                              "cellWidth": 340, "cellHeight": 72 } ] } ] } ] })");
    // Templates loaded earlier are dropped, so the next Load of these paths reads the overrides.
    engine::Template::ClearCache();
}

void BM_ScrollPooledListOf1000(benchmark::State& state) {
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    world.Device().screenWidth = 1280;
    world.Device().screenHeight = 720;
    MakeTemplates();
    engine::GameObject* screen = engine::Instantiate(engine::Template::Load("Bench/List"));
    auto* list = screen->Find("Scroll")->GetComponent<RowList>();
    auto* scroll = screen->Find("Scroll")->GetComponent<engine::UIScrollView>();
    std::vector<int> rooms;
    for (int i = 1; i <= 1000; ++i) rooms.push_back(i);
    list->AddItems(rooms);
    world.StepFrames(2);

    // 9 units a frame, back and forth over the whole list (72,000 units).
    float direction = 1;
    float travelled = 0;
    auto frame = [&] {
        scroll->MoveRelative({0, 9 * direction, 0});
        travelled += 9;
        // A pass turns after 7,945 frames, at 71,505 units, just short of the 71,600 units that
        // 1,000 rows can scroll under a 400-unit clip region.
        if (travelled >= 71500) {
            travelled = 0;
            direction = -direction;
        }
        world.Step(1.0 / 60.0);
    };
    // Warm up over one whole pass down and up.
    for (int i = 0; i < 2 * 71500 / 9 + 10; ++i) frame();

    // The warm-up ran 15,898 frames, eight more than two passes of 7,945, so both directions have
    // been scrolled before these baselines are taken.
    long long lentBefore = list->lent;
    long long before = AllocationCount();
    std::size_t views = list->ViewsPool().Objects.size();
    for (auto _ : state) frame();
    long long made = AllocationCount() - before;
    // An average over the timed frames: one allocation in 1,000 frames shows as 0.001.
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    state.counters["views"] = static_cast<double>(views);
    // At 9 units a frame a new 72-unit row enters every eight frames, so about 0.125 is expected.
    state.counters["views_lent_per_frame"] =
        benchmark::Counter(static_cast<double>(list->lent - lentBefore) / static_cast<double>(state.iterations()));
    // The overrides are static and would outlive this world.
    engine::TextResources::ClearOverrides();
}
BENCHMARK(BM_ScrollPooledListOf1000);

}  // namespace
