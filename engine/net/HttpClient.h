#pragma once

#include <string>
#include <vector>

namespace engine {

// The answer to one synchronous HTTP call.
struct HttpResponse {
    // False when no answer came (refused, dropped, timed out); error then tells why.
    bool answered = false;
    bool timedOut = false;
    long status = 0;
    std::string body;
    std::string error;
};

// One HTTP POST over libcurl, done on the calling thread (a worker: never the main thread). Each
// calling thread keeps its own connection open between calls to the same server. Only http and https
// are fetched, redirects are not followed, bodies above 16 MB are refused.
HttpResponse HttpPost(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                      double timeoutSeconds);

}  // namespace engine
