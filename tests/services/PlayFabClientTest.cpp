/*
 * Sends real HTTP calls from the client to a loopback server and checks answers that must be
 * refused because of their depth or size. Each case posts a bad answer for one call, expects its
 * error callback, a log line that does not quote the answer, and then a normal result from a
 * second call on the same client. Callbacks arrive while the world is stepped, so a case has to
 * wait through WaitFor before it looks at what they wrote.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/Debug.h"
#include "services/playfab/PlayFabClient.h"
#include "support/LoopbackServer.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"

namespace {

using services::PlayFabClient;
using services::PlayFabError;
using services::PlayFabErrorCode;

// The client against a loopback server that answers whatever a case gives it.
class PlayFabClientTest : public WorldTest {
protected:
    PlayFabClientTest() { client->SetServerUrl(server.Url("")); }
    // Calls still under way end here, before the client and the server they talk to are destroyed.
    ~PlayFabClientTest() override { client->WaitForIdle(); }

    // Waits (in real time: the answer comes over the network) until the call has ended.
    template <class T>
    bool WaitFor(const std::optional<T>& answer) {
        return testsupport::StepUntil(world, [&] { return answer.has_value(); }, 60.0);
    }

    testsupport::LoopbackServer server;
    std::shared_ptr<PlayFabClient> client = std::make_shared<PlayFabClient>();
};

// Balanced brackets, so the text is valid JSON and depth is the one reason to refuse it: Nested(2)
// gives "[[]]".
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

struct RefusedAnswerCase {
    const char* name;
    std::string body;
    int status;
    const char* message;
};

// GoogleTest prints a failing case through this, by name instead of as raw bytes.
void PrintTo(const RefusedAnswerCase& test, std::ostream* out) {
    *out << test.name;
}

class RefusedAnswerTest : public PlayFabClientTest, public ::testing::WithParamInterface<RefusedAnswerCase> {};

TEST_P(RefusedAnswerTest, FailsTheCallWithAnErrorInTheLogAndTheClientGoesOn) {
    const RefusedAnswerCase& test = GetParam();
    server.ServePost("/Client/GetUserData", test.body, test.status);
    server.ServePost("/Client/GetUserInventory", R"({"code":200,"data":{"Inventory":[{"ItemId":"gift"}]}})");
    engine::LogCapture log;

    std::optional<PlayFabError> failed;
    // Set by both callbacks, so an answer that is wrongly accepted ends the wait at once and fails
    // at the next check.
    std::optional<bool> ended;
    client->GetUserData({}, [&](const services::GetUserDataResult&) { ended = true; },
                        [&](const PlayFabError& error) {
                            failed = error;
                            ended = true;
                        });
    ASSERT_TRUE(WaitFor(ended));
    ASSERT_TRUE(failed.has_value()) << "the answer was read";
    EXPECT_EQ(failed->Code(), PlayFabErrorCode::JsonParseError);
    // The HTTP status is kept beside the parse error, 500 for the error page as well.
    EXPECT_EQ(failed->HttpCode, test.status);
    EXPECT_EQ(failed->ErrorMessage, test.message);
    EXPECT_TRUE(log.ContainsError(std::string("playfab: GetUserData: ") + test.message));
    // Runs of "[" and "x" fill the refused bodies, so either one in a line means that the answer
    // was copied into the log.
    for (const std::string& line : log.All()) {
        EXPECT_EQ(line.find("[[[["), std::string::npos) << "the log quotes the answer";
        EXPECT_EQ(line.find("xxxx"), std::string::npos) << "the log quotes the answer";
    }

    // The next call is read as usual.
    std::optional<services::GetUserInventoryResult> inventory;
    client->GetUserInventory({}, [&](const services::GetUserInventoryResult& result) { inventory = result; },
                             [](const PlayFabError& error) { ADD_FAILURE() << error.GenerateErrorReport(); });
    ASSERT_TRUE(WaitFor(inventory));
    ASSERT_EQ(inventory->Inventory.size(), 1u);
    EXPECT_EQ(inventory->Inventory[0].ItemId, "gift");
}

// JustTooDeep is one level over the limit: the outer object and "data" are two levels and the 255
// lists bring it to 257. Oversized fills its padding alone with MAX_ANSWER_BYTES characters, so
// the JSON around it takes it over.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedAnswerTest,
    ::testing::Values(
        RefusedAnswerCase{"DeepData", R"({"code":200,"data":{"Data":)" + Nested(200000) + "}}", 200,
                          "The backend's answer nests deeper than 256 levels"},
        RefusedAnswerCase{"DeepErrorPage", R"({"code":500,"error":)" + Nested(200000) + "}", 500,
                          "The backend's answer nests deeper than 256 levels"},
        RefusedAnswerCase{"JustTooDeep", R"({"code":200,"data":{"Data":)" + Nested(255) + "}}", 200,
                          "The backend's answer nests deeper than 256 levels"},
        RefusedAnswerCase{"Oversized",
                          R"({"code":200,"data":{"Data":{},"Padding":")" +
                              std::string(PlayFabClient::MAX_ANSWER_BYTES, 'x') + R"("}})",
                          200, "The backend's answer is larger than 8388608 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
