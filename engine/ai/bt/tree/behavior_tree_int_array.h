#pragma once
// CBehaviorTreeIntArray: a growable array of signed 32-bit values in the node allocator, for
// the weights of nodes and the orders and results of node states.

#include <cstdint>

namespace jxgl {

/// Growable array of int32 from the node allocator. Holds nothing until Resize.
class CBehaviorTreeIntArray {
public:
    CBehaviorTreeIntArray() = default;
    ~CBehaviorTreeIntArray() { Release(); }
    CBehaviorTreeIntArray(const CBehaviorTreeIntArray&) = delete;
    CBehaviorTreeIntArray& operator=(const CBehaviorTreeIntArray&) = delete;

    /// Sets the count to `count`, new entries `fill`; false (array unchanged) when memory
    /// cannot be had.
    bool Resize(int32_t count, int32_t fill);
    /// Appends one value; false when memory cannot be had.
    bool Append(int32_t value);
    /// Count 0; the storage is kept.
    void Clear() { m_count = 0; }
    /// Count 0 and the storage returned.
    void Release();

    int32_t GetCount() const { return m_count; }
    int32_t* Data() { return m_data; }
    const int32_t* Data() const { return m_data; }
    int32_t& operator[](int32_t index) { return m_data[index]; }
    int32_t operator[](int32_t index) const { return m_data[index]; }

private:
    bool Reserve(int32_t capacity);

    int32_t* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

} // namespace jxgl
