#include "ExoticFixture.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "game/AnimatedCounter.h"
#include "game/variants/HappyFlightProgressView.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/WalkGame.h"

namespace round_test {
namespace {

using Buster = HappyFlightData::HappyFlightBuster;

class ExoticViewsTest : public ExoticTest {
protected:
    // A flight view without animator over a landscape strip, its cities at the given steps.
    HappyFlightProgressView& FlightView(std::vector<int> cities) {
        engine::GameObject* holder = engine::GameObject::Create("Flight", &Screen());
        strip = engine::GameObject::Create("Landscape", holder);
        auto* view = holder->AddComponent<HappyFlightProgressView>();
        view->background = strip;
        view->citiesSteps = std::move(cities);
        view->oneStepDistance = -10;
        view->propellerStartingTime = 0.25f;
        view->propellerMovingTime = 0.5f;
        view->turbineStartingTime = 0.5f;
        view->turbineMovingTime = 1.0f;
        view->Initialize(24);
        citiesReached = view->AnimationFinished.Add([this] { reachedAtX.push_back(strip->localPosition().x); });
        return *view;
    }

    engine::GameObject* strip = nullptr;
    std::vector<float> reachedAtX;
    engine::Subscription citiesReached;
};

// Boosters that arrive while the plane flies wait and fly in their order; a turbine that passes a
// city plays the city when the landscape passes it, before the move ends; a propeller that lands on
// a city plays it at the end of its move.
TEST_F(ExoticViewsTest, TheFlightFliesBoostersInOrderAndMeetsCitiesOnTheWay) {
    HappyFlightProgressView& view = FlightView({3, 6, 24});
    view.AddBonus(Buster::Turbine);
    view.AddBonus(Buster::Propeller);
    EXPECT_TRUE(view.IsAnimated());
    EXPECT_EQ(view.QueuedBusters(), 1u);
    // The turbine stops its count at the city it passes; the rest follows at its end.
    EXPECT_EQ(view.CurrentProgress(), 3);
    EXPECT_EQ(view.CurrentBonusSteps(), 2);
    // The turbine's move takes 1.5 s; the city at step 3 lies at x = -30 of the -50 it goes to.
    Run(1.25);
    ASSERT_EQ(reachedAtX.size(), 1u) << "the first city plays on the way";
    EXPECT_LE(reachedAtX[0], -30.0f);
    EXPECT_GT(reachedAtX[0], -50.0f) << "not at the end of the move";
    EXPECT_EQ(view.QueuedBusters(), 1u);
    Run(0.5);
    EXPECT_EQ(view.CurrentProgress(), 5);
    EXPECT_EQ(view.QueuedBusters(), 0u) << "the propeller flies next";
    EXPECT_TRUE(view.IsAnimated());
    Run(1.0);
    EXPECT_EQ(view.CurrentProgress(), 6);
    EXPECT_FALSE(view.IsAnimated());
    ASSERT_EQ(reachedAtX.size(), 2u) << "the propeller reached the second city";
    EXPECT_LT(reachedAtX[1], -58.0f) << "at the end of the propeller's move";
    // A new round puts the landscape back.
    view.Initialize(24);
    EXPECT_EQ(view.CurrentProgress(), 0);
    EXPECT_EQ(strip->localPosition().x, 0.0f);
}

// The loot view's counter reads 0 of the sockets after a new round and counts full sockets (not
// steps) as each loot arrives.
TEST_F(ExoticViewsTest, TheLootCounterCountsFullSockets) {
    engine::GameObject* holder = engine::GameObject::Create("Progress", &Screen());
    auto* view = holder->AddComponent<LootProgressView>();
    for (int i = 0; i < 3; ++i)
        view->socketViews.emplace_back(
            engine::GameObject::Create("Socket" + std::to_string(i), holder)->AddComponent<SocketView>());
    engine::GameObject* counterObject = engine::GameObject::Create("Counter", holder);
    auto* counter = counterObject->AddComponent<AnimatedCounter>();
    counter->progressLabel = counterObject->AddComponent<engine::UILabel>();
    view->animatedCounter = counter;
    view->Initialize(2);
    EXPECT_EQ(counter->progressLabel->text(), "0/3");
    auto* cell = engine::GameObject::Create("Cell", holder)->AddComponent<ProgressCellView>();
    cell->filledGroup = engine::GameObject::Create("Filled", &cell->gameObject());
    const std::vector<std::pair<int, std::string>> loots = {{0, "0/3"}, {0, "1/3"}, {2, "1/3"}, {2, "2/3"}};
    for (const auto& [track, text] : loots) {
        view->AnimateProgress(cell, static_cast<std::uint8_t>(track), 1);
        Run(1.0);
        EXPECT_EQ(counter->progressLabel->text(), text);
    }
}

// One loot object serves daub after daub: it shows on each new cell where a new one would sit, flies
// to its own daub's socket (an earlier socket does not move again), and one still on its way when a
// new round renews the cells is put away without reaching its socket, to serve the new round.
TEST_F(ExoticViewsTest, ALootServesDaubAfterDaubAndANewRoundPutsItAway) {
    engine::GameObject* holder = engine::GameObject::Create("Progress", &Screen());
    auto* view = holder->AddComponent<LootProgressView>();
    view->lootAnimationVelocity = 1000;
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* socket = engine::GameObject::Create("Socket" + std::to_string(i), holder);
        socket->SetLocalPosition({100.0f * static_cast<float>(i), 200, 0});
        view->socketViews.emplace_back(socket->AddComponent<SocketView>());
    }
    int finished = 0;
    engine::Subscription heard = view->AnimationFinished.Add([&finished] { ++finished; });
    view->Initialize(3);
    std::vector<ProgressCellView*> cells;
    auto makeCell = [&](float x) {
        auto* cell = engine::GameObject::Create("Cell", holder)->AddComponent<ProgressCellView>();
        cell->gameObject().SetLocalPosition({x, 0, 0});
        cell->filledGroup = engine::GameObject::Create("Filled", &cell->gameObject());
        engine::GameObject::Create("Mark", cell->filledGroup.Get());
        cells.push_back(cell);
        return cell;
    };
    auto lootOn = [](ProgressCellView* cell) -> LootCell* {
        engine::GameObject* group = cell->FilledGroup();
        return group->childCount() > 1 ? group->GetChild(group->childCount() - 1)->GetComponent<LootCell>() : nullptr;
    };
    auto progress = [&] { return std::vector<int>{view->socketViews[0]->Progress, view->socketViews[1]->Progress}; };

