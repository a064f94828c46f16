#pragma once
// SPaneFactory: where panes of every kind are made, and SLayoutAllocationRecord, which pairs
// the heap and graphics device a layout is built with.
//
//   SPaneFactory factory;
//   factory.Init(device, &layout->Memory(), textSystem, layout->BuilderOption());
//   SPaneCreateParams params;
//   params.size = {200, 40};
//   CPane* pane = factory.CreatePane(0, "Title", nullptr, params, false);

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
class CResource;
class IMemoryAllocator;
}

namespace jxgl::scl {

class CLayout;
class CPane;
struct SLayoutMemory;

/// The kind parameters handed with a pane request.
struct SPaneCreateParams {
    /// Size of every kind but 8, and the two effect bytes (kind 2: both text effects; kind 9:
    /// the first goes to the canvas).
    struct SSize {
        int16_t width = 0;
        int16_t height = 0;
        uint8_t first = 0;
        uint8_t second = 0;
    } size;
    /// Kind 8 (shape pane): its geometry.
    struct SShape {
        const void* vertices = nullptr;
        int32_t vertexCount = 0;
        const void* indices = nullptr;
        int32_t indexCount = 0;
    } shape;
};

/// Builds panes by kind in one memory source.
struct SPaneFactory {
    CGraphicsDevice* device = nullptr;
    SLayoutMemory* memory = nullptr;
    void* textSystem = nullptr;     ///< carried for the text pane
    int32_t builderOption = -1;
    uint8_t directText = 0;         ///< set by the builder from its build flag

    void Init(CGraphicsDevice* graphicsDevice, SLayoutMemory* source, void* text, int32_t option) {
        device = graphicsDevice;
        memory = source;
        textSystem = text;
        builderOption = option;
        directText = 0;
    }
    void Reset() {
        builderOption = -1;
        device = nullptr;
        memory = nullptr;
        textSystem = nullptr;
    }
    /// A pane of `kind` (0..14) with one reference, or null for another kind or when its
    /// creator fails. Flag 0x80 is set exactly when the builder option is 1. `external`
    /// makes the pane's arrays grow on their own.
    CPane* CreatePane(int32_t kind, const char* name, const char* tag, const SPaneCreateParams& params,
                      bool external) const;
};

/// The heap and device a layout is allocated with.
struct SLayoutAllocationRecord {
    IMemoryAllocator* heap = nullptr;
    CGraphicsDevice* device = nullptr;
    int32_t textDrawingMode = 0;
    uint8_t initialised = 0;

    void Clear() { *this = SLayoutAllocationRecord{}; }
    void Init(CGraphicsDevice* graphicsDevice, IMemoryAllocator* source, int32_t mode) {
        device = graphicsDevice;
        heap = source;
        textDrawingMode = mode;
        initialised = 1;
    }
    /// CLayout::Allocate with the record's heap and device.
    CLayout* AllocateLayout(jxgl::CResource* owner, int32_t builderOption, uint64_t extraBytes, bool growingArrays) const;
};

} // namespace jxgl::scl
