// Draw value slots (see draw_values.h).

#include "engine/render/view/draw_values.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/display/draw_item.h"

#include <cstring>
#include <string_view>

namespace quon {

namespace draw_values {

bool IsShared(const ValueHeader* h) { return h != nullptr && (h->typeWord & kValueFormMask) == kValueFormShared; }

DrawItem* EntryOf(DrawValueRecord* record, std::uint32_t group, std::uint32_t entry) {
    if (record == nullptr || record->groups == nullptr || group >= record->groupCount) return nullptr;
    SDrawGroup& g = record->groups[group];
    return entry < g.entryCount && g.entries != nullptr ? &g.entries[entry] : nullptr;
}

FrameArena* ArenaOf(DrawValueRecord* record) {
    return record != nullptr && record->context != nullptr ? record->context->arena : nullptr;
}

// Clones `*slot` with a changed count (the shared core of the two array operations).
bool CloneSlot(DrawValueRecord* record, ValueHeader** slot, std::uint32_t elementType, std::uint32_t* count,
               std::int32_t delta, void** newData, const void** oldData) {
    const ValueHeader* header = *slot;
    std::int64_t n = 0;
    const void* old = nullptr;
    if (header != nullptr) {
        if ((header->typeWord & kValueFormMask) != kValueFormShared) {
            *count = 0;
            *newData = nullptr;
            *oldData = nullptr;
            return false;
        }
        old = header->data;
        n = header->Count();
        if (*count != 0 && *count < n) n = *count;
    }
    const std::int64_t handedBack = delta < 0 ? n + delta : n;
    const std::int64_t newCount = n + delta;
    void* data = nullptr;
    ValueHeader* copy = newCount > 0 && newCount <= kRenderValueMaxCount
                            ? AllocateFrameValue(ArenaOf(record), elementType, static_cast<std::uint32_t>(newCount), &data)
                            : nullptr;
    if (copy == nullptr) {
        *count = 0;
        *newData = nullptr;
        *oldData = nullptr;
        return false;
    }
    *slot = copy;
    *count = handedBack > 0 ? static_cast<std::uint32_t>(handedBack) : 0;
    *newData = data;
    *oldData = old;
    return true;
}

} // namespace draw_values

using namespace draw_values;

ValueHeader*& DrawSlot(DrawItem* entry, std::uint32_t index) {
    return reinterpret_cast<ValueHeader**>(entry)[index];
}

bool CloneDrawValueArray(DrawValueRecord* record, DrawItem* entry, std::uint32_t slotIndex, std::uint32_t elementType,
                         std::uint32_t* count, std::int32_t delta, void** newData, const void** oldData) {
    if (entry == nullptr || slotIndex >= 14) {
        *count = 0;
        *newData = nullptr;
        *oldData = nullptr;
        return false;
    }
    return CloneSlot(record, &DrawSlot(entry, slotIndex), elementType, count, delta, newData, oldData);
}

bool CloneDrawSubArray(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex, std::uint32_t subArray,
                       std::uint32_t elementType, std::uint32_t* count, std::int32_t delta, void** newData,
                       const void** oldData) {
    DrawItem* entry = EntryOf(record, group, entryIndex);
    ValueHeader* nested = entry != nullptr ? DrawSlot(entry, E_SlotNested) : nullptr;
    if (nested == nullptr || std::uint64_t{subArray} + 2 >= nested->Count()) {
        *count = 0;
        *newData = nullptr;
        *oldData = nullptr;
        return false;
    }
    auto** elements = static_cast<ValueHeader**>(const_cast<void*>(nested->data));
    return CloneSlot(record, &elements[subArray + 2], elementType, count, delta, newData, oldData);
}

bool RedirectVertexStream(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex,
                          std::uint32_t stream, std::uint32_t* stride, std::uint32_t* vertexCount, std::int32_t delta,
                          void** vertexData, bool secondBuffer) {
    *vertexData = nullptr;
    DrawItem* entry = EntryOf(record, group, entryIndex);
    ValueHeader* h = entry != nullptr ? DrawSlot(entry, E_SlotVertexStreams) : nullptr;
    if (h == nullptr || (h->typeWord & kValueFormMask) != kValueFormPrivate || h->Kind() != 15 || stream >= h->Count() ||
        record->context == nullptr) {
        return false;
    }
    auto& binding = static_cast<SVertexStreamBinding*>(const_cast<void*>(h->data))[stream];
    const std::uint32_t which = secondBuffer ? 1 : 0;
    SDrawBuffer* dynamic = record->context->dynamicVertexBuffers[which];
    FrameArena* memory = record->context->dynamicVertices[which];
    if (dynamic == nullptr || memory == nullptr || binding.buffer == dynamic) return false;
    if (*stride == 0) *stride = binding.stride;
    if (*vertexCount == 0 && binding.stride != 0 && binding.buffer != nullptr) {
        *vertexCount = static_cast<std::uint32_t>(binding.buffer->bytes / binding.stride);
    }
    const std::int64_t newCount = std::int64_t{*vertexCount} + delta;
    if (newCount <= 0 || *stride == 0) return false;
    // Dynamic vertex reservations are 128-byte aligned.
    const std::uint64_t bytes = (std::uint64_t(newCount) * *stride + 127u) & ~std::uint64_t{127};
    auto* data = static_cast<std::uint8_t*>(memory->Allocate(bytes));
    if (data == nullptr) return false;
    binding.buffer = dynamic;
    binding.stride = *stride;
    binding.offset = static_cast<std::uint32_t>(data - memory->base);
    binding.count = static_cast<std::uint32_t>(newCount);
    *vertexData = data;
    return true;
}

bool RedirectIndexBuffer(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex, std::uint32_t* kind,
                         std::uint32_t* indexCount, std::int32_t delta, void** indexData, const void** oldBinding,
                         std::uint32_t* firstIndex) {
    *indexData = nullptr;
    *oldBinding = nullptr;
    *firstIndex = 0;
    DrawItem* entry = EntryOf(record, group, entryIndex);
    ValueHeader* h = entry != nullptr ? DrawSlot(entry, E_SlotIndexBuffer) : nullptr;
    if (!IsShared(h) || h->Count() < 1 || record->context == nullptr) return false;
    void* data = nullptr;
    ValueHeader* copy = AllocateFrameValue(record->context->arena, 13, 1, &data);
    if (copy == nullptr) return false;
    const void* old = *static_cast<const void* const*>(h->data);
    std::memcpy(data, h->data, 8);
    DrawSlot(entry, E_SlotIndexBuffer) = copy;
    const auto* buffer = static_cast<const SDrawBuffer*>(old);
    if (*kind == 3) *kind = buffer != nullptr && buffer->format == 57 ? 1 : 2;
    const std::uint32_t size = *kind == 1 ? 2 : 4;
    if (*indexCount == 0 && buffer != nullptr) *indexCount = static_cast<std::uint32_t>(buffer->bytes / size);
    const std::int64_t count = std::int64_t{*indexCount} + delta;
    SDrawBuffer* dynamic = (*kind == 1 || *kind == 2) ? record->context->dynamicIndexBuffers[*kind - 1] : nullptr;
    FrameArena* memory = record->context->dynamicIndices;
    auto* reserved = count > 0 && dynamic != nullptr && memory != nullptr
                         ? static_cast<std::uint8_t*>(memory->Allocate(std::uint64_t(count) * size))
                         : nullptr;
    if (reserved == nullptr) {
        *indexCount = 0;
        return false;  // the private slot keeps the old binding
    }
    *static_cast<SDrawBuffer**>(data) = dynamic;
    *indexData = reserved;
    *oldBinding = old;
    *firstIndex = static_cast<std::uint32_t>((reserved - memory->base) / size);
    return true;
}

std::uint32_t MaterialContentHash(const SMaterialStateRecord& record) {
    const auto* bytes = reinterpret_cast<const char*>(&record);
    return TypePathHash(std::string_view(bytes, strnlen(bytes, 66)));
}

namespace draw_values {

bool OverrideMaterial(DrawValueRecord* record, std::uint32_t group, const std::uint8_t primary[4],
                      const std::uint8_t* secondary, std::uint32_t flags) {
    DrawItem* entry = EntryOf(record, group, 0);
    ValueHeader* h = entry != nullptr ? DrawSlot(entry, E_SlotMaterial) : nullptr;
    if (!IsShared(h) || h->Count() < 1) return false;
    void* data = nullptr;
    ValueHeader* copy = AllocateFrameValue(ArenaOf(record), 18, 1, &data);
    if (copy == nullptr) return false;
    auto* m = static_cast<SMaterialStateRecord*>(data);
    std::memcpy(m, h->data, sizeof(*m));
    for (std::uint32_t i = 0; i < 4; ++i) m->primary[i] = static_cast<float>(primary[i]) / 255.0f;
    m->stateBlock[3] |= flags;
    if (secondary != nullptr) {
        for (std::uint32_t i = 0; i < 3; ++i) m->secondary[i] = static_cast<float>(secondary[i]) / 255.0f;
    }
    m->state1 &= 0x7Fu;
    m->zero = 0;
    m->hash = 0;
    m->zero2 = 0;
    m->hash = MaterialContentHash(*m);
    DrawSlot(entry, E_SlotMaterial) = copy;
    return true;
}

} // namespace draw_values

bool OverrideMaterialColours(DrawValueRecord* record, std::uint32_t group, const std::uint8_t primary[4],
                             const std::uint8_t secondary[3]) {
    return OverrideMaterial(record, group, primary, secondary, 0x1001u);
}

bool OverrideMaterialColour(DrawValueRecord* record, std::uint32_t group, const std::uint8_t primary[4]) {
    return OverrideMaterial(record, group, primary, nullptr, 0x1u);
}

bool TransformDrawMatrices(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex,
                           const jxgl::S_FLOAT_MATRIX44& m) {
    DrawItem* entry = EntryOf(record, group, entryIndex);
    ValueHeader* h = entry != nullptr ? DrawSlot(entry, E_SlotMatrices) : nullptr;
    if (!IsShared(h) || h->Count() < 1) return false;
    void* data = nullptr;
    ValueHeader* copy = AllocateFrameValue(ArenaOf(record), 4, h->Count(), &data);
    if (copy == nullptr) return false;
    const auto* source = static_cast<const jxgl::S_FLOAT_VECTOR4*>(h->data);
    auto* rows = static_cast<jxgl::S_FLOAT_VECTOR4*>(data);
    for (std::uint32_t k = 0; k < h->Count() / 3; ++k) {
        jxgl::S_FLOAT_MATRIX44 a{{source[3 * k], source[3 * k + 1], source[3 * k + 2], {0.0f, 0.0f, 0.0f, 1.0f}}};
        const jxgl::S_FLOAT_MATRIX44 product = jxgl::MultiplyMatrix4x4(a, m);
        for (std::uint32_t r = 0; r < 3; ++r) rows[3 * k + r] = product.r[r];
    }
    DrawSlot(entry, E_SlotMatrices) = copy;
    return true;
}

} // namespace quon
