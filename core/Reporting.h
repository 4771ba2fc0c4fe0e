#pragma once

#include <exception>
#include <string>

#include "core/AnalyticParameters.h"

// Where the base sends its errors and events (the dispatcher, the device queries, the configuration,
// the loading screen): the analytics facade registers itself when its code is loaded, so the base
// reports without depending on the services above it. Without a registration a report goes nowhere.
class Reporting {
public:
    using ErrorSink = void (*)(const std::string& eventName, std::exception_ptr exception);
    using EventSink = void (*)(const std::string& eventName, const AnalyticParameters& parameters);

    // Either may be null: those reports are dropped.
    static void Register(ErrorSink errorSink, EventSink eventSink);
    static void SendError(const std::string& eventName, std::exception_ptr exception);
    static void SendEvent(const std::string& eventName, const AnalyticParameters& parameters);
};

// The text of a failure for logs and reports ("" for none).
std::string ExceptionText(std::exception_ptr exception);
