#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/JSONDataSerializer.h"
#include "engine/runtime/Format.h"
#include "engine/storage/TextResources.h"

// A settings text that is not in the resources.
class ConfigurationNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings text that does not read as its record; the reading failure is nested.
class ConfigurationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of a JSON settings record T.
template <class T>
class SerializableConfiguration {
public:
    std::string Serialize() const { return JSONDataSerializer().Serialize(static_cast<const T&>(*this)); }
    static T Deserialize(std::string_view text) { return JSONDataSerializer().Deserialize<T>(text); }
    T Clone() const { return Deserialize(Serialize()); }
};

// Loads small JSON settings records from the "Configuration" resources.
template <class T>
class ConfigurationManager {
public:
    static constexpr const char* recourceFolder = "Configuration";
    static constexpr const char* defaultConfigFileName = "appConfig.txt";

    // The default settings, read from "appConfig.txt" on first use.
    static const T& Configuration() {
        if (!configuration) configuration = LoadConfiguration(defaultConfigFileName);
        return *configuration;
    }

    static T LoadConfiguration(std::string_view fileName) {
        std::string name(fileName);
        if (auto dot = name.rfind('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos)
            name.erase(dot);
        std::string path = std::string(recourceFolder) + "/" + name;
        std::optional<std::string> text = engine::TextResources::Load(path);
        if (!text)
            throw ConfigurationNotFoundException(
                engine::Format("Error reading configuration from resources. File name: {0}.", path));
        try {
            return SerializableConfiguration<T>::Deserialize(*text);
        } catch (const std::exception& e) {
            std::throw_with_nested(ConfigurationException(
                engine::Format("Error deserializing configuration data: {0}.", e.what())));
        }
    }

private:
    static inline std::optional<T> configuration;
};
