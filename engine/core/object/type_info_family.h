#pragma once
// Operations the object type infos of the whole engine share: making and copying a property
// descriptor, and declaring which set-up steps a new object still needs.
//
//   quon::PropertyDescriptor d;
//   const char* name = "Fov";
//   const char* annotation = kFovAnnotation;
//   quon::MakePropertyDescriptor(&d, quon::TypePathHash(name), &name, quon::E_PropertyFloat, 1, &annotation);
//
//   // after creating an object that needs one more set-up step:
//   quon::SetPendingSetupSteps(record->state, 0, 1);   // step 0 pending, the rest done
//   // after creating an object that is ready at once:
//   quon::SetPendingSetupSteps(record->state, 1, 1);   // every step done

#include "engine/core/object/type_info.h"

#include <atomic>
#include <cstdint>

namespace quon {

/// Fills `out` with the type code (element type << 24 | count), the name hash, `*name` and
/// `*annotation`; answers `out`.
PropertyDescriptor* MakePropertyDescriptor(PropertyDescriptor* out, std::uint32_t nameHash, const char* const* name,
                                           std::uint32_t elementType, std::uint32_t count,
                                           const char* const* annotation);

/// Copies the four fields of `source` into `destination`; answers `destination`.
PropertyDescriptor* CopyPropertyDescriptor(PropertyDescriptor* destination, const PropertyDescriptor* source);

/// The set-up step bits (20..27) of an object record's state word.
inline constexpr std::uint32_t kSetupStepShift = 20;
inline constexpr std::uint32_t kSetupStepBits = 0x0FF00000u;

/// Marks steps first .. end-1 pending and every other step done, atomically, leaving the
/// bits outside 20..27 as they are; first == end marks all eight done. `first` and `end`
/// above 8 count as 8. Answers the word's prior value.
std::uint32_t SetPendingSetupSteps(std::atomic<std::uint32_t>& state, std::uint32_t first, std::uint32_t end);

} // namespace quon
