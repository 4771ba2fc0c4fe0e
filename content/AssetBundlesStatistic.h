#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"

// The cache record ("info.data") in memory: the cached files with their sizes, and the order in
// which those that are not required may be evicted, least recently used first.
class AssetBundlesStatistic {
public:
    struct FileInformation {
        std::string FileName;
        bool Required = false;
        float SizeInMegabytes = 0;
    };

    // The sum of every file's size, required ones included.
    float StatisticalSize() const { return statisticalSize; }
    const std::map<std::string, FileInformation>& FilesDictionary() const { return filesDictionary; }
    const std::vector<std::string>& OrderToRemove() const { return orderToRemove; }

    bool Contains(const std::string& fileName) const { return filesDictionary.count(fileName) > 0; }
    const FileInformation* Find(const std::string& fileName) const;

    // Reads the record; a missing file leaves it empty. Throws (JsonException, std::runtime_error)
    // when the file cannot be read or is not a record.
    void LoadFromFile(const std::filesystem::path& path);
    // The whole record as compact JSON in one write; false when it could not be written.
    bool Save(const std::filesystem::path& path) const;
    std::string ToJson() const;

    // Creates or replaces the entry; a file that is not required becomes the most recently used.
    void AddFile(const std::string& fileName, float size, bool required);
    // Drops the entry and the name from the removal order.
    void RemoveFile(const std::string& fileName);
    // Moves the name to the end of the removal order; false when it was not there or already last.
    bool MarkFileAsUsed(const std::string& fileName);
    // Whether the entry's flag changed; a file that became required leaves the removal order, one
    // that stopped being required is appended to it.
    bool SetRequired(const std::string& fileName, bool required);
    // Puts the name at the front of the removal order and makes the entry not required.
    void MakeFirstToRemove(const std::string& fileName);
    // The least recently used name of the order, or empty.
    std::string FirstToRemove() const { return orderToRemove.empty() ? std::string() : orderToRemove.front(); }
    void Clear();

private:
    void Sum();

    std::map<std::string, FileInformation> filesDictionary;
    std::vector<std::string> orderToRemove;
    float statisticalSize = 0;
};
