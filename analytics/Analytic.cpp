#include "analytics/Analytic.h"

#include "core/Logger.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"

namespace {
std::vector<std::shared_ptr<IBingoAnalytic>>& ServiceList() {
    static std::vector<std::shared_ptr<IBingoAnalytic>> services;
    return services;
}
}  // namespace

std::string ExceptionText(std::exception_ptr exception) {
    if (!exception) return {};
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void Analytic::SetServices(std::vector<std::shared_ptr<IBingoAnalytic>> services) {
    ServiceList() = std::move(services);
}

const std::vector<std::shared_ptr<IBingoAnalytic>>& Analytic::Services() {
    return ServiceList();
}

void Analytic::ClearServices() {
    ServiceList().clear();
}

void Analytic::SendEvent(const std::string& name) {
    Send(name, nullptr);
}

void Analytic::SendEvent(const std::string& eventName, const AnalyticParameters& parameters) {
    Send(eventName, &parameters);
}

void Analytic::Send(const std::string& eventName, const AnalyticParameters* parameters) {
    // A service added or dropped by another one's report must not disturb this walk.
    auto services = ServiceList();
    for (auto& service : services) {
        if (!service) continue;
        try {
            service->SendEvent(eventName, parameters);
        } catch (...) {
            Logger::LogError(engine::Format("Failed to send event {0} {1}", eventName,
                                            ExceptionText(std::current_exception())),
                             LoggerGroups::ANALYTIC);
        }
    }
}

void Analytic::SendError(const std::string& eventName, std::exception_ptr exception) {
    auto services = ServiceList();
    for (auto& service : services) {
        if (!service) continue;
        try {
            service->SendError(eventName, exception);
        } catch (...) {
            // A plain diagnostic line: the game's error log would feed the error reporter again.
            engine::Debug::Log(engine::Format("Failed to send event {0} {1}", eventName,
                                              ExceptionText(std::current_exception())));
        }
    }
}
