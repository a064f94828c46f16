#pragma once
// Fixed storage of layout element objects: names kept in character arrays (terminated,
// length without the terminator) and the one block an object's arrays share.

#include "engine/scl/base/layout_array.h"

#include <cstdint>

namespace jxgl::scl {

/// Replaces the array's text with `text` and its terminator. With `keepStorage` the array
/// must already hold room for all of it, otherwise the text is left unchanged (false);
/// without it the array grows as needed. Null counts as the empty text.
bool SetArrayText(CLayoutArray<char>& array, const char* text, bool keepStorage);

/// SetArrayText, then `*length` := the text length (0 for an empty array) when it was stored.
inline void SetArrayName(CLayoutArray<char>& array, const char* text, bool keepStorage, uint16_t* length) {
    if (!SetArrayText(array, text, keepStorage)) return;
    *length = array.Count() != 0 ? static_cast<uint16_t>(array.Count() - 1) : 0;
}

/// The text of an array filled by SetArrayText ("" when it holds nothing).
inline const char* ArrayText(const CLayoutArray<char>& array) {
    return array.Count() != 0 ? array.Data() : "";
}

/// Splits one fixed block among arrays: each takes `count` elements of its type in turn.
class CFixedBlockCarver {
public:
    explicit CFixedBlockCarver(void* block) : m_next(static_cast<unsigned char*>(block)) {}
    /// Wraps the next `count` elements of the block when the array has no storage or fixed
    /// storage already; the block advances either way.
    template <class T>
    void Take(CLayoutArray<T>& array, uint64_t count) {
        if (array.Mode() == 1) array.ReleaseStorage();
        if (array.Mode() == -1) array.Wrap(m_next, count);
        m_next += count * sizeof(T);
    }

private:
    unsigned char* m_next;
};

/// One block shared by an object's fixed arrays, taken once from whichever allocator has room.
struct SLayoutFixedBlock {
    CAllocatorHandle* source = nullptr;  ///< counted; where the block came from
    void* block = nullptr;

    /// A block of `size` bytes from `preferred` or the layout fallback, whichever has room
    /// (null when neither does or one is held already).
    void* Take(CAllocatorHandle* preferred, uint64_t size);
    /// Gives the block back to where it came from.
    void Free();
};

} // namespace jxgl::scl
