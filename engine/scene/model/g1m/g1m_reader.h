#pragma once
// The G1M model file reader: header, G1MF count record, the model block planned from it, the
// chunk loop with its readers (skeletons, matrices, geometry, collision, cloth, soft body,
// hair, extra data) and the finishing pass over the mesh groups.
//
//   jxgl::CMemoryInputStream stream;
//   jxgl::OpenMemoryInputStream(stream, bytes, 0, size);
//   jxgl::CModelData* model = jxgl::LoadModelData(&stream, device, nullptr, nullptr);
//
// A failed load leaves nothing behind: every GPU object made so far is released and the
// block goes back to its allocator.

namespace jxgl {

class CGraphicsDevice;
class CModelData;
class IInputStream;
class IMemoryAllocator;
class IModelLoadCallbacks;

/// Reads one G1M file from the stream's position. `graphicsContext` makes the GPU objects
/// (through the callbacks); a null allocator selects the engine's default one, null
/// callbacks the default ones. Answers the model with one reference, or null.
CModelData* LoadModelData(IInputStream* stream, CGraphicsDevice* graphicsContext, IMemoryAllocator* allocator,
                          IModelLoadCallbacks* callbacks);

} // namespace jxgl
