#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/MainThreadQueue.h"

// An asynchronous operation with a value.
template <class T>
class AsyncTask : public engine::AsyncOperation {
public:
    const T& Result() const { return result_; }
    void SetResult(T value) { result_ = std::move(value); }

private:
    T result_{};
};

class StreamUtils {
public:
    // Reads the whole stream on a worker thread, 4096 bytes at a time; the task completes on the main
    // loop with every byte, or fails with the read error.
    static std::shared_ptr<AsyncTask<std::vector<std::uint8_t>>> GetBytesFromStream(
        std::shared_ptr<std::istream> inputStream);
    // The same work done at once, on the calling thread. Throws the read error, and refuses a
    // stream longer than `maxBytes` (64 MB, as for whole files) before it fills the memory.
    static constexpr std::size_t DefaultMaxBytes = 64u * 1024u * 1024u;
    static std::vector<std::uint8_t> ReadAllBytes(std::istream& inputStream, std::size_t maxBytes = DefaultMaxBytes);
};
