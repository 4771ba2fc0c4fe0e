/*
 * Sends a blocking HTTP POST through libcurl and turns the outcome into an HttpResponse. The
 * calling thread's handle is wiped and set up anew for each call, and libcurl then feeds the
 * answer piece by piece to a callback that appends it to the response body. A finished transfer
 * yields a status; a failed one yields an error text and an empty body.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace engine {

namespace {

constexpr std::size_t kMaxBody = 16u * 1024u * 1024u;

struct Sink {
    std::string* body;
    bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    // Tested before appending, so the body never passes the limit. Returning fewer bytes than were
    // given makes curl stop with a write error, and the flag lets HttpPost name the real cause.
    if (sink->body->size() + n > kMaxBody) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

// One handle per thread, so its connection cache keeps the server's connection alive.
struct ThreadHandle {
    CURL* curl = nullptr;
    ~ThreadHandle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

}  // namespace

HttpResponse HttpPost(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                      double timeoutSeconds) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    thread_local ThreadHandle handle;
    HttpResponse response;
    if (!handle.curl) handle.curl = curl_easy_init();
    CURL* curl = handle.curl;
    if (!curl) {
        response.error = "HTTP client unavailable";
        return response;
    }
    // Clears the options of the previous call, among them pointers to its locals, but keeps the
    // open connections.
    curl_easy_reset(curl);
    Sink sink{&response.body};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy these bytes, so body must live until the transfer ends. The explicit size
    // lets it contain NUL characters.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (timeoutSeconds > 0 && std::isfinite(timeoutSeconds)) {
        // 0.0004 seconds would truncate to 0 ms, which curl takes as no limit, so the least is 1.
        double ms = std::min(timeoutSeconds * 1000.0, 2147483647.0);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(ms)));
    }
    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(list);
    if (code == CURLE_OK) {
        response.answered = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.error = sink.tooLarge                ? "Response body too large"
                         : errorBuffer[0] != '\0'     ? std::string(errorBuffer)
                                                      : std::string(curl_easy_strerror(code));
        if (response.timedOut) response.error = "Request timeout: " + response.error;
        response.body.clear();
    }
    return response;
}

}  // namespace engine
