/*
 * Runs one GET or file read on a detached worker thread and brings its outcome back to the main
 * thread. Send copies what the worker needs; curl's callbacks then fill the worker's own body
 * buffer and the atomics in the shared Transfer. The finished Outcome is posted to the main
 * thread, where Finish stores it and completes the operation. The worker holds the request weakly,
 * so dropping the request runs its destructor, which raises the cancel flag. Abort finishes the
 * request itself, and the worker's later outcome is ignored.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/storage/FileSystem.h"

namespace engine {

// What the worker found out, moved to the main thread as one value so that the worker never writes
// the request's own fields.
struct WebRequest::Outcome {
    Result result = Result::InProgress;
    long code = 0;
    std::vector<std::uint8_t> body;
    std::string error;
};

namespace {

void EnsureCurl() {
    // curl_global_init is not thread-safe; the first request comes from the main thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on the worker's stack during the transfer. Its raw pointers lead to the worker's locals
// and to the Transfer, which the thread's own shared_ptr keeps alive.
struct TransferContext {
    WebRequest::Transfer* transfer;
    std::vector<std::uint8_t>* body;
    std::string* statusLine;
    std::size_t maxBody;
    bool tooLarge = false;
    float lastPosted = 0;
    MainThreadPoster poster;
    std::weak_ptr<WebRequest> request;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* context = static_cast<TransferContext*>(user);
    std::size_t n = size * count;
    // A piece that would pass the limit is refused whole: with a limit of 100 and 90 bytes held,
    // 20 more leave the body at 90.
    if (context->body->size() + n > context->maxBody) {
        context->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    context->body->insert(context->body->end(), data, data + n);
    context->transfer->bytes.store(context->body->size());
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* context = static_cast<TransferContext*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    // curl hands over one header line at a time, without a terminating NUL, so the length must
    // come from the view. The status line is kept without its line end, since it may become the
    // error text.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        *context->statusLine = std::string(line);  // the last one wins after redirects
    }
    return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* context = static_cast<TransferContext*>(user);
    // A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK. Cancelling therefore
    // takes effect at curl's next progress call, not at once.
    if (context->transfer->cancel.load()) return 1;
    // The total is 0 while the length is unknown; progress then stays where it was.
    if (total > 0) {
        float progress =
            std::clamp(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)), 0.f, 1.f);
        context->transfer->progress.store(progress);
        // The operation's own progress is main-thread state: hand it over now and then.
        if (progress - context->lastPosted >= 0.01f) {
            // Moves up by at least a hundredth each time, so one transfer posts about a hundred
            // updates at most, however often curl calls.
            context->lastPosted = progress;
            // By the time this runs on the main thread the request may be gone or already finished
            // by Abort, so both are checked there.
            PostToMain(context->poster, [weak = context->request, progress] {
                if (auto request = weak.lock())
                    if (!request->IsDone()) request->SetProgress(progress);
            });
        }
    }
    return 0;
}

// The file a file:// address names (curl opens it by its name); none for other addresses.
std::optional<std::string> LocalFile(const std::string& url) {
    std::optional<std::string> file;
    CURLU* parts = curl_url();
    if (!parts) return file;
    char* scheme = nullptr;
    char* path = nullptr;
    // Read as a transfer reads it, which lets spaces through.
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::string_view(scheme) == "file" &&
        curl_url_get(parts, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK)
        file = path;
    // Both may still be null after an early failure, which curl_free accepts.
    curl_free(path);
    curl_free(scheme);
    curl_url_cleanup(parts);
    return file;
}

}  // namespace

// The constructor is private, which rules out make_shared. The request must be owned by a
// shared_ptr because Send calls shared_from_this.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url)));
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() {
    // Dropping an unfinished request stops its transfer.
    transfer_->cancel.store(true);
}

// Reads 1 for a failed or aborted request too, whatever the transfer had reached.
float WebRequest::downloadProgress() const {
    return IsDone() ? 1.0f : transfer_->progress.load();
}

std::uint64_t WebRequest::downloadedBytes() const {
    return transfer_->bytes.load();
}

std::shared_ptr<WebRequest> WebRequest::Send() {
    auto self = shared_from_this();
    // A second call leaves the first transfer running and returns the same request, so awaiting it
    // still works.
    if (sent_) {
        Debug::LogError("WebRequest: " + url_ + " was already sent");
        return self;
    }
    sent_ = true;
    EnsureCurl();

    // Taken here, on the sending thread, so the outcome returns to the world that was current at
    // Send.
    MainThreadPoster poster = World::Current().Poster();
    std::weak_ptr<WebRequest> weak = self;
    // Captures copies, so later changes to the request do not reach the worker. A strong reference
    // here would keep a dropped request alive, and its destructor could not cancel the transfer.
    std::thread([url = url_, timeout = timeoutSeconds_, maxBody = maxBodyBytes_, transfer = transfer_, poster,
                 weak] {
        Outcome outcome;
        std::string statusLine;
        TransferContext context{transfer.get(), &outcome.body, &statusLine, maxBody, false, 0, poster, weak};
        char errorBuffer[CURL_ERROR_SIZE] = {};

        // A FIFO or a device would hold the transfer in open() or read() for ever.
        std::optional<std::string> file = LocalFile(url);
        // An absent file is let through, so that curl reports it in its own words.
        const bool refused = file && !FileSystem::IsRegularFileOrAbsent(*file);
        CURL* curl = refused ? nullptr : curl_easy_init();
        // Stands if no handle can be made; it then ends below as a ConnectionError with curl's
        // text for this code.
        CURLcode code = CURLE_FAILED_INIT;
        if (refused) {
            code = CURLE_READ_ERROR;
            std::snprintf(errorBuffer, sizeof errorBuffer, "%s is not a regular file", file->c_str());
        } else if (curl) {
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
            // A redirect may not lead to a file address, so a web URL cannot end up reading a
            // local file.
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
            // curl leaves the progress callback off by default. Without this line neither progress
            // nor cancelling would work.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            if (timeout > 0 && std::isfinite(timeout)) {
                // Capped before the cast so that a huge limit still fits a 32-bit long; a limit
                // under one millisecond becomes 1, because 0 would mean none.
                double ms = std::min(timeout * 1000.0, 2147483647.0);
                curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(ms)));
            }
            code = curl_easy_perform(curl);
            // Must come before the cleanup, which frees the handle. File reads leave the code at 0
            // and so pass the test against 400 below.
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.code);
            curl_easy_cleanup(curl);
        }

        if (code == CURLE_OK) {
            // curl counts a 404 as a completed transfer, so the status is judged here. The body
            // stays in the outcome.
            if (outcome.code >= 400) {
                outcome.result = Result::ProtocolError;
                outcome.error = statusLine.empty() ? "HTTP/1.1 " + std::to_string(outcome.code) : statusLine;
            } else {
                outcome.result = Result::Success;
            }
        } else if (context.tooLarge) {
            // curl itself reports just a write error here, so the flag is tested before the code.
            outcome.result = Result::DataProcessingError;
            outcome.error = "Response body exceeds " + std::to_string(maxBody) + " bytes";
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            outcome.result = Result::ConnectionError;
            outcome.error = "Request aborted";
        } else {
            outcome.result = Result::ConnectionError;
            outcome.error =
                errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
            if (code == CURLE_OPERATION_TIMEDOUT) outcome.error = "Request timeout: " + outcome.error;
        }

        // The lambda is mutable so that the body can be moved out of it instead of copied.
        PostToMain(poster, [weak, outcome = std::move(outcome)]() mutable {
            if (auto request = weak.lock()) request->Finish(std::move(outcome));
        });
    }).detach();
    return self;
}

void WebRequest::Abort() {
    if (IsDone()) return;
    // Stops the worker, while Finish below completes the request without waiting for it.
    transfer_->cancel.store(true);
    Outcome outcome;
    outcome.result = Result::ConnectionError;
    outcome.error = "Request aborted";
    Finish(std::move(outcome));
}

void WebRequest::Finish(Outcome outcome) {
    // The first outcome wins: after Abort, the worker's own outcome arrives here and is dropped.
    if (IsDone()) return;
    // The fields are set before Complete or Fail, so that whoever those wake reads the final
    // values.
    result_ = outcome.result;
    responseCode_ = outcome.code;
    data_ = std::move(outcome.body);
    error_ = std::move(outcome.error);
    if (result_ == Result::Success) {
        SetProgress(1.0f);
        Complete();
    } else {
        Fail(static_cast<int>(result_), error_);
    }
}

}  // namespace engine
