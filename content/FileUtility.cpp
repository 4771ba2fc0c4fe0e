/*
 * Thin file helpers over the engine's file system: lookups and deletes return at once, while a
 * write returns an operation that ends later, with text writes passing through the byte version.
 */
#include "content/FileUtility.h"

#include <stdexcept>

#include "engine/World.h"
#include "engine/storage/FileSystem.h"

bool FileUtility::Exists(const Path& path) {
    return engine::FileSystem::FileExists(path);
}

bool FileUtility::Delete(const Path& path) {
    return engine::FileSystem::Delete(path);
}

std::shared_ptr<engine::AsyncOperation> FileUtility::WriteAllBytesAsync(const Path& path, Bytes bytes) {
    if (path.empty()) throw std::invalid_argument("Value cannot be null. (Parameter 'path')");
    auto operation = std::make_shared<engine::AsyncOperation>();
    // Taken before the write starts and copied into the last callback, which hands the finishing
    // work to the main loop through it, so Complete or Fail runs there and not on the writer.
    engine::MainThreadPoster poster = engine::World::Current().Poster();
    // The write holds the operation until it has ended, so nobody needs to keep it to learn the end.
    engine::FileSystem::WriteAllBytesAsync(
        path, std::move(bytes),
        [live = operation, path](bool written) {
            if (written)
                live->Complete();
            else
                live->Fail(1, "Could not write the file " + path.string());
        },
        [poster](std::function<void()> work) { engine::PostToMain(poster, std::move(work)); });
    return operation;
}

std::shared_ptr<engine::AsyncOperation> FileUtility::WriteAllTextAsync(const Path& path, std::string_view contents) {
    return WriteAllBytesAsync(path, Bytes(contents.begin(), contents.end()));
}
