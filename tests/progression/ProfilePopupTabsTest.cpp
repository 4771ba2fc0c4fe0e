/*
 * Opens the real profile popup on the game's own configuration and works its pages by taps, button
 * clicks and frames. The pages hold long lists of items but only a small pool of views, lent to
 * the items inside a visible band and taken back when they leave it, so a view must be checked for
 * null before use. Choices on the dauber and frame pages reach the player when the page is left or
 * the popup closes. Further tests paint the pages in both skins and check the item views' states
 * alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "content/LoadersQueues.h"
#include "core/config/Configuration.h"
#include "core/config/DaubersConfig.h"
#include "core/config/FramesConfig.h"
#include "core/config/GameFlowData.h"
#include "core/config/RoomsConfig.h"
#include "engine/runtime/Format.h"
#include "engine/ui/DrawList.h"
#include "engine/window/Window.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "monetization/VIPManager.h"
#include "player/PlayerTexturesCache.h"
#include "progression/ProfileCollections.h"
#include "progression/ProfileItemViews.h"
#include "progression/ProfileTabs.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/PatternView.h"
#include "tests/support/WorldFixture.h"
#include "tests/ui/MenuPopupsFixture.h"
#include "ui/ProfilePopup.h"

using namespace ProfilePopup;

namespace {

// The profile popup of the built-in game: every room released, the player at level 5.
class ProfilePopupTabsTest : public menu_test::MenuPopupsTest {
protected:
    // The room lists are found by tags that contain the bundle identifier, so the tests run on the
    // rooms of whichever game is configured. Limits of 100 are passed with the classic and VIP
    // lists.
    ProfilePopupTabsTest() {
        auto flow = GameFlowData::Read(*engine::TextResources::Load("Configuration/GameFlow")).ToGlobalGameFlow();
        const std::string& bundleId = Configuration::Instance().bundleIdentifier;
        flow->SetGames(tags->GetRequiredObjectByTag<GameList>("games_" + bundleId), 100,
                       tags->GetRequiredObjectByTag<GameList>("vip_games_" + bundleId), 100,
                       tags->GetRequiredObjectByTag<ExoticGameList>("games_exotic_bingo"), config->RoomsConfig());
        // Has to be set before a popup opens, because the pages take their rooms from the game
        // flow.
        GameContext::SetGameFlow(flow);
        gameFlow = flow;
        player->Experience().SetLevel(5);
    }

    // The frame lets the new popup start before a test looks into it.
    ProfilePopupController* Open() {
        popup = manager->ShowProfilePopup();
        Frame();
        return popup;
    }
    // Gives null for an unknown path; Shown treats that as not shown, while direct users have to
    // check or be sure of the path.
    engine::GameObject* Find(const std::string& path) const { return popup->gameObject().Find(path); }
    bool Shown(const std::string& path) const {
        engine::GameObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // A tap on a page's tab, and two frames for the page to start and lend its views.
    void ShowPage(const char* name) {
        Tap(popup, (std::string("Window/Tabs/") + name).c_str());
        Frame();
        Frame();
    }
    static bool ShownIn(engine::GameObject& root, const char* path) {
        engine::GameObject* o = root.Find(path);
        return o && o->activeInHierarchy();
    }
    // ASSERT_NE needs a function that returns void and leaves only this one: with a null button
    // the test is marked failed, the click is skipped and the caller runs on.
    static void Click(engine::UIButton* button) {
        ASSERT_NE(button, nullptr);
        button->OnClick();
    }

    std::shared_ptr<GameFlow> gameFlow;
    ProfilePopupController* popup = nullptr;
};

// Exactly the items inside the band hold a view, and never more views than the pool's capacity.
template <class Item>
void ExpectViewsOnlyInsideTheBand(const std::vector<engine::Ref<Item>>& items, float minY, float maxY,
                                  std::size_t capacity) {
    std::size_t views = 0;
    for (const auto& ref : items) {
        Item* item = ref.Get();
        ASSERT_NE(item, nullptr);
        const float y = item->CachedTransform().position().y;
        // Both borders are exclusive: an item exactly on minY or maxY must have no view. The
        // position is printed when the check fails.
        EXPECT_EQ(item->View() != nullptr, minY < y && y < maxY) << y;
        if (item->View()) ++views;
    }
    // Without this, a page that lent no views to a list lying wholly outside the band would pass.
    EXPECT_GT(views, 0u);
    EXPECT_LE(views, capacity);
}

TEST_F(ProfilePopupTabsTest, TheTabsSwitchPagesAndTheDauberChosenOnItsPageIsStoredWhenThePopupCloses) {
    // Dauber 1 in colour 2, saved before the popup opens so that the page starts from it.
    player->PersonalData().SetDauber(Dauber{1, 2});
    Open();
    EXPECT_TRUE(Shown("Window/Name"));
    EXPECT_FALSE(Shown("Window/Pages/Daubers"));
    ShowPage("Daubers");
    EXPECT_FALSE(Shown("Window/Name"));
    ASSERT_TRUE(Shown("Window/Pages/Daubers"));
    auto* tab = Find("Window/Pages/Daubers")->GetComponent<DaubersTab>();
    ASSERT_NE(tab, nullptr);
    const auto& items = tab->ListItems();
    ASSERT_EQ(items.size(), config->DaubersConfig()->Daubers.size());
    ExpectViewsOnlyInsideTheBand(items, tab->MinYPosition(), tab->MaxYPosition(), DaubersTab::VISIBLE_ITEMS_COUNT);
    // The saved colour's toggle is on, the saved dauber is the active one.
    EXPECT_TRUE(Find("Window/Pages/Daubers/Colors/Color2")->GetComponent<engine::UIToggle>()->value());
    // The index into the list, not the dauber's id: dauber 1 stands at 0.
    ASSERT_EQ(tab->CurrentItem(), std::optional<std::size_t>(0));
    DauberItemView* first = items[0]->View();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CurrentState(), ItemViewState::Active);
    EXPECT_TRUE(ShownIn(first->gameObject(), "Active"));
    EXPECT_FALSE(ShownIn(first->gameObject(), "TryThis"));
    // The name is built from dauber and colour: 1 and 2 give daub-1-2.
    EXPECT_EQ(first->sprite->spriteName(), "daub-1-2");

    // The second (free, level 3) dauber: try it, then the colour of the third toggle.
    DauberItemView* second = items[1]->View();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->CurrentState(), ItemViewState::TryThis);
    Click(second->tryThisButton.Get());
    EXPECT_EQ(tab->CurrentItem(), std::optional<std::size_t>(1));
    EXPECT_EQ(second->CurrentState(), ItemViewState::Active);
    EXPECT_EQ(first->CurrentState(), ItemViewState::TryThis);
    // The colour belongs to the whole page, so the view of the dauber that is not chosen is
    // repainted too.
    Tap(popup, "Window/Pages/Daubers/Colors/Color3");
    EXPECT_EQ(tab->CurrentColor(), 3);
    EXPECT_EQ(second->sprite->spriteName(), "daub-2-3");
    EXPECT_EQ(first->sprite->spriteName(), "daub-1-3");
    // Nothing reaches the player before the page is left.
    EXPECT_EQ(player->PersonalData().Dauber(), (Dauber{1, 2}));
    // Leaving the page is what stores the choice and sends the event: dauber 2 from the click,
    // colour 3 from the toggle.
    ShowPage("Profile");
    EXPECT_EQ(player->PersonalData().Dauber(), (Dauber{2, 3}));
    EXPECT_TRUE(Sent("dauber_change"));
    // The identity page comes back as its view left it: Facebook stays hidden on this device.
    EXPECT_TRUE(Shown("Window/Name"));
    EXPECT_FALSE(Shown("Window/Pages/Daubers"));
    EXPECT_FALSE(Find("Window/Facebook")->activeSelf());

    // Back on the page, another colour, and the popup closed: stored at the close.
    ShowPage("Daubers");
    Tap(popup, "Window/Pages/Daubers/Colors/Color5");
    manager->HidePopup(popup, false);
    Frame();
    // Only the colour changed on this visit, so dauber 2 is kept.
    EXPECT_EQ(player->PersonalData().Dauber(), (Dauber{2, 5}));
}

TEST_F(ProfilePopupTabsTest, ADauberIsBoughtFromItsViewAndAFreedViewForgetsItsItem) {
    // The level is high enough that the dauber bought below is offered for coins, and the balance
    // covers any price the search accepts.
    player->Experience().SetLevel(20);
    player->SetCoins(10000);
    Open();
    ShowPage("Daubers");
    auto* tab = Find("Window/Pages/Daubers")->GetComponent<DaubersTab>();
    const auto& daubers = config->DaubersConfig()->Daubers;
    // The list size stands for nothing found, which the assertion after the loop catches. With
    // several matches the last one wins.
    std::size_t paid = daubers.size();
    for (std::size_t i = 0; i < daubers.size(); ++i)
        if (daubers[i].Mode == DauberMode::Coins && daubers[i].Cost <= 10000) paid = i;
    ASSERT_LT(paid, daubers.size());
    // The dauber found must lie inside the band while the page is unscrolled, or it has no view to
    // click.
    DauberItemView* view = tab->ListItems()[paid]->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CurrentState(), ItemViewState::BuyByCoins);
    EXPECT_TRUE(view->coinsSprite->activeInHierarchy());
    EXPECT_FALSE(view->bingoSprite->activeInHierarchy());
    EXPECT_EQ(view->virtualMoneyLabel->text(), std::to_string(static_cast<int>(daubers[paid].Cost)));
    Click(view->buyButton.Get());
    // The price is cut to a whole number here just as in the label check above.
    EXPECT_EQ(player->Coins(), 10000 - static_cast<int>(daubers[paid].Cost));
    // Buying also chooses the dauber; no separate try is needed.
    EXPECT_EQ(tab->CurrentItem(), std::optional<std::size_t>(paid));
    EXPECT_EQ(view->CurrentState(), ItemViewState::Active);

    // Scrolled out of the band: the view goes back to the pool and its buttons reach no item.
    engine::GameObject& grid = tab->grid->gameObject();
    // Moves the whole list far above the band instead of dragging it; the frame after it lets the
    // page take its views back.
    grid.SetLocalPosition({0, 5000, 0});
    Frame();
    EXPECT_EQ(tab->ListItems()[paid]->View(), nullptr);
    EXPECT_FALSE(view->gameObject().activeSelf());
    // Views are lent again to other items. A handler left behind would let a click on the new item
    // act on the old one.
    EXPECT_TRUE(view->TryThisClicked.Empty());
    EXPECT_TRUE(view->BuyClicked.Empty());
}

TEST_F(ProfilePopupTabsTest, FramesShowTheirPicturesThroughTheQueueAndTheirPrices) {
    player->Experience().SetLevel(20);
    Open();
    ShowPage("Frames");
    auto* tab = Find("Window/Pages/Frames")->GetComponent<FramesTab>();
    ASSERT_NE(tab, nullptr);
    const auto& frames = config->FramesConfig()->Frames;
    ASSERT_EQ(tab->ListItems().size(), frames.size());
    ExpectViewsOnlyInsideTheBand(tab->ListItems(), tab->MinYPosition(), tab->MaxYPosition(),
                                 FramesTab::VISIBLE_ITEMS_COUNT);
    ImageLoadersQueue* queue = tab->imageLoadersQueue.Get();
    ASSERT_NE(queue, nullptr);
    // Set only for frames that have a view, so the view fetched after the loop is not null.
    std::size_t realMoney = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameItemView* view = tab->ListItems()[i]->View();
        // Outside the band: no view and nothing to check.
        if (!view) continue;
        if (frames[i].Mode == FrameMode::RealMoney) realMoney = i;
        // The entry without a file stands for wearing no frame. It has nothing to load, so it
        // shows its label and no spinner.
        if (frames[i].FileName.empty()) {
            EXPECT_TRUE(view->noneLabel->activeSelf());
            EXPECT_FALSE(view->loading->activeSelf());
            continue;
        }
        // Waiting for its picture: the spinner, the address queued.
        EXPECT_TRUE(view->loading->activeSelf()) << i;
        EXPECT_FALSE(view->texture->gameObject().activeSelf());
        // The address is the configured server followed by the file name, and it is also the key
        // in the queue.
        EXPECT_EQ(view->LoadedUrl(), config->FramesConfig()->Server + frames[i].FileName);
        EXPECT_EQ(queue->Images().count(view->LoadedUrl()), 1u);
    }
    ASSERT_LT(realMoney, frames.size());
    FrameItemView* priced = tab->ListItems()[realMoney]->View();
    EXPECT_EQ(priced->CurrentState(), ItemViewState::BuyByRealMoney);
    // The price is formatted with the same call the expectation uses, so no fixed number of
    // decimals is assumed.
    EXPECT_EQ(priced->realMoneyLabel->text(), "$ " + engine::Format("{0}", frames[realMoney].Cost));
    EXPECT_TRUE(priced->realMoneyLabel->gameObject().activeInHierarchy());
    EXPECT_FALSE(priced->virtualMoneyLabel->gameObject().activeInHierarchy());
    EXPECT_FALSE(priced->coinsSprite->activeInHierarchy());

    // The picture arrives: shown, the spinner gone.
    const std::string url = priced->LoadedUrl();
    auto picture = std::make_shared<engine::Texture2D>();
    // Raised by hand in place of a finished download, so the test does not depend on the network.
    queue->Loaded.Invoke(*queue, ImageLoadeedEventArgs{url, picture});
    // An empty address means the view no longer waits for a picture.
    EXPECT_TRUE(priced->LoadedUrl().empty());
    EXPECT_TRUE(priced->texture->gameObject().activeSelf());
    EXPECT_EQ(priced->texture->mainTexture(), picture);
    EXPECT_FALSE(priced->loading->activeSelf());
    // A free frame tried on: worn by the player's picture once the page is left.
    std::size_t free = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].Mode == FrameMode::Free && !frames[i].FileName.empty() && tab->CurrentItem() != i &&
            tab->ListItems()[i]->View())
            free = i;
    ASSERT_LT(free, frames.size());
    Click(tab->ListItems()[free]->View()->tryThisButton.Get());
    EXPECT_EQ(tab->CurrentItem(), std::optional<std::size_t>(free));

    // Out of the band, every view gives its picture's place in the queue back.
    tab->grid->gameObject().SetLocalPosition({0, 5000, 0});
    Frame();
    // Views still waiting for a picture withdraw their request when they are freed, so the queue
    // does not go on loading for items out of sight.
    EXPECT_TRUE(queue->Images().empty());
    ShowPage("Profile");
    EXPECT_EQ(player->PersonalData().Frame(), frames[free].FileName);
    EXPECT_TRUE(Sent("frame_change"));
    // The player's own picture has to use the same frame as the stored data.
    EXPECT_EQ(player->TexturesCache()->Frame(), frames[free].FileName);
}

TEST_F(ProfilePopupTabsTest, CollectionGroupsMakeTheirItemsWhenOpenedAndDragOnlyWhileOneIsOpen) {
    std::map<std::string, std::int32_t> puzzles;
    const GameList& classic = gameFlow->Games();
    ASSERT_FALSE(classic.empty());
    // All twelve pieces of the first classic room. This gives the 1 in the group's progress text
    // and the 12/12 on its first item.
    puzzles[classic[0]->Name] = 0xFFF;
    player->SetPuzzles(puzzles);
    Open();
    ShowPage("Collections");
    auto* tab = Find("Window/Pages/Collections")->GetComponent<CollectionTab>();
    ASSERT_NE(tab, nullptr);
    CollectionsSubTab* classicGroup = tab->classicSubTab.Get();
    CollectionsSubTab* vipGroup = tab->vipSubTab.Get();
    // The classic group starts open, so its items exist without a click.
    ASSERT_TRUE(classicGroup->Value());
    std::size_t withPuzzle = 0;
    for (const auto& game : classic) withPuzzle += game->Puzzle ? 1 : 0;
    ASSERT_EQ(classicGroup->Items().size(), withPuzzle);
    // As in the group's own tests, the total counts all classic rooms, with or without a puzzle.
    EXPECT_EQ(classicGroup->progressLabel->text(), engine::Format("1/{0}", static_cast<std::int64_t>(classic.size())));
    const float maxY = tab->maxYAnchor->position().y, minY = tab->minYAnchor->position().y;
    ExpectViewsOnlyInsideTheBand(classicGroup->Items(), minY, maxY, CollectionTab::ITEMS_COUNT);
    // Views show the pieces of open rooms; a locked room shows only its lock.
    for (const auto& ref : classicGroup->Items()) {
        CollectionItemView* view = ref->View();
        // Rooms outside the band have no view. The state checks cover the visible ones only.
        if (!view) continue;
        const CollectionModel& model = ref->Model();
        EXPECT_EQ(view->CurrentState(), model.IsLocked ? CollectionItemView::State::Locked
                                                       : CollectionItemView::State::Unlocked);
        EXPECT_EQ(ShownIn(view->gameObject(), "Locked"), model.IsLocked);
        if (!model.IsLocked)
            EXPECT_EQ(view->progressLabel->text(), engine::Format("{0}/12", static_cast<std::int64_t>(model.Count)));
        else
            EXPECT_EQ(view->progressLabel->text(), "0/12");  // the template's text, never written
    }
    ASSERT_NE(classicGroup->Items()[0]->View(), nullptr);
    EXPECT_EQ(classicGroup->Items()[0]->View()->progressLabel->text(), "12/12");

    // A tap on a room opens its puzzle information.
    Click(classicGroup->Items()[0]->View()->button.Get());
    Frame();
    ASSERT_NE(manager->FindPopup<PuzzleInfoPopupController>(), nullptr);
    // Closed before the test goes on, so that the information popup no longer lies over the page.
    manager->HidePopup(manager->FindPopup<PuzzleInfoPopupController>(), false);
    Frame();

    // The VIP group starts collapsed: nothing made until it is opened.
    if (VIPManager::IsGameSupportVIP()) {
        ASSERT_TRUE(vipGroup->gameObject().activeSelf());
        EXPECT_FALSE(vipGroup->HasItems());
        EXPECT_EQ(vipGroup->titleLabel->text(), Configuration::Instance().vipClubName + " Collections");
        vipGroup->toogle->Set(false);
        Frame();
        EXPECT_TRUE(vipGroup->HasItems());
        // Collapsed again, because a single open group would keep the page draggable below.
        vipGroup->toogle->Set(true);
    } else {
        EXPECT_FALSE(vipGroup->gameObject().activeSelf());
    }
    // Every group collapsed: the views go back and the page no longer drags.
    if (CollectionsSubTab* exotic = tab->exoticBingoSubTab.Get(); exotic->gameObject().activeSelf())
        exotic->toogle->Set(true);
    // The last open group. Only now do the views go back and dragging stop.
    classicGroup->toogle->Set(true);
    Frame();
    for (const auto& ref : classicGroup->Items()) EXPECT_EQ(ref->View(), nullptr);
    EXPECT_FALSE(tab->dragScrollView->enabled());
    // One open group is enough to make the page drag again.
    classicGroup->toogle->Set(false);
    Frame();
    EXPECT_TRUE(tab->dragScrollView->enabled());
}

TEST_F(ProfilePopupTabsTest, PatternRoomsStandThreeInARowAndShowTheirWins) {
    Open();
    ShowPage("Patterns");
    auto* tab = Find("Window/Pages/Patterns")->GetComponent<PatternsTab>();
    ASSERT_NE(tab, nullptr);
    PatternsSubTab* classic = tab->classicPatterns.Get();
    ASSERT_TRUE(classic->gameObject().activeSelf());
    const auto& items = classic->Items();
    // The position checks below use index 3 and 4, the first two items of the second row.
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[3]->CachedTransform().localPosition(), (engine::Vector3{0, -640, 0}));
    EXPECT_EQ(items[4]->CachedTransform().localPosition(), (engine::Vector3{455, -640, 0}));
    PatternItemView* view = items[0]->View();
    ASSERT_NE(view, nullptr);
    const PatternModel& model = items[0]->Model();
    EXPECT_EQ(view->titleLabel->text(), model.SpecialPattern->Name);
    EXPECT_EQ(view->CurrentState(), model.IsLocked ? PatternItemView::State::Locked
                                                   : PatternItemView::State::Unlocked);
    EXPECT_FALSE(view->patternView->Items().empty());
    // VIP rooms without any special pattern hide their group.
    bool vipPatterns = false;
    // Worked out from the configured rooms, so the check holds for a game with VIP patterns and
    // for one without.
    for (const auto& game : gameFlow->GamesVIP()) vipPatterns = vipPatterns || game->SpecialPattern;
    EXPECT_EQ(tab->vipPatterns->gameObject().activeSelf(), vipPatterns);
}

// Every page painted as the window shows it, in both skins. With BINGO_SCREENSHOTS set to a folder
// the pictures are kept there to be looked at.
TEST_F(ProfilePopupTabsTest, EveryPagePaintsInBothSkins) {
    // Draws without a visible window, at a fixed size of 1280 by 720.
    auto painter = engine::Painter::CreateOffscreen(1280, 720);
    ASSERT_TRUE(painter);
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    std::filesystem::path folder = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        // Set before the popup opens, so that it is built in the skin of this mode.
        manager->SetCurrentMode(mode);
        Open();
        for (const char* page : {"Profile", "Collections", "Patterns", "Daubers", "Frames"}) {
            SCOPED_TRACE(page);
            ShowPage(page);
            // Ten frames beyond those of ShowPage, so the page has had time to settle before it is
            // painted.
            Frames(10);
            painter->Paint(engine::UISystem::Get().BuildDrawList());
            // Kept pictures have stable names, such as bingo-profile-Frames-verdane.png for the
            // VIP skin, and replace those of the last run. In the temporary folder the process id
            // is added, so that runs at the same time do not write over each other.
            auto file = folder / ("bingo-profile-" + std::string(page) + (mode == XPMode::VIP ? "-verdane" : "") +
                                  (keep ? "" : "-" + std::to_string(::getpid())) + ".png");
            ASSERT_TRUE(painter->SavePng(file.string()));
            // A plain size check that a picture was written at all; what it shows is not compared.
            EXPECT_GT(std::filesystem::file_size(file), 1000u);
            if (!keep) std::filesystem::remove(file);
        }
        // The popup of this skin is closed before the next round opens one in the other.
        manager->HideAllPopups(false);
        Frames(2);
    }
}

using ProfileItemStatesTest = WorldTest;

TEST_F(ProfileItemStatesTest, UndefinedStatesStopWithAnOutOfRangeFailure) {
    // The cast makes a value outside the named states. The failure is raised even though no
    // widgets are given.
    EXPECT_THROW(ShowItemState({}, static_cast<ItemViewState>(9)), std::out_of_range);
    auto* collection = engine::GameObject::Create("Collection")->AddComponent<CollectionItemView>();
    // Collections have one state fewer than patterns: 2 is Completed for a pattern but undefined
    // here.
    EXPECT_THROW(collection->SetState(static_cast<CollectionItemView::State>(2)), std::out_of_range);
    auto* pattern = engine::GameObject::Create("Pattern")->AddComponent<PatternItemView>();
    EXPECT_THROW(pattern->SetState(static_cast<PatternItemView::State>(3)), std::out_of_range);
    // 2 wins of the 2 needed on an unlocked room make it completed.
    pattern->SetState(2, 2, false);
    EXPECT_EQ(pattern->CurrentState(), PatternItemView::State::Completed);
    // The lock comes first: 5 wins of 2 would be complete, yet the room shows as locked.
    pattern->SetState(5, 2, true);
    EXPECT_EQ(pattern->CurrentState(), PatternItemView::State::Locked);
}

}  // namespace
