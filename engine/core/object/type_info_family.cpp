// Shared operations of the object type-info families.

#include "engine/core/object/type_info_family.h"

#include <algorithm>

namespace quon {

PropertyDescriptor* MakePropertyDescriptor(PropertyDescriptor* out, std::uint32_t nameHash, const char* const* name,
                                           std::uint32_t elementType, std::uint32_t count,
                                           const char* const* annotation) {
    out->typeCode = elementType << 24 | count;
    out->nameHash = nameHash;
    out->name = name != nullptr ? *name : nullptr;
    out->annotation = reinterpret_cast<std::uintptr_t>(annotation != nullptr ? *annotation : nullptr);
    return out;
}

PropertyDescriptor* CopyPropertyDescriptor(PropertyDescriptor* destination, const PropertyDescriptor* source) {
    destination->typeCode = source->typeCode;
    destination->nameHash = source->nameHash;
    destination->name = source->name;
    destination->annotation = source->annotation;
    return destination;
}

std::uint32_t SetPendingSetupSteps(std::atomic<std::uint32_t>& state, std::uint32_t first, std::uint32_t end) {
    first = std::min<std::uint32_t>(first, 8);
    end = std::min<std::uint32_t>(end, 8);
    if (first == end) return state.fetch_or(kSetupStepBits, std::memory_order_acq_rel);
    // Done: steps end..7 and 0..first-1. A first above end leaves only those outside the gap.
    const std::uint32_t high = (0xFFu << end) & 0xFFu;
    const std::uint32_t low = (1u << first) - 1u;
    const std::uint32_t done = (high | low) << kSetupStepShift;
    std::uint32_t prior = state.load(std::memory_order_relaxed);
    // acq_rel: the creating thread's writes to the instance happen before a reader that sees
    // the step bits done.
    while (!state.compare_exchange_weak(prior, (prior & ~kSetupStepBits) | done, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
    }
    return prior;
}

} // namespace quon
