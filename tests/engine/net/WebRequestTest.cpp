/*
 * Sends real requests to a server on the local machine and to file addresses, and checks the
 * result kind, error text and body that each ends with. Fetch covers the usual path: create, set
 * the timeout, send, then step the world until the request is done. Tests that must act between
 * sending and completion, such as aborting or destroying the world, do these steps by hand and use
 * the server's hit count to know that the request is under way.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/TempFolder.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"

using namespace engine;
using testsupport::LoopbackServer;
using testsupport::StepUntil;

namespace {

// Spaces written as %20, as a file:// address carries them.
std::string UrlEscapePath(const std::string& path) {
    std::string out;
    // "a b" becomes "a%20b". Other characters pass unchanged, which is enough for the paths used
    // here but is not a general URL encoder.
    for (char c : path) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// StartCoroutine is called on a component, and this empty one exists to be that owner.
class Host : public Component {};

class WebRequestTest : public WorldTest {
protected:
    // A request that does not finish is only recorded as a failed check. It is still returned, so
    // the caller's own checks run as well.
    WebRequestPtr Fetch(const std::string& url, double timeout = 5.0) {
        auto request = WebRequest::Get(url);
        request->SetTimeout(timeout);
        request->Send();
        EXPECT_TRUE(StepUntil(world, [&] { return request->IsDone(); })) << url;
        return request;
    }
    LoopbackServer server;
};

}  // namespace

TEST_F(WebRequestTest, AnswerWithBodySucceeds) {
    server.ServeBytes("/a.zip", Bytes("hello world"));
    auto request = Fetch(server.Url("/a.zip"));
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_FALSE(request->Failed());
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), "hello world");
    EXPECT_EQ(request->error(), "");
    EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
    EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
}

TEST_F(WebRequestTest, FailuresCarryTheirKindAndText) {
    server.ServeStatus("/missing", 404);
    server.ServeDropped("/dropped", std::vector<std::uint8_t>(200000, 'x'));
    server.ServeSlow("/slow", Bytes("late"));

    auto missing = Fetch(server.Url("/missing"));
    EXPECT_EQ(missing->result(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(missing->responseCode(), 404);
    EXPECT_NE(missing->error().find("404"), std::string::npos) << missing->error();
    EXPECT_EQ(missing->text(), "status 404");  // the body of an error answer is kept
    EXPECT_TRUE(missing->Failed());
    EXPECT_EQ(missing->Error(), missing->error());

    auto dropped = Fetch(server.Url("/dropped"));
    EXPECT_EQ(dropped->result(), WebRequest::Result::ConnectionError);
    EXPECT_FALSE(dropped->error().empty());

    // The slow answer is held back, so the 0.3 second timeout ends this request. A timeout counts
    // as a connection error and is told apart by its text.
    auto slow = Fetch(server.Url("/slow"), 0.3);
    EXPECT_EQ(slow->result(), WebRequest::Result::ConnectionError);
    EXPECT_NE(slow->error().find("timeout"), std::string::npos) << slow->error();

    // Port 1 is one where no server is expected, so the connection itself fails.
    auto refused = Fetch("http://127.0.0.1:1/nothing");
    EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);

    auto scheme = Fetch("ftp://127.0.0.1/file");
    EXPECT_EQ(scheme->result(), WebRequest::Result::ConnectionError);
}

TEST_F(WebRequestTest, BodyAboveTheLimitIsRefused) {
    server.ServeBytes("/big", std::vector<std::uint8_t>(5000, 'b'));
    auto request = WebRequest::Get(server.Url("/big"));
    // The limit is set before Send so that it applies from the first byte. Data kept after the
    // refusal must not exceed it either.
    request->SetMaxBodyBytes(1000);
    request->Send();
    ASSERT_TRUE(StepUntil(world, [&] { return request->IsDone(); }));
    EXPECT_EQ(request->result(), WebRequest::Result::DataProcessingError);
    EXPECT_LE(request->data().size(), 1000u);
}

TEST_F(WebRequestTest, AbortCompletesAtOnceAndTheLateAnswerIsIgnored) {
    server.ServeSlow("/slow", Bytes("late"));
    auto request = WebRequest::Get(server.Url("/slow"));
    request->Send();
    // Aborting only after the server has seen the request makes sure that it is really in flight.
    // Aborted earlier, it might never produce the late answer this test is about.
    StepUntil(world, [&] { return server.Hits("/slow") > 0; });
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
    // The answer is let go only now, and the frames give it the chance to arrive. The error and
    // the empty body must stay as Abort left them.
    server.ReleaseSlow();
    Frames(5, 0.0);
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_TRUE(request->data().empty());
}

TEST_F(WebRequestTest, FileUrlsAreRead) {
    engine::testing::TempFolder folder;
    ASSERT_TRUE(FileSystem::WriteAllText(folder / "local.txt", "from disk"));
    auto found = Fetch("file://" + (folder / "local.txt").string());
    EXPECT_EQ(found->result(), WebRequest::Result::Success);
    EXPECT_EQ(found->text(), "from disk");

    auto missing = Fetch("file://" + (folder / "none.txt").string());
    EXPECT_EQ(missing->result(), WebRequest::Result::ConnectionError);
}

// curl would wait in open() for a FIFO's writer for ever: the request fails at once instead.
TEST_F(WebRequestTest, AFileUrlOfSomethingOtherThanAFileFailsWithoutWaiting) {
    engine::testing::TempFolder folder;
    const auto fifo = folder / "bundle with space.unity3d";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The path contains spaces and is tried both raw and escaped, so the check for a regular file
    // has to look at the decoded path. If it looked for a name containing "%20", it would miss the
    // FIFO.
    for (const std::string& url : {"file://" + fifo.string(), "file://" + UrlEscapePath(fifo.string())}) {
        LogCapture log;
        auto request = Fetch(url);
        EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError) << url;
        EXPECT_NE(request->error().find("is not a regular file"), std::string::npos) << request->error();
        EXPECT_TRUE(log.ContainsError("a FIFO, not a regular file"));
    }
}

TEST_F(WebRequestTest, RoutinesAwaitTheRequestAndResumeOnTheMainLoop) {
    server.ServeBytes("/data", Bytes("payload"));
    auto* host = GameObject::Create("Host")->AddComponent<Host>();
    std::string seen;
    bool resumed = false;
    std::string url = server.Url("/data");
    // The lambda captures nothing on purpose: the closure is a temporary that is gone after this
    // statement, while parameters live in the coroutine's own frame. The URL is copied there. The
    // two references stay valid because the test waits for the resumption before its locals go.
    host->StartCoroutine([](std::string url, std::string& seen, bool& resumed) -> Routine {
        auto request = WebRequest::Get(url)->Send();
        co_await request;
        seen = request->text();
        resumed = true;
    }(url, seen, resumed));
    ASSERT_TRUE(StepUntil(world, [&] { return resumed; }));
    EXPECT_EQ(seen, "payload");
}

TEST(WebRequestWorldTest, CompletionAfterTheWorldHasGoneIsDropped) {
    LoopbackServer server;
    server.ServeSlow("/slow", Bytes("late"));
    // A weak pointer watches the request without keeping it alive.
    std::weak_ptr<WebRequest> weak;
    {
        WorldOptions options;
        options.clock = std::make_unique<ManualClock>();
        World world(std::move(options));
        auto request = WebRequest::Get(server.Url("/slow"));
        weak = request;
        request->Send();
        // The worker must be busy with the request when the world is destroyed at the end of this
        // block, or there would be no late completion to drop.
        StepUntil(world, [&] { return server.Hits("/slow") > 0; });
    }
    // Neither the destroyed world nor the running worker may still own the request.
    EXPECT_TRUE(weak.expired());
    server.ReleaseSlow();  // the worker finishes into nothing
}
