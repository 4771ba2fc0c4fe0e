#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"

struct zip;
typedef struct zip zip_t;

namespace engine {

// A zip archive that cannot be read: not an archive, damaged, empty where an entry is needed, an
// entry that fails its checksum or is larger than allowed.
class ZipException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A zip archive held in memory, read with libzip. Entries are read whole; their checksums are
// verified on the way. Reading is not tied to a thread, but one archive is used by one thread at a
// time.
class ZipArchive {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Entries are refused above this size, so a small download cannot unpack into gigabytes.
    static constexpr std::uint64_t DefaultMaxEntryBytes = 64u * 1024u * 1024u;

    // Throws ZipException when the bytes are not a readable archive.
    static ZipArchive FromBytes(Bytes bytes);

    ZipArchive(ZipArchive&& other) noexcept;
    ZipArchive& operator=(ZipArchive&& other) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    std::size_t EntryCount() const;
    std::string EntryName(std::size_t index) const;
    std::optional<std::size_t> FindEntry(std::string_view name) const;
    // The unpacked size the archive declares for the entry (reading still checks what really comes).
    std::uint64_t EntrySize(std::size_t index) const;

    // Throws ZipException for a missing entry, a damaged one or one above maxBytes.
    Bytes ReadEntry(std::size_t index, std::uint64_t maxBytes = DefaultMaxEntryBytes) const;
    Bytes ReadEntry(std::string_view name, std::uint64_t maxBytes = DefaultMaxEntryBytes) const;
    // The first entry; an archive without entries throws ZipException.
    Bytes ReadFirstEntry(std::uint64_t maxBytes = DefaultMaxEntryBytes) const;

private:
    ZipArchive(std::unique_ptr<Bytes> bytes, zip_t* archive);
    void Close();

    std::unique_ptr<Bytes> bytes_;  // libzip reads from this buffer; it must not move
    zip_t* archive_ = nullptr;
};

// Reading an entry off the main thread: the archive is opened and the entry read on a worker
// thread, and the operation completes on the main loop of the current world with the bytes, or
// fails with the ZipException's text.
class ZipReadOperation : public AsyncOperation {
public:
    // entryName: nullopt reads the first entry.
    static std::shared_ptr<ZipReadOperation> Start(ZipArchive::Bytes archiveBytes,
                                                   std::optional<std::string> entryName = std::nullopt);
    const ZipArchive::Bytes& Result() const { return result_; }

private:
    ZipArchive::Bytes result_;
};

}  // namespace engine
