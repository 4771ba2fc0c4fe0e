#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

#include "core/config/XPMode.h"

// The rows of a configuration table sorted ascending by a key (levels by Level, rooms by Index).
namespace ConfigRowLookup {

// The row covering v: the first row for any v up to its key, a row whose key equals v, else the row
// before the first key greater than v, and the last row past the end. The table is not empty.
template <class Row, class KeyOf>
std::size_t FindIndex(std::span<const Row> rows, std::int64_t v, KeyOf key) {
    if (static_cast<std::int64_t>(key(rows[0])) >= v) return 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto k = static_cast<std::int64_t>(key(rows[i]));
        if (k == v) return i;
        if (k > v) return i - 1;
    }
    return rows.size() - 1;
}

// Classic takes the classic table, VIP the VIP table.
template <class Table>
const Table& Choose(XPMode mode, const Table& classic, const Table& vip) {
    switch (mode) {
        case XPMode::Classic:
            return classic;
        case XPMode::VIP:
            return vip;
    }
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'mode')");
}

}  // namespace ConfigRowLookup
