/*
 * Reads a stream to its end into memory, either directly or on a detached thread whose outcome is
 * posted back, so the task is only changed on the main loop.
 */
#include "core/StreamUtils.h"

#include <stdexcept>
#include <string>
#include <thread>

#include "engine/World.h"

std::vector<std::uint8_t> StreamUtils::ReadAllBytes(std::istream& inputStream, std::size_t maxBytes) {
    std::vector<std::uint8_t> output;
    char buffer[4096];
    while (true) {
        inputStream.read(buffer, sizeof buffer);
        std::streamsize read = inputStream.gcount();
        if (inputStream.bad()) throw std::runtime_error("Stream read failed");
        // A short last block sets the stream's fail state but still has a count, so its bytes are
        // kept and the next read, counting zero, ends the loop.
        if (read <= 0) break;
        // Comparing with the remaining room avoids overflow: with a limit of 5000 and 4096 bytes
        // held, a block of 905 throws and 904 fits.
        if (static_cast<std::size_t>(read) > maxBytes - output.size())
            throw std::length_error("Stream is longer than " + std::to_string(maxBytes) + " bytes");
        output.insert(output.end(), buffer, buffer + read);
    }
    return output;
}

std::shared_ptr<AsyncTask<std::vector<std::uint8_t>>> StreamUtils::GetBytesFromStream(
    std::shared_ptr<std::istream> inputStream) {
    auto task = std::make_shared<AsyncTask<std::vector<std::uint8_t>>>();
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    std::thread([task, inputStream, poster] {
        std::vector<std::uint8_t> bytes;
        std::string error;
        try {
            if (!inputStream) throw std::invalid_argument("No stream to read");
            bytes = ReadAllBytes(*inputStream);
        } catch (const std::exception& e) {
            error = e.what();
        }
        engine::PostToMain(poster, [task, bytes = std::move(bytes), error]() mutable {
            if (!error.empty()) {
                task->Fail(1, error);
                return;
            }
            // The result is stored before completion is signalled, so whoever reacts to it can
            // read the bytes.
            task->SetResult(std::move(bytes));
            task->Complete();
        });
    }).detach();
    return task;
}
