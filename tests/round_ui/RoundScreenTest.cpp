#include <map>
#include <set>

#include "content/LoadersQueues.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISprite.h"
#include "ui/AvatarController.h"
#include "RoundScreenFixture.h"
#include "round_ui/BallsView.h"
#include "round_ui/GameUI.h"
#include "round_ui/RoundPopups.h"
#include "progression/NewLevelPopup.h"
#include "round_ui/TableOfNumbers.h"
#include "round_ui/TopUsers.h"

namespace round_test {
namespace {

// A classic round played with the mouse only: two cards bought with a tap on the setup popup, every
// called number tapped on the cards, the bingo button tapped, the extra-time offer skipped and the
// rewards collected. The chips pay for the cards once, the rewards shown are the rewards added, and
// the room is ready for the next round's setup.
TEST_F(RoundScreenTest, ARoundPlayedWithTapsFromTheSetupToTheCollectedRewards) {
    MathUtility::SetSeed(5);
    OpenScreenRoom();
    UseFixedRound({1, 16, 31, 46, 61, 2, 17});
    LetsPlayPopupController* setup = LetsPlay();
    ASSERT_NE(setup, nullptr);
    setup->SkipPowerups = true;
    setup->UsersCount = 0;
    Step(kFrame);
    const std::string priceText = setup->gameObject().Find("Window/Cards/Card2/Price")->GetComponent<engine::UILabel>()->text();
    const std::int64_t chipsBefore = player->Bingo();
    const std::int64_t coinsBefore = player->Coins();
    const std::int32_t levelBefore = player->Level();
    // A room with a special pattern asks for the lines to play first.
    if (!setup->gameObject().Find("Window/Cards")->activeInHierarchy()) TapIn(setup, "Window/Modes/Standard");
    ASSERT_TRUE(setup->gameObject().Find("Window/Cards/Card2")->activeInHierarchy());
    TapIn(setup, "Window/Cards/Card2");
    TapIn(setup, "Window/Cards/Card2");  // a second tap is not charged again
    EXPECT_EQ(chipsBefore - player->Bingo(), std::stoll(priceText));
    for (int i = 0; i < 200 && !controller->InPlay; ++i) Step(kFrame);
    ASSERT_TRUE(controller->InPlay);
    EXPECT_EQ(controller->ActiveUserBingoCards.size(), 2u);
    EXPECT_EQ(Ui().CardsCountText(), "2");

    // Every called number on a card is tapped where it is drawn; a ready bingo is claimed by its button.
    auto daub = controller->NumberWasCalled.Add([this](std::uint8_t number) {
        for (auto& ref : controller->ActiveUserBingoCards) {
            BingoCardCellUIController* cell = nullptr;
            if (ref.Get() && ref->TryGetCellByNumber(number, cell)) pendingTaps.push_back(&cell->gameObject());
        }
    });
    std::vector<int> readyCards;
    auto bingo = controller->BingoIsReady.Add([&](std::uint8_t index) { readyCards.push_back(index); });
    for (int i = 0; i < 2000 && controller->InPlay; ++i) {
        while (!pendingTaps.empty()) {
            engine::Ref<engine::GameObject> next(pendingTaps.front());
            pendingTaps.erase(pendingTaps.begin());
            if (next.Get()) TapOn(*next.Get());
        }
        for (int index : readyCards)
            if (engine::UIButton* b = Card(index).bingoButton.Get()) TapOn(b->gameObject());
        readyCards.clear();
        Step(kFrame);
    }
    EXPECT_FALSE(controller->InPlay);
    EXPECT_TRUE(Card(0).IsBingo() || Card(1).IsBingo()) << "a tapped bingo";
    ASSERT_FALSE(Ui().TopUsersView()->Items().empty());

    // The rewards popup replays what the round added and closes itself when it is done (or when
    // its close button is tapped first).
    std::int64_t chipsWon = 0, coinsWon = 0, chipsAtShow = 0, coinsAtShow = 0;
    bool rewardsShown = false;
    auto shown = popups->PopupShown.Add([&](PopupController& p) {
        if (auto* r = dynamic_cast<RoundRewardsPopupController*>(&p)) {
            rewardsShown = true;
            chipsWon = Sum(r->RewardsTypesData(), EntityType::bingo);
            coinsWon = Sum(r->RewardsTypesData(), EntityType::money);
            chipsAtShow = player->Bingo();
            coinsAtShow = player->Coins();
        }
    });
    if (auto* offer = RunUntilShown<RoundOverExtraTimePopupController>(60)) TapIn(offer, "Window/Skip");
    for (int i = 0; i < 400 && !rewardsShown; ++i) Step(kFrame);
    ASSERT_TRUE(rewardsShown);
    if (auto* open = popups->FindPopup<RoundRewardsPopupController>(); open && !open->IsDestroyed())
        TapIn(open, "Window/Collect");
    // The rewards (and those of the levels gained) were added before the popup opened; it shows
    // what was added and adds nothing.
    for (std::int32_t level = levelBefore + 1; level <= player->Level(); ++level) {
        const LevelConfig& row = config->LevelsConfig()->GetConfigForLevel(player->ExperienceMode, level);
        chipsWon += row.LevelUpRewardBingoChips;
        coinsWon += row.LevelUpRewardCoins;
    }
    EXPECT_GT(chipsWon + coinsWon, 0);
    EXPECT_EQ(chipsAtShow, chipsBefore - std::stoll(priceText) + chipsWon);
    EXPECT_EQ(coinsAtShow, coinsBefore + coinsWon);
    EXPECT_EQ(player->Bingo(), chipsAtShow);
    EXPECT_EQ(player->Coins(), coinsAtShow);
    // The next round's setup opens once the rewards are gone.
    LetsPlayPopupController* next = nullptr;
    for (int i = 0; i < 400 && !next; ++i) {
        Step(kFrame);
        // A level reached shows its popup first (it waits on the hidden layer behind the rewards).
        if (auto* levelUp = popups->FindPopup<NewLevelPopupController>();
            levelUp && levelUp->gameObject().activeInHierarchy() &&
            levelUp->gameObject().layer() != engine::Layers::Hidden)
            TapIn(levelUp, "Window/Collect");
        if (auto* p = LetsPlay(); p && p != setup && p->gameObject().activeInHierarchy()) next = p;
    }
    EXPECT_NE(next, nullptr);
}

// Balls called closer together than the strip's join wait each join it once, in call order.
TEST_F(RoundScreenTest, FastCallsNeitherLoseNorDuplicateABallInTheStrip) {
    OpenScreenRoom();
    auto* strip = dynamic_cast<BallsView*>(controller->GetBallsView());
    ASSERT_NE(strip, nullptr);
    strip->Show();
    const std::vector<std::uint8_t> calls{5, 20, 35, 50, 65, 6};
    // Three at once, then one every 0.1 s, all inside the 0.25 s wait.
    for (int i = 0; i < 3; ++i) strip->CallNextNumber(calls[i]);
    for (int i = 3; i < 6; ++i) {
        Step(0.1);
        strip->CallNextNumber(calls[i]);
    }
    EXPECT_GT(strip->PendingCount(), 0u);
    for (int i = 0; i < 20; ++i) Step(0.1);
    EXPECT_EQ(strip->PendingCount(), 0u);
    std::vector<std::string> shown;
    for (auto& ref : strip->Balls())
        if (BingoBall* ball = ref.Get()) shown.push_back(ball->ballNumber->text());
    // The strip keeps only what is on the screen; what it keeps is the newest calls in order.
    ASSERT_FALSE(shown.empty());
    std::vector<std::string> expected;
    for (std::size_t i = calls.size() - shown.size(); i < calls.size(); ++i) expected.push_back(std::to_string(calls[i]));
    EXPECT_EQ(shown, expected);
    EXPECT_FLOAT_EQ(strip->TargetPosition(), BallsView::BALL_SPACING * static_cast<float>(calls.size()));
    // A hide while balls still wait drops them; none joins later.
    strip->CallNextNumber(7);
    strip->Hide();
    for (int i = 0; i < 5; ++i) Step(0.1);
    EXPECT_TRUE(strip->Balls().empty());
    EXPECT_EQ(strip->PendingCount(), 0u);
}

// After 30 calls the table lights exactly the called numbers; a new round starts it dark again.
TEST_F(RoundScreenTest, TheTableOfNumbersLightsTheCalledNumbers) {
    OpenScreenRoom();
    StartRound(1, 0);
    std::set<int> called;
    auto seen = controller->NumberWasCalled.Add([&](std::uint8_t n) { called.insert(n); });
    RunBalls(30);
    ASSERT_EQ(called.size(), 30u);
    TableOfNumbers* table = Ui().tableOfNumbers.Get();
    ASSERT_NE(table, nullptr);
    for (int n = 1; n <= TableOfNumbers::COUNT; ++n) {
        TableNumber* number = table->Number(n);
        ASSERT_NE(number, nullptr) << n;
        EXPECT_EQ(number->IsActiveState(), called.count(n) == 1) << n;
    }
    EXPECT_EQ(table->Number(0), nullptr);
    EXPECT_EQ(table->Number(76), nullptr);
}

// The drawn round screen in play: the strip's newest ball, the lit numbers and the counters show.
TEST_F(RoundScreenTest, TheRoundScreenPaintsItsStripTableAndCounters) {
    OpenScreenRoom();
    UseFixedRound({1, 16, 31, 46});
    StartRound(4, 0);
    RunBalls(4);
    Run(1);
    auto painter = Paint("round-screen");
    ASSERT_TRUE(painter);
    EXPECT_EQ(Ui().CardsCountText(), "4");
    EXPECT_EQ(Ui().PlayersCountText(), "1");
    auto* strip = dynamic_cast<BallsView*>(controller->GetBallsView());
    ASSERT_NE(strip, nullptr);
    ASSERT_FALSE(strip->Balls().empty());
    BingoBall* newest = strip->Balls().back().Get();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->ballNumber->text(), "46");
    const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(newest->gameObject().position());
    EXPECT_GT(at.x, 0);
    EXPECT_LT(at.x, 1280);
    EXPECT_LT(at.y, 200) << "the strip runs along the top";
}

// Each winner in the strip shows the flag of the country and queues the avatar and the frame; a view
// that goes back to the pool lets its pictures go, so the queue keeps none that nobody shows.
TEST_F(RoundScreenTest, TheWinnersShowTheirFlagsAndHoldTheirPicturesOnlyWhileShown) {
    OpenScreenRoom();
    StartRound(1, 0);
    TopUsers* strip = Ui().TopUsersView();
    ASSERT_NE(strip, nullptr);
    ImageLoadersQueue* queue = strip->imageLoadersQueue.Get();
    ASSERT_NE(queue, nullptr);
    strip->AddUser(std::make_shared<UserData>("DE", "http://127.0.0.1:9/a.png", false, "http://127.0.0.1:9/undefined.png"), 1);
    strip->AddUser(std::make_shared<UserData>("", "", true, ""), 2);
    Run(1);
    ASSERT_EQ(strip->Items().size(), 2u);
    std::vector<std::string> flags;
    for (auto& ref : strip->Items()) {
        TopUserItemView* view = ref.Get() ? ref->View() : nullptr;
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->avatar.Get(), nullptr);
        flags.push_back(view->avatar->flagSprite->spriteName());
    }
    EXPECT_EQ(flags, (std::vector<std::string>{"DE", "00"}));
    EXPECT_EQ(queue->Images().count("http://127.0.0.1:9/a.png"), 1u);
    EXPECT_EQ(queue->Images().count("http://127.0.0.1:9/default.png"), 1u);
    std::size_t links = 0;
    for (const auto& [url, image] : queue->Images()) links += static_cast<std::size_t>(image->LinksCount);
    EXPECT_EQ(links, 2u) << "the winner without pictures queues none";
    strip->Clear();
    links = 0;
    for (const auto& [url, image] : queue->Images()) links += static_cast<std::size_t>(image->LinksCount);
    EXPECT_EQ(links, 0u);
}

