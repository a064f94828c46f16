#pragma once
// CLayoutBuilder: turns an open screen-layout file into a runtime layout. It reads the chunks in
// their fixed order, creates each pane as soon as its record is read, stages texture maps,
// groups, definitions, frame events and curves, assembles them into the layout (textures in
// file order, panes with their maps and parent links, groups, definitions), then binds the
// curves to panes. Any failure releases the half-built layout and answers null.
//
//   CLayoutBuilder builder(device, system, allocator, builderHeap, fallback);
//   CLayout* layout = nullptr;
//   if (builder.OpenFile(&stream, 0, streamSize)) layout = builder.Build(2, 0, 0, 0, 0, 0);
//   builder.Reset();

#include "engine/scl/file/layout_file_reader.h"

#include <cstdint>
#include <memory>

namespace jxgl {
class CGraphicsDevice;
class IInputStream;
class IMemoryAllocator;
}

namespace jxgl::scl {

class CLayout;
class CScreenLayoutSystem;

class CLayoutBuilder {
public:
    /// Keeps the device and the layout's allocator; stages in `builderHeap`, with `fallback`
    /// for chunk bodies the builder heap cannot hold. The system (may be null) is counted.
    CLayoutBuilder(CGraphicsDevice* device, CScreenLayoutSystem* system, IMemoryAllocator* allocator,
                   IMemoryAllocator* builderHeap, IMemoryAllocator* fallback);
    ~CLayoutBuilder();
    CLayoutBuilder(const CLayoutBuilder&) = delete;
    CLayoutBuilder& operator=(const CLayoutBuilder&) = delete;

    /// Opens the file that starts `offset` bytes into the stream (`streamSize` bytes from the
    /// stream's start; 0 when unknown) and reads its header; false (builder reset) when there
    /// is no header chunk or the version lies outside 0024..0059.
    bool OpenFile(IInputStream* stream, uint64_t offset, uint64_t streamSize);
    /// The normalised header of the open file.
    const SLayoutFileHeader& Header() const;
    /// Builds the layout with at least these capacities (textures, panes, groups,
    /// definitions); the creation flag goes to the layout's allocation, the build flag to the
    /// pane factory. The layout with one reference, or null.
    CLayout* Build(uint32_t textures, uint32_t panes, uint32_t groups, uint32_t definitions, int32_t creationFlag,
                   uint8_t buildFlag);
    /// Drops everything staged and closes the file; safe to call more than once.
    void Reset();

    struct SState;

private:
    std::unique_ptr<SState> m_state;
};

} // namespace jxgl::scl
