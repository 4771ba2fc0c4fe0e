/*
 * The tests here drive a scrolling list that keeps one item per model but lends views only to
 * items between two fixed anchors. Adding models builds the items, scrolling moves them past the
 * anchors, and on a frame the views pass through a shared pool from leaving rows to entering ones.
 * The fixture builds the whole screen from JSON, and most checks compare row positions, worked out
 * from 50-unit steps, with the views held. The rest cover filtering, removal, clearing, view
 * events, content size and going back to the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIWidget.h"
#include "support/WorldFixture.h"
#include "ui/PoolableScrollView.h"

namespace {

class NameView;
std::string Text(const ScrollItem<NameView, std::string>& item);
class NameView : public PoolableObject {
public:
    // Counts the set-ups of this one view across the items that borrowed it, so 2 means it has
    // been lent a second time.
    int setUps = 0;
};

class NameItem : public ScrollItem<NameView, std::string> {
public:
    std::string GetNameForSearching() override { return Model(); }

protected:
    // A lent view may still show the text of its previous item, so the label is written at each
    // set-up.
    void InitializeView(NameView& view) override {
        ++view.setUps;
        if (auto* label = view.GetComponent<engine::UILabel>()) label->SetText(Model());
    }
};

class NameList : public PoolableScrollView<NameItem, NameView, std::string> {
public:
    bool scrollable = true;
    // Stores the answer in a flag and leaves the scroll view itself alone.
    void EnableScroll(bool isPossibleToScroll) override { scrollable = isPossibleToScroll; }
    void Reflect(engine::Fields& f) { PoolableScrollView::Reflect(f); }

protected:
    // The item gets the template and the list's shared pool, not a view, so a row outside the band
    // costs no view.
    void InitializeItem(NameItem& item, std::string model) override {
        item.Initialize(viewTemplate, viewsPool, std::move(model));
    }
};

// A missing view or label gives a marker text, so a failed comparison prints it instead of
// following a null pointer.
std::string Text(const ScrollItem<NameView, std::string>& item) {
    NameView* view = item.View();
    auto* label = view ? view->GetComponent<engine::UILabel>() : nullptr;
    return label ? label->text() : "<no view>";
}

// A list 400 units high whose band runs from -210 to 210; rows are 50 apart, the first at 175.
class PooledList : public WorldTest {
protected:
    // The screen height equals the root's manualHeight of 720, so the units of the JSON can be
    // compared directly with world positions.
    PooledList() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        engine::ComponentRegistry::Register<NameView>("NameView");
        engine::ComponentRegistry::Register<NameItem>("NameItem", [](engine::Component&, engine::Fields&) {});
        engine::ComponentRegistry::Register<NameList>("NameList");
        engine::TextResources::SetOverride("List/View", R"({ "name": "View", "components": [
            { "type": "UILabel", "text": "", "width": 280, "height": 40 }, { "type": "NameView" } ] })");
        engine::TextResources::SetOverride("List/Item", R"({ "name": "Item", "components": [
            { "type": "UIWidget", "width": 300, "height": 50 }, { "type": "NameItem" } ] })");
        // The anchors are siblings of Scroll, not children. Scrolling moves the rows and leaves
        // the band where it is.
        engine::TextResources::SetOverride("List/Screen", R"({ "name": "Screen", "layer": "UI",
            "components": [ { "type": "UIRoot", "manualHeight": 720 }, { "type": "UIPanel" } ],
            "children": [
              { "name": "MaxY", "position": [0, 210] },
              { "name": "MinY", "position": [0, -210] },
              { "name": "Scroll",
                "components": [ { "type": "UIPanel", "depth": 1, "clipping": "SoftClip",
                                  "baseClipRegion": [0, 0, 300, 400], "clipSoftness": [0, 0] },
                                { "type": "UIScrollView", "movement": "Vertical" },
                                { "type": "NameList", "grid": "Scroll/Grid", "maxYAnchor": "MaxY",
                                  "minYAnchor": "MinY", "viewTemplate": "List/View",
                                  "itemTemplate": "List/Item", "scrollView": "Scroll" } ],
                "children": [ { "name": "Grid", "position": [0, 175],
                                "components": [ { "type": "UIGrid", "arrangement": "Vertical",
                                                  "cellWidth": 300, "cellHeight": 50 } ] } ] } ] })");
        engine::Template::ClearCache();
        screen = engine::Instantiate(engine::Template::Load("List/Screen"));
        list = screen->Find("Scroll")->GetComponent<NameList>();
        scroll = screen->Find("Scroll")->GetComponent<engine::UIScrollView>();
        Frame();
    }
    ~PooledList() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }

    std::vector<std::string> Names(int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back("friend" + std::to_string(i));
        return names;
    }
    // Items holding a view, and views in use.
    int Holding() const {
        int n = 0;
        for (auto& ref : list->Items())
            if (ref && ref->View()) ++n;
        return n;
    }
    // Counts from the pool's side what Holding counts from the items' side. A difference would
    // mean a view still lent out that no item holds.
    int InUse() const {
        int n = 0;
        for (auto& ref : list->ViewsPool().Objects)
            if (ref && !ref->FreeToUse()) ++n;
        return n;
    }
    // The index follows the current list, so it shifts when an earlier item is removed.
    NameItem* Item(std::size_t i) const { return list->Items()[i].Get(); }

    engine::GameObject* screen = nullptr;
    NameList* list = nullptr;
    engine::UIScrollView* scroll = nullptr;
};

TEST_F(PooledList, OnlyTheItemsInsideTheBandHoldViews) {
    list->AddItems(Names(100));
    Frame();
    // Row i stands at 175 - 50 * i. Row 7 is at -175, inside the band, and row 8 at -225, below
    // it, which makes eight.
    EXPECT_EQ(Holding(), 8);
    EXPECT_EQ(InUse(), 8);
    EXPECT_EQ(list->ViewsPool().Objects.size(), 8u);
    EXPECT_NE(Item(7)->View(), nullptr);
    EXPECT_EQ(Item(8)->View(), nullptr);
    EXPECT_EQ(Text(*Item(3)), "friend3");

    // One row further: the row that leaves gives its view to the row that enters.
    NameView* leaving = Item(0)->View();
    // Row 0 goes to 225, above the band, and row 8 comes to -175. The view must be freed before it
    // is lent, or the pool would have to make a ninth.
    scroll->MoveRelative({0, 50, 0});
    Frame();
    EXPECT_EQ(Item(0)->View(), nullptr);
    EXPECT_EQ(Item(8)->View(), leaving);
    EXPECT_EQ(Text(*Item(8)), "friend8");
    EXPECT_EQ(leaving->setUps, 2);
    EXPECT_EQ(Holding(), 8);
    EXPECT_EQ(list->ViewsPool().Objects.size(), 8u);
}

TEST_F(PooledList, AnItemExactlyAtAnAnchorHoldsNoView) {
    list->AddItems(Names(20));
    Frame();
    scroll->MoveRelative({0, 35, 0});  // the first row now stands at 210
    Frame();
    EXPECT_FLOAT_EQ(Item(0)->CachedTransform().position().y, 210);
    // The band excludes its ends: 210 is already outside, while row 1 at 160 is inside.
    EXPECT_EQ(Item(0)->View(), nullptr);
    EXPECT_NE(Item(1)->View(), nullptr);
}

TEST_F(PooledList, AThousandRowsScrollToTheEndAndBackWithFewLiveViews) {
    list->AddItems(Names(1000));
    Frame();
    std::size_t most = 0;
    // The steps add up to 49894. Row 999 starts at 175 - 49950 = -49775 and ends at 119.
    for (int step = 0; step < 202; ++step) {  // 202 x 247 units: the last row is in the band
        scroll->MoveRelative({0, 247, 0});
        Frame();
        // The open band is 420 units high, so rows 50 apart fit nine times at most, for example
        // from -200 to 200.
        EXPECT_LE(Holding(), 9);
        most = std::max(most, list->ViewsPool().Objects.size());
    }
    EXPECT_NE(Item(999)->View(), nullptr);
    EXPECT_EQ(Item(0)->View(), nullptr);
    for (int step = 0; step < 202; ++step) {
        scroll->MoveRelative({0, -247, 0});
        Frame();
        EXPECT_LE(Holding(), 9);
    }
    EXPECT_NE(Item(0)->View(), nullptr);
    EXPECT_EQ(Text(*Item(0)), "friend0");
    // Only as many views as were ever inside the band at once, however long the list.
    most = std::max(most, list->ViewsPool().Objects.size());
    // The pool may own more views than the nine that can be held after a frame, hence the looser
    // bound.
    EXPECT_LE(most, 16u);
    EXPECT_EQ(InUse(), Holding());
}

TEST_F(PooledList, TheFilterKeepsMatchingNamesAndLeavesNoGap) {
    list->AddItems({"anna", "bob", "joanne", ""});
    // Matching ignores case and looks anywhere in the name, so "ANN" finds both anna and joanne.
    // The empty name does not match.
    list->ApplyFilter("ANN");
    EXPECT_EQ(list->GetActiveItemsCount(), 2);
    EXPECT_TRUE(Item(0)->IsActive());
    EXPECT_FALSE(Item(1)->IsActive());
    EXPECT_TRUE(Item(2)->IsActive());
    EXPECT_FALSE(Item(3)->IsActive());
    // No frame runs in between, so the filter itself must lay the grid out again. The hidden bob
    // takes no cell, which puts joanne in the second one, at -50.
    EXPECT_FLOAT_EQ(Item(2)->CachedTransform().localPosition().y, -50) << "joanne moves up into bob's place";
    // An empty filter and no filter at all both show the whole list, the nameless item included.
    list->ApplyFilter("");
    EXPECT_EQ(list->GetActiveItemsCount(), 4);
    list->ApplyFilter(std::nullopt);
    EXPECT_EQ(list->GetActiveItemsCount(), 4);
}

TEST_F(PooledList, RemovingAModelListedTwiceRemovesTheFirstItemOnly) {
    list->AddItems({"anna", "bob", "anna"});
    // The frame lets the first item take a view, which the removal must then give back.
    Frame();
    NameItem* first = Item(0);
    NameView* view = first->View();
    ASSERT_NE(view, nullptr);
    list->RemoveItem("anna");
    EXPECT_EQ(list->Items().size(), 2u);
    EXPECT_EQ(Item(1)->Model(), "anna");
    EXPECT_TRUE(view->FreeToUse());
    // The view has to move from the item to the grid before the item is destroyed, or it would be
    // destroyed as its child.
    EXPECT_EQ(view->gameObject().parent(), &list->grid->gameObject()) << "the view outlives its item";
    list->ApplyFilter("ann");
    EXPECT_EQ(list->GetActiveItemsCount(), 1);
    // Looks once more after a frame, so that a destruction put off until then would show as well.
    Frame();
    EXPECT_FALSE(view->IsDestroyed());
    list->RemoveItem("nobody");
    EXPECT_EQ(list->Items().size(), 2u);
}

TEST_F(PooledList, ClearFreesEveryViewUnderTheGrid) {
    list->AddItems(Names(30));
    Frame();
    list->Clear();
    Frame();
    EXPECT_TRUE(list->Items().empty());
    // Without this check an empty pool would let the loop below pass without testing a view.
    ASSERT_FALSE(list->ViewsPool().Objects.empty());
    for (auto& ref : list->ViewsPool().Objects) {
        ASSERT_TRUE(ref.IsAlive());
        EXPECT_TRUE(ref->FreeToUse());
        EXPECT_FALSE(ref->gameObject().activeSelf());
        EXPECT_EQ(ref->gameObject().parent(), &list->grid->gameObject());
    }
    // Equal counts mean that the items are gone from the grid and just the views remain.
    EXPECT_EQ(list->grid->gameObject().childCount(), list->ViewsPool().Objects.size());
    // Lent again to new items.
    list->AddItems(Names(3));
    Frame();
    EXPECT_EQ(Holding(), 3);
    // Three of the eight free views are lent and no new one is made.
    EXPECT_EQ(list->ViewsPool().Objects.size(), 8u);
}

TEST_F(PooledList, ViewEventsTellWhenAViewComesAndGoes) {
    list->AddItems(Names(10));
    std::vector<std::string> journal;
    // Declared after the journal and so destroyed before it, because the handlers write to the
    // journal by reference.
    std::vector<engine::Subscription> subs;
    for (auto& ref : list->Items()) {
        NameItem* item = ref.Get();
        subs.push_back(item->ViewSet.Add([&journal, item](NameView&) { journal.push_back("set " + item->Model()); }));
        subs.push_back(
            item->ViewRelease.Add([&journal, item](NameView&) { journal.push_back("release " + item->Model()); }));
    }
    Frame();
    // Drops what the first layout recorded, leaving the single scroll step to compare.
    journal.clear();
    scroll->MoveRelative({0, 50, 0});
    Frame();
    // The order matters: the release must come first for its view to be free for friend8. Row 9
    // only reaches -225 and stays without one.
    EXPECT_EQ(journal, (std::vector<std::string>{"release friend0", "set friend8"}));
}

TEST_F(PooledList, ContentTallerThanTheViewWithASoftEdge) {
    auto* panel = screen->Find("Scroll")->GetComponent<engine::UIPanel>();
    panel->SetBaseClipRegion({0, 0, 300, 301});
    panel->SetClipSoftness({4, 10});
    engine::GameObject* content = engine::GameObject::Create("Content", &panel->gameObject());
    auto* w = content->AddComponent<engine::UIWidget>();
    w->SetDimensions(100, 280);
    // The soft edge of 10 comes off at top and bottom. The region of 301 counts as 300, which
    // leaves 280, and content of exactly 280 is not bigger.
    EXPECT_FALSE(list->IsContentSizeBiggerViewSize());
    w->SetDimensions(100, 561);
    // Half a unit over 280 must be enough, so neither the scale nor the fraction may be lost.
    // Against a plain 301 - 20 = 281 this content would still fit.
    content->SetLocalScale({1, 0.5f, 1});  // 280.5 high
    EXPECT_TRUE(list->IsContentSizeBiggerViewSize());
    panel->SetClipping(engine::UIPanel::Clipping::ConstrainButDontClip);  // no soft edge: 300 high
    EXPECT_FALSE(list->IsContentSizeBiggerViewSize());
}

TEST_F(PooledList, ResetScrollViewGoesBackToTheStart) {
    list->AddItems(Names(40));
    Frame();
    scroll->MoveRelative({0, 600, 0});
    Frame();
    list->ResetScrollView();
    auto* panel = scroll->panel();
    // The clip offset and the panel's position must both be back at zero at once, before another
    // frame runs.
    EXPECT_EQ(panel->clipOffset().y, 0);
    EXPECT_EQ(panel->gameObject().localPosition().y, 0);
    Frame();
    // Row 0 had been scrolled up to 775, far outside the band, and gets a view again at 175.
    EXPECT_NE(Item(0)->View(), nullptr);
}

}  // namespace
