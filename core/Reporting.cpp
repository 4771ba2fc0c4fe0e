/*
 * Forwards errors and events through two plain function pointers that one call replaces together,
 * and turns a captured exception into text.
 */
#include "core/Reporting.h"

#include <utility>

namespace {

// Constant-initialised, so a registration made while other files are initialised is never lost.
Reporting::ErrorSink errors = nullptr;
Reporting::EventSink events = nullptr;

}  // namespace

std::string ExceptionText(std::exception_ptr exception) {
    if (!exception) return {};
    try {
        // Rethrowing is how the object behind an exception_ptr is reached; the null check above
        // matters because rethrowing a null one is undefined behaviour.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void Reporting::Register(ErrorSink errorSink, EventSink eventSink) {
    errors = errorSink;
    events = eventSink;
}

void Reporting::SendError(const std::string& eventName, std::exception_ptr exception) {
    if (errors) errors(eventName, std::move(exception));
}

void Reporting::SendEvent(const std::string& eventName, const AnalyticParameters& parameters) {
    if (events) events(eventName, parameters);
}
