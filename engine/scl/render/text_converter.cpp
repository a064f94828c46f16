// The text converter's set-up and reset.

#include "engine/scl/render/text_converter.h"

namespace jxgl::scl {

CTextConverter::~CTextConverter() {
    Reset();
    ReleaseAllocatorHandle(m_allocator);
    ReleaseCounted(m_glyphCache);
}

bool CTextConverter::Init(IMemoryAllocator* heap, CGlyphCache* glyphCache) {
    CAllocatorHandle* handle = CreateAllocatorHandle(Home(), heap);
    if (handle == nullptr) return false;
    ReleaseAllocatorHandle(m_allocator);
    m_allocator = handle;
    ReplaceCounted(m_glyphCache, glyphCache);
    m_initialised = true;
    return true;
}

void CTextConverter::Reset() { ReleaseCounted(m_font); }

} // namespace jxgl::scl
