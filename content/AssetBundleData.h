#pragma once

#include <cstdint>
#include <string>

// The registered description of one content bundle.
class AssetBundleData {
public:
    // The full download address; the download manager's registry key.
    std::string Url;
    // The name of the file in the cache folder and of the shipped file; the cache record's key.
    std::string FileName;
    // The checksum the bundle must match when opened; 0 is not checked.
    std::uint32_t Crc = 0;
    // Never evicted from the cache.
    bool Required = false;
    // Downloading it counts against the download-consent allowance.
    bool NeedConsentForDownload = false;

    AssetBundleData() = default;
    AssetBundleData(std::string url, std::string fileName, std::uint32_t crc, bool required, bool needConsent)
        : Url(std::move(url)),
          FileName(std::move(fileName)),
          Crc(crc),
          Required(required),
          NeedConsentForDownload(needConsent) {}
};
