/*
 * Unpacks entries of a zip held in memory through libzip. FromBytes opens a read-only archive over
 * a buffer that the object owns. Entries are addressed by index, and the reads by name or of the
 * first entry end in the indexed ReadEntry, which enforces the size limit. ZipReadOperation runs
 * the same path on a detached thread and posts the bytes or the error text back to the main loop.
 */
#include "engine/archive/ZipArchive.h"

#include <zip.h>

#include <thread>
#include <utility>

#include "engine/World.h"

namespace engine {
namespace {

// Returns a copy, because libzip's text belongs to the error object and goes away with it.
std::string ErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? std::string(text) : std::string("unknown error");
}

std::string ArchiveErrorText(zip_t* archive) {
    return ErrorText(zip_get_error(archive));
}

}  // namespace

ZipArchive ZipArchive::FromBytes(Bytes bytes) {
    auto owned = std::make_unique<Bytes>(std::move(bytes));
    if (owned->empty()) throw ZipException("Not a zip archive: no data");

    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip neither to copy nor to free the buffer, so it has to outlive the archive.
    zip_source_t* source = zip_source_buffer_create(owned->data(), owned->size(), 0, &error);
    if (!source) {
        std::string text = ErrorText(&error);
        zip_error_fini(&error);
        throw ZipException("Cannot read the archive: " + text);
    }
    // ZIP_CHECKCONS adds libzip's stricter consistency checks. On success the archive owns the
    // source; on failure it is still ours, hence the zip_source_free below.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        std::string text = ErrorText(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw ZipException("Not a zip archive: " + text);
    }
    zip_error_fini(&error);
    return ZipArchive(std::move(owned), archive);
}

ZipArchive::ZipArchive(std::unique_ptr<Bytes> bytes, zip_t* archive)
    : bytes_(std::move(bytes)), archive_(archive) {}

// The source is left with a null archive_, so its destructor discards nothing and its EntryCount
// is 0.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : bytes_(std::move(other.bytes_)), archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
    if (this != &other) {
        // The old archive reads from the old buffer, so it is closed before bytes_ is replaced.
        Close();
        bytes_ = std::move(other.bytes_);
        archive_ = std::exchange(other.archive_, nullptr);
    }
    return *this;
}

ZipArchive::~ZipArchive() {
    Close();
}

void ZipArchive::Close() {
    // Read-only: nothing to write back, so discard rather than close.
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
}

