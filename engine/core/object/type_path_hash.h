#pragma once
// The two 32-bit name hashes of the engine.
//
// Type path hash: addresses every type info, host function, object, resource and database.
// For each byte c of the name, taken as a signed 8-bit value, m = m * 31 and then
// h = h + c * m, starting from h = 0, m = 1, all modulo 2^32. A type path joins folder
// names from the root "TypeInfo" down with "::":
//
//   uint32_t h = quon::TypePathHash("TypeInfo::Object");          // 0x6EDDB107
//
// A path can also be hashed piece by piece through a running state, which gives the same
// value as hashing the joined text at once:
//
//   quon::STypePathHashState state;                               // {0, 0, 1}
//   quon::AppendTypePathHash(state, "TypeInfo");
//   quon::AppendTypePathHash(state, "::");
//   quon::AppendTypePathHash(state, "Object");                    // state.hash == 0x6EDDB107
//
// Option name hash: material feature and shader option names, h = h * 27 + c over the
// bytes of the name (signed, as above), 32-bit.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quon {

/// The running state of a type path hash: the hash, the bytes hashed so far and the
/// multiplier, in this order.
struct STypePathHashState {
    std::uint32_t hash = 0;        ///< h
    std::uint32_t length = 0;      ///< bytes hashed so far
    std::uint32_t multiplier = 1;  ///< m
};
static_assert(sizeof(STypePathHashState) == 12, "three u32 fields");

/// Continues `state` over the bytes of `text` and adds their count to its length.
void AppendTypePathHash(STypePathHashState& state, std::string_view text);

/// The type path hash of `text` (0 for the empty text).
std::uint32_t TypePathHash(std::string_view text);

/// The type path hash of a NUL-terminated name; 0 for null.
std::uint32_t TypePathHash(const char* text);

/// The option name hash of `text` (0 for the empty text).
std::uint32_t OptionNameHash(std::string_view text);

/// Hash of the root type path "TypeInfo": the only type that may have no parent.
inline constexpr std::uint32_t kRootTypeHash = 0xEAA73D68u;
/// Hash of "TypeInfo::Object", the ancestor of every object type.
inline constexpr std::uint32_t kObjectTypeHash = 0x6EDDB107u;

} // namespace quon
