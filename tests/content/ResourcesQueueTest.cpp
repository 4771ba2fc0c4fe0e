/*
 * Checks how disk, network and ad requests take turns, how blocking holds them back, and how
 * coroutine requests and the download manager's cache use the queues. Requests finished by hand
 * write their names to a shared list when sent, so the list shows the start order. Tests then
 * finish requests and step frames to see when the next one starts. The fixture resets the
 * dispatcher around each test and keeps cache files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "content/Cache.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "engine/storage/FileSystem.h"
#include "support/WorldFixture.h"

namespace {

// A request that finishes when the test says so.
class ManualRequest : public IResourceRequest {
public:
    // The list is held by reference, so requests made by one fixture record into the same list in
    // the order they were sent.
    explicit ManualRequest(std::string name, std::vector<std::string>& started)
        : name(std::move(name)), started(started) {}
    engine::Event<>& Finished() override { return finished; }
    const std::string& Name() const override { return name; }
    // Sending only records the name; the request stays in flight until Finish is called, which
    // lets a test hold a queue busy for any number of frames.
    void Send() override { started.push_back(name); }
    void Finish() { finished.Invoke(); }

private:
    engine::Event<> finished;
    std::string name;
    std::vector<std::string>& started;
};

class ResourcesQueueTest : public WorldTest {
protected:
    void SetUp() override {
        // Callbacks left over from an earlier test are dropped before this one starts running
        // frames.
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        // The cache reads and tidies its folder when initialised: never the player's own.
        folder = std::filesystem::temp_directory_path() / ("bingo-queue-" + std::to_string(::getpid()));
        // The process id in the folder name keeps test processes running side by side out of each
        // other's files.
        world.SetDataPath(folder.string());
    }
    void TearDown() override {
        Dispatcher::ClearPending();
        // The path is reset before the folder goes, so nothing is directed to a deleted place.
        engine::FileSystem::SetPersistentDataPath({});
        std::filesystem::remove_all(folder);
    }
    std::shared_ptr<ManualRequest> Make(const std::string& name) {
        return std::make_shared<ManualRequest>(name, started);
    }

    ResourcesQueue queue;
    std::vector<std::string> started;
    std::filesystem::path folder;
};

// Coroutines need a component to run on; this one adds no behaviour of its own.
class Host : public engine::Component {};

}  // namespace

TEST_F(ResourcesQueueTest, OneRequestAtATimeTwoFramesApart) {
    auto first = Make("first");
    auto second = Make("second");
    queue.AddNetworkRequest(first);
    EXPECT_EQ(started, std::vector<std::string>{"first"});  // idle: started in the call
    queue.AddNetworkRequest(second);
    // The count covers waiting requests only: the first is already in flight and is not included.
    EXPECT_EQ(queue.NetworkQueue().HighPriorityQueueCount(), 1);
    Frame();
    first->Finish();
    Frame();
    Frame();
    // Two frames after the finish nothing new has started; the third frame brings the second
    // request.
    EXPECT_EQ(started.size(), 1u);
    Frame();
    EXPECT_EQ(started, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ResourcesQueueTest, AQueueNeverStartsASecondRequestWhileOneIsInFlight) {
    RequestsQueue disk(2);
    RequestsQueueWithPriority network(2);
    auto first = Make("first");
    auto second = Make("second");
    auto firstNet = Make("firstNet");
    auto secondNet = Make("secondNet");
    disk.AddRequest(first);
    disk.AddRequest(second);
    network.AddHighPriorityRequest(firstNet);
    network.AddLowPriorityRequest(secondNet);
    // However often it is asked to go on, and unblocked meanwhile, the one in flight stays alone.
    disk.CheckNextRequest();
    network.CheckNextRequest();
    // Unblocking by itself can start a waiting request, so it has to respect the one in flight
    // too.
    disk.SetIsBlocked(true);
    disk.SetIsBlocked(false);
    network.SetIsLowPriorityQueueBlocked(true);
    network.SetIsLowPriorityQueueBlocked(false);
    Frames(4);
    EXPECT_EQ(started, (std::vector<std::string>{"first", "firstNet"}));
    first->Finish();
    firstNet->Finish();
    Frames(3);
    // Each queue moves on separately once its own request is done, and the low-priority request
    // gets its turn because no high-priority one is waiting.
    EXPECT_EQ(started, (std::vector<std::string>{"first", "firstNet", "second", "secondNet"}));
}

TEST_F(ResourcesQueueTest, HighPriorityGoesBeforeWaitingAdsAndAdsCanBeBlocked) {
    auto running = Make("running");
    // Keeps the network queue busy, so the ads and the download pile up behind it and their order
    // can be compared.
    queue.AddNetworkRequest(running);
    auto ad1 = Make("ad1");
    auto ad2 = Make("ad2");
    queue.AddAdRequest(ad1);
    queue.AddAdRequest(ad2);
    auto download = Make("download");
    queue.AddNetworkRequest(download);
    running->Finish();
    Frames(3);
    // The download was added after both ads and still goes first.
    EXPECT_EQ(started.back(), "download");

    // Blocked before the download finishes; otherwise the first ad would start in the frames that
    // follow.
    queue.SetIsAdBlocked(true);
    download->Finish();
    Frames(5);
    EXPECT_EQ(started.back(), "download");  // ads held back
    EXPECT_EQ(queue.NetworkQueue().LowPriorityQueueCount(), 2);
    queue.SetIsAdBlocked(false);  // idle: the first ad starts at once
    EXPECT_EQ(started.back(), "ad1");
}

TEST_F(ResourcesQueueTest, BlockedQueueHoldsRequestsUntilUnblocked) {
    queue.SetIsBlocked(true);
    auto disk = Make("disk");
    auto net = Make("net");
    queue.AddDiskRequest(disk);
    queue.AddNetworkRequest(net);
    Frames(5);
    EXPECT_TRUE(started.empty());
    queue.SetIsBlocked(true);  // the same value changes nothing
    EXPECT_TRUE(started.empty());
    queue.SetIsBlocked(false);
    // Both start inside the unblocking call with no frame in between, the network request first
    // although the disk one was added earlier.
    EXPECT_EQ(started, (std::vector<std::string>{"net", "disk"}));
}

TEST_F(ResourcesQueueTest, CoroutineRequestsFinishEvenWhenTheirHostGoes) {
    auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
    int finished = 0;
    // The wait is far longer than the few frames run here, so a finish can only come from the host
    // being destroyed.
    auto waiting = std::make_shared<CoroutineRequest>(
        host, []() -> engine::Routine { co_await engine::WaitForSeconds{100}; }(), "waiting");
    auto subscription = waiting->Finished().Add([&] { ++finished; });
    waiting->Send();
    Frames(3);
    EXPECT_EQ(finished, 0);
    engine::Destroy(&host->gameObject());
    // Destroy is deferred, so a frame has to pass before the request notices that its host is
    // gone.
    Frame();
    EXPECT_EQ(finished, 1);

    // No host, or no routine: finished at once.
    auto orphan = std::make_shared<CoroutineRequest>(
        nullptr, []() -> engine::Routine { co_return; }(), "orphan");
    // Subscribed before Send, because this request finishes inside that call and a later
    // subscriber would miss it.
    auto orphanSubscription = orphan->Finished().Add([&] { ++finished; });
    orphan->Send();
    EXPECT_EQ(finished, 2);

    auto* other = engine::GameObject::Create("Other")->AddComponent<Host>();
    bool ran = false;
    // The flag is a parameter rather than a capture: parameters are kept in the coroutine's frame,
    // while captures belong to the temporary lambda, which is gone by the time the routine
    // resumes.
    auto done = std::make_shared<CoroutineRequest>(
        other,
        [](bool& ran) -> engine::Routine {
            co_await engine::NextFrame{};
            ran = true;
        }(ran),
        "done");
    auto doneSubscription = done->Finished().Add([&] { ++finished; });
    done->Send();
    Frames(2);
    EXPECT_TRUE(ran);
    // One more than before, so a routine that runs to its end reports finishing exactly once.
    EXPECT_EQ(finished, 3);
}

TEST_F(ResourcesQueueTest, DownloadManagerCanLoadWithNetworkAndAnOpenCache) {
    auto* manager = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
    ASSERT_NE(manager->Cache(), nullptr);
    // The cache is a component on the manager's own object, which is how the test reaches it below
    // to initialize it.
    EXPECT_EQ(manager->Cache(), manager->gameObject().GetComponent<Cache>());
    EXPECT_TRUE(manager->CanLoad());
    // CanLoad follows the current network state on each call, and a carrier connection counts as
    // being online.
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    EXPECT_FALSE(manager->CanLoad());
    engine::Application::State().internetReachability =
        engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    EXPECT_TRUE(manager->CanLoad());

    // Before Initialize the cache has no queue: the request is refused, its routine never runs.
    engine::LogCapture log;
    bool ran = false;
    manager->Cache()->AddNetworkRequest(
        [](bool& ran) -> engine::Routine {
            ran = true;
            co_return;
        }(ran),
        "TagConfig");
    Frames(3);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.ContainsError("[CACHE] Cache is not initialized: request TagConfig dropped"));

    // Hands the fixture's idle queue to the cache, so the same request that was dropped is now
    // accepted.
    manager->gameObject().GetComponent<Cache>()->Initialize({}, CacheSettings{}, &queue, nullptr);
    manager->Cache()->AddNetworkRequest(
        [](bool& ran) -> engine::Routine {
            ran = true;
            co_return;
        }(ran),
        "TagConfig");
    // No frame is needed: the idle queue starts the request in the call, and the routine reaches
    // its end without suspending.
    EXPECT_TRUE(ran);
}
