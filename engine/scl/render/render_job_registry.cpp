// The job-kind table, its creators and the three small jobs of the screen-layout system: the
// reset of a renderer's font state, the colour scale and the deferred deletion of a resource.

#include "engine/scl/render/render_job_registry.h"

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/render/layout_draw_list.h"
#include "engine/scl/render/layout_renderer.h"

#include <new>

namespace jxgl::scl {

namespace render_job_registry_detail {

constexpr SAllocTag kTag{kLayoutRequester, 0, nullptr};

template <class Job, class... Args>
IRenderJob* MakeJob(IMemoryAllocator* heap, Args&&... args) {
    void* memory = heap->Allocate(sizeof(Job), kTag);
    if (memory == nullptr) return nullptr;
    return new (memory) Job(heap, static_cast<Args&&>(args)...);
}

/// Switches one renderer to a new font and glyph cache and re-binds the glyph pages of the
/// draw lists it carries.
class CResetFontSystemJob final : public IRenderJob {
public:
    CResetFontSystemJob(IMemoryAllocator* heap, const SResetFontSystemJobContext& context)
        : IRenderJob(heap), m_font(context.font), m_glyphCache(context.glyphCache), m_rendererId(context.rendererId) {
        for (int32_t i = 0; i < kResetFontDrawListSlots; ++i) m_drawLists[i] = context.drawLists[i];
        m_drawLists[kResetFontDrawListSlots - 1] = nullptr;   // the list always ends
        // The job holds what it switches to, so a font changed again before the job runs
        // cannot vanish under it.
        if (m_font != nullptr) m_font->IncrementRefCount();
        if (m_glyphCache != nullptr) m_glyphCache->IncrementRefCount();
    }
    ~CResetFontSystemJob() override {
        if (m_font != nullptr) m_font->Release();
        if (m_glyphCache != nullptr) m_glyphCache->Release();
    }
    int32_t Kind() const override { return kResetFontSystemJob; }
    int32_t TargetRenderer() const override { return m_rendererId; }
    int32_t Priority() const override { return 2; }
    int32_t Execute(CLayoutRenderer* renderer) override {
        if (renderer == nullptr || !renderer->SwitchFont(m_font, m_glyphCache)) return kJobRunAgain;
        for (jxgl::CResource* list : m_drawLists) {
            if (list == nullptr) break;
            static_cast<CLayoutDrawListRing*>(list)->SetGlyphPageFont(m_font);
        }
        return kJobFinished;
    }

private:
    jxgl::CResource* m_font;
    CGlyphCache* m_glyphCache;
    int32_t m_rendererId;
    jxgl::CResource* m_drawLists[kResetFontDrawListSlots];
};

/// Sets the renderer's RGB colour scale.
class CSetPaneColorScaleJob final : public IRenderJob {
public:
    CSetPaneColorScaleJob(IMemoryAllocator* heap, float scale) : IRenderJob(heap), m_scale(scale) {}
    int32_t Kind() const override { return kSetPaneColorScaleJob; }
    int32_t Priority() const override { return 2; }
    int32_t Execute(CLayoutRenderer* renderer) override {
        if (renderer != nullptr) renderer->SetColourScale(m_scale);
        return kJobFinished;
    }

private:
    float m_scale = 1.0f;
};

/// Drops the last reference on a resource no earlier than its third run, and never while
/// someone else still holds it.
class CDeleteGraphicsResourceJob final : public IRenderJob {
public:
    CDeleteGraphicsResourceJob(IMemoryAllocator* heap, jxgl::CResource* resource)
        : IRenderJob(heap), m_resource(resource) {}
    ~CDeleteGraphicsResourceJob() override {
        // A job destroyed before it ran to the end still lets go of what it carried.
        if (m_resource != nullptr) m_resource->Release();
    }
    int32_t Kind() const override { return kDeleteGraphicsResourceJob; }
    int32_t Priority() const override { return 0; }
    int32_t Execute(CLayoutRenderer*) override {
        if (--m_countdown > 0) return kJobRunAgain;
        if (m_resource == nullptr) return kJobIdle;
        if (m_resource->PeekRefCount() != 1) return kJobRunAgain;
        jxgl::CResource* resource = m_resource;
        m_resource = nullptr;
        resource->Release();
        return kJobFinished;
    }

private:
    jxgl::CResource* m_resource;
    int32_t m_countdown = 3;
};

// The text jobs belong to the text drawing side; until it exists they cannot be built.
IRenderJob* CreateTextJob(IMemoryAllocator*, const SRenderJobContext&) { return nullptr; }

IRenderJob* CreateResetFontSystemJob(IMemoryAllocator* heap, const SRenderJobContext& context) {
    const auto* reset = dynamic_cast<const SResetFontSystemJobContext*>(&context);
    return reset != nullptr ? MakeJob<CResetFontSystemJob>(heap, *reset) : nullptr;
}

IRenderJob* CreateColorScaleJob(IMemoryAllocator* heap, const SRenderJobContext& context) {
    const auto* scale = dynamic_cast<const SSetPaneColorScaleJobContext*>(&context);
    return scale != nullptr ? MakeJob<CSetPaneColorScaleJob>(heap, scale->scale) : nullptr;
}

IRenderJob* CreateDeleteResourceJob(IMemoryAllocator* heap, const SRenderJobContext& context) {
    const auto* deletion = dynamic_cast<const SDeleteGraphicsResourceJobContext*>(&context);
    return deletion != nullptr ? MakeJob<CDeleteGraphicsResourceJob>(heap, deletion->resource) : nullptr;
}

const SRenderJobKind kKinds[kRenderJobKindCount] = {
    {CreateTextJob, "S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX"},
    {CreateTextJob, "S_TEXT_DRAW_JOB_CREATE_CTX"},
    {CreateResetFontSystemJob, "S_RESET_FONTSYSTEM_JOB_CREATE_CTX"},
    {CreateColorScaleJob, "S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX"},
    {nullptr, nullptr},
    {CreateDeleteResourceJob, "S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX"},
};

} // namespace render_job_registry_detail

const SRenderJobKind* RenderJobKindTable() { return render_job_registry_detail::kKinds; }

IRenderJob* SRenderJobRegistry::Issue(int32_t kind, const SRenderJobContext& context) const {
    if (enabled == 0 || heap == nullptr || table == nullptr || kind < 0 || static_cast<uint32_t>(kind) >= kindCount) {
        return nullptr;
    }
    const RenderJobCreator create = table[kind].create;
    return create != nullptr ? create(heap, context) : nullptr;
}

} // namespace jxgl::scl