    struct Daub {
        float x;
        std::uint8_t track;
        std::vector<int> progress;
    };
    const std::vector<Daub> daubs = {{-50, 0, {1, 0}}, {50, 0, {2, 0}}, {150, 1, {2, 1}}};
    LootCell* loot = nullptr;
    for (const Daub& daub : daubs) {
        SCOPED_TRACE(daub.x);
        ProgressCellView* cell = makeCell(daub.x);
        view->AnimateProgress(cell, daub.track, 1);
        LootCell* shown = lootOn(cell);
        ASSERT_NE(shown, nullptr);
        if (!loot) loot = shown;
        EXPECT_EQ(shown, loot) << "the loot that arrived serves the next daub";
        EXPECT_TRUE(shown->gameObject().activeInHierarchy());
        EXPECT_EQ(shown->gameObject().localPosition().y, 0.0f) << "on its cell, not where it arrived";
        EXPECT_FALSE(shown->HasArrived());
        EXPECT_FALSE(cell->FilledGroup()->GetChild(0)->activeSelf()) << "the cell's own mark hides as before";
        Run(1.0);
        EXPECT_EQ(progress(), daub.progress);
        EXPECT_FALSE(loot->gameObject().activeInHierarchy()) << "hidden once arrived";
    }
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(view->MadeLootsCount(), 1u);

