/*
 * Collects name and content pairs and turns them into the bytes of a zip archive without touching
 * the disk. Add returns the builder so that calls can be chained, and Build reads the collected
 * entries without changing them, so it can run more than once.
 */
#pragma once

#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Builds a zip archive in memory with libzip, entries in the order added.
class ZipBuilder {
public:
    ZipBuilder& Add(std::string name, std::string content) {
        entries_.emplace_back(std::move(name), std::move(content));
        return *this;
    }

    // Throws std::runtime_error when a libzip step up to the close fails. A name added twice ends
    // this way, since zip_file_add refuses an existing name unless told to overwrite.
    std::vector<std::uint8_t> Build() const {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!buffer) throw std::runtime_error("zip buffer");
        // zip_close drops the archive's reference to the buffer; this extra one keeps the written
        // bytes readable until zip_source_free below.
        zip_source_keep(buffer);
        zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
        if (!archive) throw std::runtime_error("zip open");
        for (const auto& [name, content] : entries_) {
            // The 0 leaves ownership with entries_; libzip reads the content only in zip_close, so
            // the strings must live until then.
            zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
            if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0)
                throw std::runtime_error("zip add");
        }
        if (zip_close(archive) != 0) throw std::runtime_error("zip close");
        std::vector<std::uint8_t> out;
        if (zip_source_open(buffer) == 0) {
            // The position at the end gives the size; reading then restarts at 0.
            zip_source_seek(buffer, 0, SEEK_END);
            zip_int64_t size = zip_source_tell(buffer);
            zip_source_seek(buffer, 0, SEEK_SET);
            if (size > 0) {
                out.resize(static_cast<std::size_t>(size));
                zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
            }
            zip_source_close(buffer);
        }
        zip_source_free(buffer);
        zip_error_fini(&error);
        return out;
    }

    // A well-formed archive with no entries: only the end-of-directory record.
    static std::vector<std::uint8_t> EmptyArchive() {
        // Sized first and filled in place: growing a 4-byte vector trips a g++ 12 -Warray-bounds false positive.
        std::vector<std::uint8_t> out(22, 0);
        out[0] = 'P';
        out[1] = 'K';
        out[2] = 5;
        out[3] = 6;
        return out;
    }

    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace testsupport
