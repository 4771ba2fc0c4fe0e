#pragma once

#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"

// The localisation tool's record of the texts: groups of records, each a key with its text and the
// names of the asset and the sound that go with it. The game reads its texts through Localisation
// and never reads this record at run time.
struct LocalizationData {
    struct Record {
        std::string Key;
        std::string Text;
        std::string Asset;
        std::string Sound;
    };
    struct Group {
        std::string Name;
        std::vector<Record> Records;
    };
    std::vector<Group> Groups;
};
BINGO_JSON_RECORD(LocalizationData::Record, Key, Text, Asset, Sound)
BINGO_JSON_RECORD(LocalizationData::Group, Name, Records)
BINGO_JSON_RECORD(LocalizationData, Groups)