std::size_t ZipArchive::EntryCount() const {
    // With no archive the count is 0, so the index checks in the other methods refuse every index
    // before libzip sees the null pointer.
    if (!archive_) return 0;
    zip_int64_t n = zip_get_num_entries(archive_, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string ZipArchive::EntryName(std::size_t index) const {
    if (index >= EntryCount()) throw ZipException("No entry " + std::to_string(index) + " in the archive");
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    if (!name)
        throw ZipException("Cannot read the name of entry " + std::to_string(index) + ": " +
                           ArchiveErrorText(archive_));
    return name;
}

std::optional<std::size_t> ZipArchive::FindEntry(std::string_view name) const {
    if (!archive_) return std::nullopt;
    // A string_view need not end in a zero byte, so the name is copied to get a C string. Without
    // flags the match is on the full path and is case-sensitive.
    zip_int64_t index = zip_name_locate(archive_, std::string(name).c_str(), 0);
    if (index < 0) return std::nullopt;
    return static_cast<std::size_t>(index);
}

std::uint64_t ZipArchive::EntrySize(std::size_t index) const {
    if (index >= EntryCount()) throw ZipException("No entry " + std::to_string(index) + " in the archive");
    // zip_stat_index marks the fields it filled in stat.valid; the size means nothing unless its
    // bit is set.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw ZipException("Cannot read entry " + std::to_string(index) + ": " + ArchiveErrorText(archive_));
    return stat.size;
}

// Applies maxBytes twice: to the declared size, before anything is unpacked, and to the running
// total. With a limit of 20000 and no declared size, a first chunk of 16384 is kept and a second
// of 4000 makes 20384 and throws.
ZipArchive::Bytes ZipArchive::ReadEntry(std::size_t index, std::uint64_t maxBytes) const {
    if (index >= EntryCount()) throw ZipException("No entry " + std::to_string(index) + " in the archive");
    auto zipIndex = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, zipIndex, 0, &stat) != 0)
        throw ZipException("Cannot read entry " + std::to_string(index) + ": " + ArchiveErrorText(archive_));
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxBytes)
        throw ZipException("Entry " + std::to_string(index) + " is larger than " + std::to_string(maxBytes) +
                           " bytes");

    zip_file_t* file = zip_fopen_index(archive_, zipIndex, 0);
    if (!file)
        throw ZipException("Cannot open entry " + std::to_string(index) + ": " + ArchiveErrorText(archive_));
    Bytes out;
    // A declared size was checked above, so this never reserves more than maxBytes.
    if (stat.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(stat.size));
    std::uint8_t buffer[16384];
    while (true) {
        zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read < 0) {
            // The text is taken before the close, which frees the file's error along with the
            // file.
            std::string text = ErrorText(zip_file_get_error(file));
            zip_fclose(file);
            throw ZipException("Cannot read entry " + std::to_string(index) + ": " + text);
        }
        if (read == 0) break;
        // The declared size may lie; the limit holds for what is really unpacked.
        if (out.size() + static_cast<std::uint64_t>(read) > maxBytes) {
            zip_fclose(file);
            throw ZipException("Entry " + std::to_string(index) + " is larger than " +
                               std::to_string(maxBytes) + " bytes");
        }
        out.insert(out.end(), buffer, buffer + read);
    }
    // A failed close also rejects the entry, even though all its bytes have been collected by now.
    if (zip_fclose(file) != 0)
        throw ZipException("Cannot read entry " + std::to_string(index) + ": " + ArchiveErrorText(archive_));
    return out;
}

ZipArchive::Bytes ZipArchive::ReadEntry(std::string_view name, std::uint64_t maxBytes) const {
    auto index = FindEntry(name);
    if (!index) throw ZipException("No entry named " + std::string(name) + " in the archive");
    return ReadEntry(*index, maxBytes);
}

ZipArchive::Bytes ZipArchive::ReadFirstEntry(std::uint64_t maxBytes) const {
    if (EntryCount() == 0) throw ZipException("The archive has no entries");
    return ReadEntry(std::size_t{0}, maxBytes);
}

// The thread holds only a weak reference, so the caller has to keep the returned operation; once
// it is dropped, the read still runs but its outcome is thrown away.
std::shared_ptr<ZipReadOperation> ZipReadOperation::Start(ZipArchive::Bytes archiveBytes,
                                                          std::optional<std::string> entryName) {
    auto operation = std::make_shared<ZipReadOperation>();
    // Taken before the thread starts, so the answer goes to the world that was current at the
    // call.
    MainThreadPoster poster = World::Current().Poster();
    std::weak_ptr<ZipReadOperation> weak = operation;
    std::thread([bytes = std::move(archiveBytes), entryName = std::move(entryName), poster, weak]() mutable {
        ZipArchive::Bytes result;
        std::string error;
        try {
            ZipArchive archive = ZipArchive::FromBytes(std::move(bytes));
            result = entryName ? archive.ReadEntry(*entryName) : archive.ReadFirstEntry();
        } catch (const std::exception& e) {
            error = e.what();
        }
        PostToMain(poster, [weak, result = std::move(result), error = std::move(error)]() mutable {
            auto operation = weak.lock();
            if (!operation) return;
            // An empty text stands for success.
            if (!error.empty()) {
                operation->Fail(1, error);
                return;
            }
            // Stored before Complete, so Result() is filled by the time the operation counts as
            // done.
            operation->result_ = std::move(result);
            operation->Complete();
        });
    }).detach();
    return operation;
}

}  // namespace engine
