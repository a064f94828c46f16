// Growable int32 arrays in the node allocator (see behavior_tree_int_array.h).

#include "engine/ai/bt/tree/behavior_tree_int_array.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"

namespace jxgl {

bool CBehaviorTreeIntArray::Reserve(int32_t capacity) {
    if (capacity <= m_capacity) return true;
    void* data = BehaviorTreeAllocator().Reallocate(m_data, sizeof(int32_t) * uint64_t(capacity), kBehaviorTreeAllocTag);
    if (data == nullptr) return false;
    m_data = static_cast<int32_t*>(data);
    m_capacity = capacity;
    return true;
}

bool CBehaviorTreeIntArray::Resize(int32_t count, int32_t fill) {
    if (count < 0 || !Reserve(count)) return false;
    for (int32_t i = m_count; i < count; ++i) m_data[i] = fill;
    m_count = count;
    return true;
}

bool CBehaviorTreeIntArray::Append(int32_t value) {
    if (m_count == m_capacity && !Reserve(m_capacity < 8 ? 8 : (m_capacity < INT32_MAX / 2 ? m_capacity * 2 : INT32_MAX))) {
        return false;
    }
    if (m_count == m_capacity) return false;
    m_data[m_count++] = value;
    return true;
}

void CBehaviorTreeIntArray::Release() {
    BehaviorTreeAllocator().Free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
}

} // namespace jxgl
