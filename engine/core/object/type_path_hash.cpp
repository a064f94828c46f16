// The type path hash and the option name hash. Both read each byte as a signed 8-bit value,
// as the data that stores these hashes was made with.

#include "engine/core/object/type_path_hash.h"

namespace quon {

namespace {

// A byte as the signed value the hashes add; the product wraps modulo 2^32 like the hash.
std::uint32_t SignedByte(char c) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
}

} // namespace

void AppendTypePathHash(STypePathHashState& state, std::string_view text) {
    std::uint32_t h = state.hash;
    std::uint32_t m = state.multiplier;
    for (char c : text) {
        m *= 31u;
        h += SignedByte(c) * m;
    }
    state.hash = h;
    state.multiplier = m;
    state.length += static_cast<std::uint32_t>(text.size());
}

std::uint32_t TypePathHash(std::string_view text) {
    STypePathHashState state;
    AppendTypePathHash(state, text);
    return state.hash;
}

std::uint32_t TypePathHash(const char* text) {
    return text == nullptr ? 0u : TypePathHash(std::string_view(text));
}

std::uint32_t OptionNameHash(std::string_view text) {
    std::uint32_t h = 0;
    for (char c : text) h = h * 27u + SignedByte(c);
    return h;
}

} // namespace quon