// The strip moves up as winners come; between two winners it keeps every view it lent, with the
// pictures queued for it: a winner that goes out of view above hides its view, one that comes back
// shows the same view again, and nothing is queued or let go. The next winner takes the view of the
// one above the band and shows his own flag and pictures.
TEST_F(RoundScreenTest, TheWinnersStripKeepsItsViewsAndPicturesWhileTheListStaysTheSame) {
    OpenScreenRoom();
    StartRound(1, 0);
    TopUsers* strip = Ui().TopUsersView();
    ASSERT_NE(strip, nullptr);
    ImageLoadersQueue* queue = strip->imageLoadersQueue.Get();
    ASSERT_NE(queue, nullptr);
    const char* countries[] = {"DE", "FR", "IT", "ES", "PT"};
    auto url = [](int n) { return "http://127.0.0.1:9/winner" + std::to_string(n) + ".png"; };
    auto links = [&] {
        std::map<std::string, int> held;
        for (const auto& [address, image] : queue->Images()) held[address] = image->LinksCount;
        return held;
    };
    auto views = [&] {
        std::vector<TopUserItemView*> lent;
        for (auto& ref : strip->Items()) lent.push_back(ref.Get() ? ref->View() : nullptr);
        return lent;
    };
    for (int n = 1; n <= 4; ++n) {
        strip->AddUser(std::make_shared<UserData>(countries[n - 1], url(n), false, ""), n);
        // The new winner's view and pictures come with the change itself, not with a later frame.
        TopUserItemView* view = strip->Items().back()->View();
        ASSERT_NE(view, nullptr) << n;
        EXPECT_EQ(view->avatar->flagSprite->spriteName(), countries[n - 1]);
        EXPECT_EQ(links()[url(n)], 1) << n;
        Run(1);
    }
    // The first winner went out of view above as the fourth came.
    const std::vector<TopUserItemView*> lent = views();
    const std::map<std::string, int> held = links();
    ASSERT_NE(lent[0], nullptr);
    EXPECT_FALSE(lent[0]->gameObject().activeInHierarchy());
    for (std::size_t i = 1; i < lent.size(); ++i) {
        ASSERT_NE(lent[i], nullptr) << i;
        EXPECT_TRUE(lent[i]->gameObject().activeInHierarchy()) << i;
    }
    EXPECT_EQ(held.at(url(1)), 1) << "a winner out of view keeps his pictures";

    // The strip shown lower and back again: the first winner's own view comes back.
    engine::GameObject& grid = strip->grid->gameObject();
    const engine::Vector3 rest = grid.localPosition();
    grid.SetLocalPosition(rest - engine::Vector3{0, strip->grid->cellHeight, 0});
    Run(0.5);
    EXPECT_EQ(strip->Items()[0]->View(), lent[0]);
    EXPECT_TRUE(lent[0]->gameObject().activeInHierarchy());
    grid.SetLocalPosition(rest);
    Run(0.5);
    EXPECT_EQ(views(), lent);
    EXPECT_EQ(links(), held);
    EXPECT_FALSE(lent[0]->gameObject().activeInHierarchy());

    // The fifth winner takes the view of the first, who is out of view for good.
    strip->AddUser(std::make_shared<UserData>(countries[4], url(5), false, ""), 5);
    EXPECT_EQ(strip->Items()[0]->View(), nullptr);
    EXPECT_EQ(strip->Items()[4]->View(), lent[0]);
    EXPECT_EQ(lent[0]->avatar->flagSprite->spriteName(), "PT");
    EXPECT_EQ(links().count(url(1)), 0u);
    EXPECT_EQ(links()[url(5)], 1);
    EXPECT_EQ(strip->ViewsPool()->Objects.size(), 4u);

    strip->Clear();
    int total = 0;
    for (const auto& [address, count] : links()) total += count;
    EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace round_test
