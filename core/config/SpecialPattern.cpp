/*
 * Keeps a card pattern in two forms, a bit mask and a list of cells, and derives either from the
 * other when it is first asked for. Mask() folds the cells into bits, GetValue() expands the bits
 * into cells, and both store the result in mutable members. A mask of 0 means "not known yet", and
 * unset points mean the same for the cells. JSON carries only the mask, so cells are rebuilt after
 * loading.
 */
#include "core/config/SpecialPattern.h"

#include <exception>
#include <stdexcept>

#include "core/BitUtility.h"
#include "core/Logger.h"
#include "core/Reporting.h"

const std::array<SpecialPattern::Cell, 25>& SpecialPattern::indexes() {
    // Built on the first call, so the table is ready even for code that runs during static
    // initialization.
    static const std::array<Cell, 25> table = [] {
        std::array<Cell, 25> cells{};
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = {static_cast<std::uint8_t>(i % 5), static_cast<std::uint8_t>(i / 5)};
        return cells;
    }();
    return table;
}

const std::array<std::int32_t, 26>& SpecialPattern::masks() {
    static const std::array<std::int32_t, 26> table = [] {
        std::array<std::int32_t, 26> values{};
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::int32_t{1} << i;
        return values;
    }();
    return table;
}

std::int32_t SpecialPattern::Mask() const {
    if (mask != 0) return mask;
    if (!points || points->empty()) return mask;
    for (const Cell& point : *points) {
        for (std::size_t i = 0; i < 25; ++i) {
            // Cell (2, 1) matches entry 7 and adds 128. Repeated cells change nothing, and a cell
            // off the card matches no entry and adds no bit.
            if (indexes()[i] == point) mask |= masks()[i];
        }
    }
    return mask;
}

void SpecialPattern::SetMask(std::int32_t value) {
    // Setting the same mask again keeps the cells already made.
    if (value == mask) return;
    points.reset();
    mask = value;
}

const std::vector<SpecialPattern::Cell>& SpecialPattern::GetValue() const {
    // A failed conversion is stored too, as an empty list, so it is reported once and not on every
    // read.
    if (!points) points = CreateValueFromMask();
    return *points;
}

std::vector<SpecialPattern::Cell> SpecialPattern::CreateValueFromMask() const {
    const std::int32_t m = Mask();
    if (m == 0) return {};
    try {
        // A bit above 24 (or the sign bit) names no cell of the card.
        constexpr std::uint32_t cellBits = (1u << 25) - 1;
        if ((static_cast<std::uint32_t>(m) & ~cellBits) != 0)
            throw std::out_of_range("Index was outside the bounds of the array.");
        std::vector<Cell> cells;
        cells.reserve(static_cast<std::size_t>(BitUtility::GetBitCount_32(m)));
        for (std::size_t i = 0; i < 25; ++i) {
            // Mask 65 has bits 0 and 6 and gives (0, 0) and (1, 1).
            if ((m & masks()[i]) != 0) cells.push_back(indexes()[i]);
        }
        return cells;
    } catch (const std::exception&) {
        Logger::LogError("Failed to create array from mask " + std::to_string(m), LoggerGroups::UNGROUPED);
        Reporting::SendError("error_special_pattern_value_from_mask", std::current_exception());
        return {};
    }
}

void to_json(Json& json, const SpecialPattern& pattern) {
    json = Json::object();
    JsonIO::WriteMember(json, "Name", pattern.Name);
    JsonIO::WriteMember(json, "Reward", pattern.Reward);
    // Asking through Mask() lets a pattern defined only by its cells be saved too.
    JsonIO::WriteMember(json, "Mask", pattern.Mask());
}

void from_json(const Json& json, SpecialPattern& pattern) {
    if (!JsonIO::BeginRecord(json, "SpecialPattern")) return;
    JsonIO::ReadMember(json, "Name", pattern.Name);
    JsonIO::ReadMember(json, "Reward", pattern.Reward);
    // The current mask is the starting value for the read, and deriving it first lets SetMask
    // recognize an unchanged pattern and keep its cells.
    std::int32_t mask = pattern.Mask();
    JsonIO::ReadMember(json, "Mask", mask);
    // The card has 25 cells: a bit beyond them (the sign bit too) names no cell.
    if ((static_cast<std::uint32_t>(mask) >> 25) != 0)
        throw JsonException("The special pattern's mask " + std::to_string(mask) + " has a bit outside the card.",
                            "Mask");
    pattern.SetMask(mask);
    JsonIO::CheckMembers(json, "SpecialPattern", {"Name", "Reward", "Mask"});
}
