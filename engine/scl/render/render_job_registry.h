#pragma once
// The job registry of the screen-layout system: a table of six job kinds, each with its creator
// and its context's name, and the heap every job is made in. Issuing asks the kind's creator to
// build the job from a creation context; the issuer posts what it gets into the render-job queue.

#include "engine/scl/render/render_job.h"

#include <cstdint>

namespace jxgl::scl {

/// Builds one job kind from its context in `heap`; null when it cannot.
using RenderJobCreator = IRenderJob* (*)(IMemoryAllocator* heap, const SRenderJobContext& context);

/// One entry of the job-kind table.
struct SRenderJobKind {
    RenderJobCreator create = nullptr;
    const char* contextName = nullptr;
};

/// The process-wide table of the six job kinds (kind 4 has no creator).
const SRenderJobKind* RenderJobKindTable();

/// The registry record the system keeps and hands to its draw lists.
struct SRenderJobRegistry {
    IMemoryAllocator* heap = nullptr;
    const SRenderJobKind* table = nullptr;
    uint32_t kindCount = 0;
    uint8_t enabled = 0;

    /// Fills the record: the heap, the table, six kinds, enabled.
    void Init(IMemoryAllocator* primaryHeap) {
        heap = primaryHeap;
        table = RenderJobKindTable();
        kindCount = kRenderJobKindCount;
        enabled = 1;
    }
    /// The job the kind's creator builds from `context`, or null (registry disabled, kind out of
    /// range or without creator, no heap, or the creator failed).
    IRenderJob* Issue(int32_t kind, const SRenderJobContext& context) const;
};

} // namespace jxgl::scl
