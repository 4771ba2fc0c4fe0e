/*
 * Tests the basic sending paths of the Analytic facade, SendEvent and SendError, with a small
 * hand-written service. Each FakeService either records a short string per call or throws, and the
 * tests compare those strings and the captured log. The services live in static state, so the
 * fixture clears them after each test. The two paths differ in how a failure is logged: SendEvent
 * reports it as an error, SendError does not.
 */
#include <gtest/gtest.h>

#include "analytics/Analytic.h"
#include "engine/Debug.h"

using engine::LogCapture;

namespace {
// Stands in for a real adapter. When built with fails set, it throws before recording, so its
// received list stays empty.
class FakeService : public IBingoAnalytic {
public:
    explicit FakeService(std::string name, bool fails = false) : name_(std::move(name)), fails_(fails) {}
    std::vector<std::string> received;
    std::string Name() const override { return name_; }
    void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) override {
        if (fails_) throw std::runtime_error(name_ + " is down");
        // Keeps only the number of parameters: two give "level_up+2", while a null pointer adds no
        // suffix at all.
        received.push_back(eventName + (parameters ? "+" + std::to_string(parameters->size()) : ""));
    }
    void SendError(const std::string& eventName, std::exception_ptr exception) override {
        if (fails_) throw std::runtime_error(name_ + " is down");
        // A null exception gives an empty text, which leaves a trailing space after the event
        // name.
        received.push_back("error " + eventName + " " + ExceptionText(exception));
    }

private:
    std::string name_;
    bool fails_;
};

class AnalyticTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so services from one test can't receive the events of the
    // next.
    void TearDown() override { Analytic::ClearServices(); }
};
}  // namespace

// Relies on no SetServices call: both paths must accept an empty list, and SendError a null
// exception, without logging.
TEST_F(AnalyticTest, NothingHappensBeforeTheServicesExist) {
    LogCapture log;
    Analytic::SendEvent("early");
    Analytic::SendError("early", nullptr);
    EXPECT_TRUE(log.All().empty());
}

TEST_F(AnalyticTest, EveryServiceGetsTheEventAndAFailingOneIsSkipped) {
    auto first = std::make_shared<FakeService>("first");
    auto broken = std::make_shared<FakeService>("broken", true);
    auto last = std::make_shared<FakeService>("last");
    Analytic::SetServices({first, broken, last});
    LogCapture log;
    Analytic::SendEvent("round_start");
    Analytic::SendEvent("level_up", {{"level", std::int64_t{5}}, {"track", std::string("classic")}});
    EXPECT_EQ(first->received, (std::vector<std::string>{"round_start", "level_up+2"}));
    EXPECT_EQ(last->received, first->received);
    // One line per failed event, each with the event name followed by the exception's text.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"[ANALYTIC] Failed to send event round_start broken is down",
                                        "[ANALYTIC] Failed to send event level_up broken is down"}));
}

TEST_F(AnalyticTest, ErrorReportsSkipFailingServicesWithoutTheErrorLog) {
    auto broken = std::make_shared<FakeService>("broken", true);
    auto last = std::make_shared<FakeService>("last");
    Analytic::SetServices({broken, last});
    LogCapture log;
    Analytic::SendError("error_dispatcher", std::make_exception_ptr(std::runtime_error("why")));
    Analytic::SendError("no_exception", nullptr);
    EXPECT_EQ(last->received,
              (std::vector<std::string>{"error error_dispatcher why", "error no_exception "}));
    // The failures are still logged, one entry for each of the two reports, but below the error
    // level and without the "[ANALYTIC]" prefix.
    EXPECT_TRUE(log.Errors().empty());
    // Stops the test on a wrong size, so that reading entry 0 next can't go out of range.
    ASSERT_EQ(log.All().size(), 2u);
    EXPECT_EQ(log.All()[0], "Failed to send event error_dispatcher broken is down");
}
