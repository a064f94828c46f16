#pragma once
// Render jobs: work that must run on the drawing side of the screen-layout system (switching a
// renderer to a new font, scaling the draw colour, deleting a resource that recorded frames may
// still use). Issuers never build a job: they fill a creation context on their stack and hand it
// to the system's job registry (SRenderJobRegistry), which builds the job in the primary heap.
//
//   SResetFontSystemJobContext context;
//   context.rendererId = 3; context.font = font; context.glyphCache = cache;
//   IRenderJob* job = registry.Issue(kResetFontSystemJob, context);   // null: nothing to post

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace jxgl {
class CResource;
}

namespace jxgl::scl {

class CGlyphCache;
class CLayoutRenderer;

/// The job kinds (indices into the registry's table).
enum E_RenderJobKind : int32_t {
    kTextConvertWithDrawJob = 0,
    kTextDrawJob = 1,
    kResetFontSystemJob = 2,
    kSetPaneColorScaleJob = 3,
    kEmptyJobKind = 4,
    kDeleteGraphicsResourceJob = 5,
    kRenderJobKindCount = 6,
};

/// What a job's execution answers.
enum E_RenderJobResult : int32_t {
    kJobFinished = 0,   ///< done; the queue destroys it
    kJobIdle = 1,       ///< it had nothing to do
    kJobRunAgain = 2,   ///< run it again at a later pass
};

/// A render job. Made by the registry in a heap, destroyed by `Destroy`.
class IRenderJob {
public:
    explicit IRenderJob(IMemoryAllocator* heap) : m_heap(heap) {}
    IRenderJob(const IRenderJob&) = delete;
    IRenderJob& operator=(const IRenderJob&) = delete;

    /// The job kind.
    virtual int32_t Kind() const = 0;
    /// The id of the layout renderer the job is meant for, or -1 for any.
    virtual int32_t TargetRenderer() const { return -1; }
    /// Sort key of the queue (higher runs first).
    virtual int32_t Priority() const = 0;
    /// Runs the job for `renderer`; an E_RenderJobResult.
    virtual int32_t Execute(CLayoutRenderer* renderer) = 0;
    /// Runs the destructor and returns the memory to the heap the job came from.
    void Destroy() {
        IMemoryAllocator* heap = m_heap;
        this->~IRenderJob();
        heap->Free(this);
    }
    /// The heap the job lives in.
    IMemoryAllocator* Heap() const { return m_heap; }

protected:
    virtual ~IRenderJob() = default;

private:
    IMemoryAllocator* m_heap;
};

/// The base creation context: a name and the parameters its kind adds.
struct SRenderJobContext {
    SRenderJobContext() = default;
    SRenderJobContext(const SRenderJobContext&) = default;
    SRenderJobContext& operator=(const SRenderJobContext&) = default;
    virtual ~SRenderJobContext() = default;
    /// The context's name ("unknown" for the base).
    virtual const char* Name() const { return "unknown"; }
};

/// Kind 0 and 1: the text to convert or draw (owned by the text jobs).
struct STextJobContext : SRenderJobContext {
    const char* Name() const override {
        return drawOnly ? "S_TEXT_DRAW_JOB_CREATE_CTX" : "S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX";
    }
    bool drawOnly = false;
    const void* target = nullptr;   ///< the text pane the job works for
};

/// Slots of draw lists carried by a reset-font-system context (the last stays null).
inline constexpr int32_t kResetFontDrawListSlots = 32;

/// Kind 2: switch renderer `rendererId` to a new font and glyph cache and re-bind the glyph
/// pages of the listed draw lists (up to the first null slot).
struct SResetFontSystemJobContext : SRenderJobContext {
    const char* Name() const override { return "S_RESET_FONTSYSTEM_JOB_CREATE_CTX"; }
    int32_t rendererId = -1;
    jxgl::CResource* font = nullptr;
    CGlyphCache* glyphCache = nullptr;
    jxgl::CResource* drawLists[kResetFontDrawListSlots] = {};
};

/// Kind 3: the colour scale to set.
struct SSetPaneColorScaleJobContext : SRenderJobContext {
    const char* Name() const override { return "S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX"; }
    float scale = 1.0f;
};

/// Kind 5: a resource whose reference passes to the job.
struct SDeleteGraphicsResourceJobContext : SRenderJobContext {
    const char* Name() const override { return "S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX"; }
    jxgl::CResource* resource = nullptr;
};

} // namespace jxgl::scl
