/*
 * Holds a Facebook profile as plain strings that compare member by member and are listed once for
 * JSON.
 */
#pragma once

#include <string>

#include "core/JSONDataSerializer.h"

// The player's Facebook profile as the profile keeps it.
struct FacebookData {
    std::string Birthday;
    std::string Email;
    std::string FirstName;
    std::string Gender;
    std::string ID;
    std::string LastName;
    std::string Name;
    std::string PictureUrl;

    friend bool operator==(const FacebookData&, const FacebookData&) = default;
};
// A new field has to be added here too.
BINGO_JSON_RECORD(FacebookData, Birthday, Email, FirstName, Gender, ID, LastName, Name, PictureUrl)
