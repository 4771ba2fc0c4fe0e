/*
 * Keeps a count per room and raises the change event after each write; a lookup uses find, so
 * asking about an unknown room adds no entry.
 */
#include "player/SpecialPatterns.h"

#include "engine/runtime/Convert.h"

void SpecialPatterns::AddSpecialPattern(const std::string& game, std::int32_t count) {
    auto& value = Values[game];
    value = engine::UncheckedAdd(value, count);
    OnChanged();
}

std::int32_t SpecialPatterns::GetSpecialPatterns(const std::string& game) const {
    auto it = Values.find(game);
    return it == Values.end() ? 0 : it->second;
}

void SpecialPatterns::SetValues(const SpecialPatterns& source) {
    Values = source.Values;
    OnChanged();
}
