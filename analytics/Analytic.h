#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"

// The static analytics facade: every report fans out to each enabled service in turn; a failing
// service is skipped and never stops the others.
class Analytic {
public:
    static void SendEvent(const std::string& name);
    static void SendEvent(const std::string& eventName, const AnalyticParameters& parameters);
    static void SendError(const std::string& eventName, std::exception_ptr exception);

    // The services reports go to; none until they are created.
    static void SetServices(std::vector<std::shared_ptr<IBingoAnalytic>> services);
    static const std::vector<std::shared_ptr<IBingoAnalytic>>& Services();
    static void ClearServices();

private:
    static void Send(const std::string& eventName, const AnalyticParameters* parameters);
};

// The text of a failure for logs and reports ("" for none).
std::string ExceptionText(std::exception_ptr exception);