    // Daubed, then a new round before it arrives: the card takes its loot back and renews its cells.
    view->AnimateProgress(makeCell(-150), 1, 2);
    view->CellsRenewing();
    for (ProgressCellView* cell : cells) engine::Destroy(&cell->gameObject());
    cells.clear();
    view->Initialize(3);
    EXPECT_EQ(progress(), (std::vector<int>{0, 0}));
    Run(1.0);
    EXPECT_EQ(progress(), (std::vector<int>{0, 0})) << "the last round's loot never arrives";
    EXPECT_EQ(finished, 3);
    ASSERT_TRUE(engine::Ref<LootCell>(loot).IsAlive()) << "kept off the cells that went";
    EXPECT_FALSE(loot->gameObject().activeInHierarchy());
    ProgressCellView* next = makeCell(50);
    view->AnimateProgress(next, 1, 1);
    EXPECT_EQ(lootOn(next), loot);
    Run(1.0);
    EXPECT_EQ(progress(), (std::vector<int>{0, 1}));
    EXPECT_EQ(finished, 4);
    EXPECT_EQ(view->MadeLootsCount(), 1u);
}

// Hears the animation's end call on the object it sits on, as the reporter does, and keeps the frame.
class EndHeard : public engine::Component {
public:
    int frame = -1;
    const int* clock = nullptr;

protected:
    void Awake() override {
        RegisterMessage("OnAnimationFinished", [this](const std::optional<std::string>&) { frame = *clock; });
    }
};

// A progress view waits for its socket's change to end: every change begun before an end is over with
// it and reported once, one begun after waits for the next end, and the sounds of a view that plays
// them stop at each end. A view that is gone reports nothing.
TEST_F(ExoticViewsTest, AProgressViewReportsEachChangeOnceWhenItsSocketsChangeEnds) {
    for (bool withSounds : {false, true}) {
        SCOPED_TRACE(withSounds ? "with sounds" : "plain");
        engine::GameObject* holder = engine::GameObject::Create("Progress", &Screen());
        engine::GameObject* object = engine::GameObject::Create("Socket", &Screen());
        auto* socket = object->AddComponent<SocketView>();
        socket->animator = object->AddComponent<engine::Animator>();
        socket->triggerNames = {"Step1", "Step2", "Step3"};
        ProgressView* view = nullptr;
        if (withSounds) {
            auto* sounding = holder->AddComponent<AnimatedProgressViewWithSoundsStopping>();
            sounding->animationDelay = 0.1f;
            sounding->progressSounds = {"Fill1", "Fill2", "Fill3"};
            view = sounding;
        } else {
            auto* plain = holder->AddComponent<AnimatedProgressView>();
            plain->animationDelay = 0.1f;
            view = plain;
        }
        view->socketViews = {socket};
        view->Initialize(3);
        int reported = 0;
        auto heard = view->AnimationFinished.Add([&] { ++reported; });

        view->AnimateProgress(nullptr, 0, 1);
        Run(0.2);
        view->AnimateProgress(nullptr, 0, 2);
        Run(0.2);
        EXPECT_EQ(reported, 0) << "the socket is still changing";
        socket->OnAnimationFinished();
        EXPECT_EQ(reported, 2);
        socket->OnAnimationFinished();
        EXPECT_EQ(reported, 2) << "an end nobody waits for";

        view->AnimateProgress(nullptr, 0, 3);
        Run(0.2);
        socket->OnAnimationFinished();
        EXPECT_EQ(reported, 3);
        if (withSounds) {
            engine::SoundSystem& sounds = engine::SoundSystem::Get();
            EXPECT_FALSE(sounds.IsPlaying("Fill1"));
            EXPECT_FALSE(sounds.IsPlaying("Fill3"));
        }

        view->AnimateProgress(nullptr, 0, 3);
        Run(0.2);
        heard.Reset();
        engine::DestroyImmediate(holder);
        socket->OnAnimationFinished();
        EXPECT_EQ(reported, 3);
        engine::DestroyImmediate(object);
    }
}

// A socket's reporter on the socket's own object is the only one to end a change, though the socket
// hears the animation's call too; without a reporter the socket's own call ends it at once.
TEST_F(ExoticViewsTest, ASocketWithAReporterEndsItsChangeOnce) {
    Dispatcher::ClearPending();
    Dispatcher::Initialize();
    engine::GameObject* object = engine::GameObject::Create("Socket", &Screen());
    auto* events = object->AddComponent<AnimationEvents>();
    auto* socket = object->AddComponent<SocketView>();
    socket->animationEvents = events;
    int finished = 0;
    auto sub = socket->AnimationFinished.Add([&](SocketView& sender) {
        EXPECT_EQ(&sender, socket);
        ++finished;
    });
    Step(kFrame);
    object->SendMessage("OnAnimationFinished");
    EXPECT_EQ(finished, 1);
    Run(0.5);
    EXPECT_EQ(finished, 1);

    engine::GameObject* plain = engine::GameObject::Create("PlainSocket", &Screen());
    auto* alone = plain->AddComponent<SocketView>();
    int aloneFinished = 0;
    auto aloneSub = alone->AnimationFinished.Add([&](SocketView&) { ++aloneFinished; });
    Step(kFrame);
    plain->SendMessage("OnAnimationFinished");
    EXPECT_EQ(aloneFinished, 1);
}

// The shipped progress card's sockets play a step's animation and report its end once, through
// their reporters; a reporter with a frames delay holds the end for that many whole frames.
TEST_F(ExoticViewsTest, TheProgressCardsSocketsReportTheEndOfEachStepOnce) {
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    Dispatcher::ClearPending();
    Dispatcher::Initialize();
    engine::GameObject* card = engine::Instantiate(engine::Template::Load("Cards/Exotic/ProgressCard"), &Screen());
    ASSERT_NE(card, nullptr);
    const std::vector<SocketView*> sockets = card->GetComponentsInChildren<SocketView>(true);
    ASSERT_EQ(sockets.size(), 3u);
    int frame = 0;
    Step(kFrame);
    for (int delay : {0, 2}) {
        for (SocketView* socket : sockets) {
            SCOPED_TRACE(socket->gameObject().name() + " delay " + std::to_string(delay));
            ASSERT_NE(socket->animationEvents.Get(), nullptr);
            ASSERT_EQ(&socket->animationEvents->gameObject(), &socket->gameObject());
            socket->animationEvents->framesDelay = delay;
            auto* heard = socket->gameObject().GetComponent<EndHeard>();
            if (!heard) heard = socket->gameObject().AddComponent<EndHeard>();
            heard->clock = &frame;
            heard->frame = -1;
            int finished = 0, finishedAt = -1;
            auto sub = socket->AnimationFinished.Add([&](SocketView&) {
                ++finished;
                finishedAt = frame;
            });
            const std::uint8_t step = delay == 0 ? 1 : 2;
            socket->ChangeState(step, 3);
            EXPECT_EQ(finished, 0) << "the step's animation plays first";
            for (int i = 0; i < 30; ++i) {
                ++frame;
                Step(kFrame);
            }
            EXPECT_EQ(finished, 1);
            ASSERT_GE(heard->frame, 0);
            // The dispatcher runs an action after that many further frames of its own.
            EXPECT_EQ(finishedAt - heard->frame, delay == 0 ? 0 : delay + 1);
            EXPECT_EQ(socket->Progress, step);
        }
    }
}

// A rules panel's multi-bingo card is played by the value its animation drives: each new cell index
// daubs that cell, and a completed classic line is drawn as a bingo.
TEST_F(ExoticViewsTest, TheMultiBingoPreviewDaubsAndDrawsLines) {
    engine::GameObject* rules = engine::Instantiate(engine::Template::Load("Cards/Exotic/Rules/PharaohsTreasure"), &Screen());
    ASSERT_NE(rules, nullptr);
    auto* animator = rules->GetComponentInChildren<MultiBingoCardAnimator>();
    ASSERT_NE(animator, nullptr);
    Step(kFrame);
    MultiBingoCardView* card = animator->cardView.Get();
    ASSERT_NE(card, nullptr);
    for (int index : {0, 5, 10, 15}) {
        animator->cellIndex = index;
        Step(kFrame);
    }
    EXPECT_EQ(card->BingoData().BingoCount, 0);
    animator->cellIndex = 20;  // the fifth cell of the first column
    Step(kFrame);
    Run(1.0);
    EXPECT_EQ(card->BingoData().BingoCount, 1);
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(card->GetCell(0, row)->IsDaubed()) << row;
    EXPECT_FALSE(card->GetCell(1, 0)->IsDaubed());
    animator->cellIndex = 99;  // no such cell: logged, nothing else
    engine::LogCapture log;
    Step(kFrame);
    EXPECT_TRUE(log.ContainsError("no cell 99"));
}

// A progress preview card: a cell index daubs, a track value moves its socket, and the bingo value
// turning true draws the won card.
TEST_F(ExoticViewsTest, TheProgressPreviewFollowsItsDrivenValues) {
    engine::GameObject* rules = engine::Instantiate(engine::Template::Load("Cards/Exotic/Rules/PizzaTime"), &Screen());
    ASSERT_NE(rules, nullptr);
    auto* animator = rules->GetComponentInChildren<ProgressCardAnimator>();
    ASSERT_NE(animator, nullptr);
    Step(kFrame);
    ProgressCardView* card = animator->cardView.Get();
    ASSERT_NE(card, nullptr);
    ProgressView* view = card->progressView.Get();
    ASSERT_NE(view, nullptr);
    animator->cellIndex = 7;
    animator->progressIndex = 1;
    animator->progressValue = 2;
    Run(1.0);
    EXPECT_TRUE(card->GetCell(2, 1)->IsDaubed()) << "row 1, column 2";
    EXPECT_EQ(view->socketViews.at(1)->Progress, 2);
    EXPECT_FALSE(card->IsBingo());
    animator->bingo = true;
    Step(kFrame);
    EXPECT_TRUE(card->IsBingo());
}

// A walk preview card binds its chosen cells to the tracks; the character collects what it reaches
// and the card is drawn as won once every track is full.
TEST_F(ExoticViewsTest, TheWalkPreviewWinsOnceTheCharacterHasCollectedEveryTrack) {
    engine::GameObject* host = engine::GameObject::Create("Preview", &Screen());
    engine::GameObject* cardObject = engine::GameObject::Create("Card", host);
    auto* card = cardObject->AddComponent<AICardView>();
    auto* animator = host->AddComponent<AICardAnimator>();
    animator->cardView = card;
    animator->stepsForProgress = 1;
    animator->cellIndex = -1;
    // Row by row: 7 above the centre, 11 left of it, 13 right of it, 17 below it.
    animator->loots = {{7, 0}, {11, 1}, {13, 2}, {17, 3}};
    Step(kFrame);
    ASSERT_TRUE(animator->ProgressData());
    EXPECT_EQ(animator->ProgressData()->ProgressIndexByNumber().size(), 4u);
    for (int index : {7, 11, 13}) {
        animator->cellIndex = index;
        Run(2.0);
    }
    EXPECT_FALSE(card->IsBingo());
    animator->cellIndex = 17;
    Run(2.0);
    EXPECT_TRUE(card->IsBingo());
    EXPECT_EQ(card->Character(), nullptr) << "a won card loses its character";
}

// Every rules panel plays its preview card to the end of its clip without an error.
TEST_F(ExoticViewsTest, EveryRulesPanelPlaysItsPreview) {
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    for (const auto& game : GameContext::GameFlow()->ExoticGames()) {
        SCOPED_TRACE(game->Name);
        engine::LogCapture log;
        engine::GameObject* rules =
            engine::Instantiate(engine::Template::Load("Cards/Exotic/Rules/" + game->Name), &Screen());
        ASSERT_NE(rules, nullptr);
        Run(12.0);
        int daubed = 0;
        for (auto* cell : rules->GetComponentsInChildren<ProgressCellView>()) daubed += cell->IsDaubed();
        for (auto* cell : rules->GetComponentsInChildren<BingoCardCellUIController>()) daubed += cell->IsDaubed();
        EXPECT_GE(daubed, 5);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        engine::Destroy(rules);
        Step(kFrame);
    }
}

}  // namespace
}  // namespace round_test
