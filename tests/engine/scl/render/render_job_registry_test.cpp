// Render jobs, their registry and the render-job queue: the deferred deletion's countdown and
// its wait for other holders, the font reset waiting for a renderer that is caching glyphs,
// refused issues, cancelling, priority order, targets and a queue that goes with jobs pending.

#include "engine/scl/render/render_job_registry.h"

#include "engine/scl/render/layout_draw_list.h"
#include "engine/scl/render/layout_renderer.h"
#include "engine/scl/render/render_job_queue.h"
#include "engine/scl/system/screen_layout_system.h"
#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace render_job_registry_test {

using namespace jxgl::scl;

/// A counted resource that records when it goes.
struct Counted final : jxgl::CResource {
    explicit Counted(int* gone) : gone(gone) { m_refCount = 1; }
    void OnFinalRelease() override { ++*gone; }
    int* gone;
};

struct Jobs : testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    SRenderJobRegistry registry;
    uint64_t baseline = 0;
    void SetUp() override {
        registry.Init(&heap.heap);
        baseline = heap.heap.GetUsedSize();
    }
};

TEST_F(Jobs, ADeferredDeletionWaitsThreeRunsAndForEveryOtherHolder) {
    // Each row: the run after which a second holder lets go (0: there is none), and the
    // results of the runs until the job finishes.
    struct Case {
        int dropAfter;
        std::vector<int32_t> results;
    };
    for (const Case& c : {Case{0, {2, 2, 0}}, Case{4, {2, 2, 2, 2, 0}}, Case{1, {2, 2, 0}}}) {
        int gone = 0;
        Counted resource(&gone);
        if (c.dropAfter != 0) resource.IncrementRefCount();
        SDeleteGraphicsResourceJobContext context;
        context.resource = &resource;   // the creator's reference passes to the job
        IRenderJob* job = registry.Issue(kDeleteGraphicsResourceJob, context);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Kind(), kDeleteGraphicsResourceJob);
        EXPECT_EQ(job->Priority(), 0);
        for (size_t run = 0; run < c.results.size(); ++run) {
            EXPECT_EQ(gone, 0) << "run " << run;
            EXPECT_EQ(job->Execute(nullptr), c.results[run]) << "run " << run << " drop " << c.dropAfter;
            if (static_cast<int>(run) + 1 == c.dropAfter) resource.Release();
        }
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(job->Execute(nullptr), kJobIdle);   // nothing left to delete
        job->Destroy();
        EXPECT_EQ(heap.heap.GetUsedSize(), baseline);
    }
}

TEST_F(Jobs, RefusedIssuesMakeNothing) {
    SSetPaneColorScaleJobContext scale;
    SRenderJobContext base;
    EXPECT_STREQ(base.Name(), "unknown");
    EXPECT_EQ(registry.Issue(kEmptyJobKind, base), nullptr);          // no creator
    EXPECT_EQ(registry.Issue(kRenderJobKindCount, scale), nullptr);   // past the table
    EXPECT_EQ(registry.Issue(-1, scale), nullptr);
    EXPECT_EQ(registry.Issue(kResetFontSystemJob, scale), nullptr);   // another kind's context
    STextJobContext text;
    EXPECT_EQ(registry.Issue(kTextConvertWithDrawJob, text), nullptr);
    registry.enabled = 0;
    EXPECT_EQ(registry.Issue(kSetPaneColorScaleJob, scale), nullptr);
    EXPECT_EQ(heap.heap.GetUsedSize(), baseline);
    EXPECT_STREQ(RenderJobKindTable()[kResetFontSystemJob].contextName, "S_RESET_FONTSYSTEM_JOB_CREATE_CTX");
    EXPECT_EQ(RenderJobKindTable()[kEmptyJobKind].create, nullptr);
}

TEST_F(Jobs, AFontResetWaitsForGlyphCachingAndRebindsTheCarriedGlyphPages) {
    int gone = 0;
    Counted oldFont(&gone), newFont(&gone);
    CGlyphCache* cache = CreateOwned<CGlyphCache>(&heap.heap, 16u, 1u, false);
    CLayoutRenderer* renderer = CreateOwned<CLayoutRenderer>(&heap.heap);
    CLayoutDrawListRing* carried = CreateOwned<CLayoutDrawListRing>(&heap.heap);
    CLayoutDrawListRing* after = CreateOwned<CLayoutDrawListRing>(&heap.heap);
    ASSERT_TRUE(cache && renderer && carried && after);
    carried->SetGlyphPageFont(&oldFont);
    after->SetGlyphPageFont(&oldFont);
    SResetFontSystemJobContext context;
    context.rendererId = 7;
    context.font = &newFont;
    context.glyphCache = cache;
    context.drawLists[0] = carried;   // slot 1 is null: the list ends there
    context.drawLists[2] = after;
    IRenderJob* job = registry.Issue(kResetFontSystemJob, context);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->TargetRenderer(), 7);
    EXPECT_EQ(job->Priority(), 2);
    EXPECT_EQ(newFont.PeekRefCount(), 2);   // the job holds what it switches to

    renderer->BeginGlyphPrecache();
    EXPECT_EQ(job->Execute(renderer), kJobRunAgain);
    EXPECT_EQ(carried->GlyphPageFont(), &oldFont);
    renderer->EndGlyphPrecache();
    EXPECT_EQ(job->Execute(renderer), kJobFinished);
    EXPECT_EQ(renderer->Font(), &newFont);
    EXPECT_EQ(renderer->GlyphCache(), cache);
    EXPECT_EQ(carried->GlyphPageFont(), &newFont);
    EXPECT_EQ(after->GlyphPageFont(), &oldFont);
    EXPECT_EQ(oldFont.PeekRefCount(), 2);   // its own and the list after the end
    job->Destroy();
    renderer->Release();
    carried->Release();
    after->Release();
    EXPECT_EQ(newFont.PeekRefCount(), 1);
    EXPECT_EQ(cache->PeekRefCount(), 1);
    cache->Release();
    EXPECT_EQ(oldFont.PeekRefCount(), 1);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(heap.heap.GetUsedSize(), baseline);
}

TEST_F(Jobs, TheQueueCancelsOrdersTargetsAndDestroysWhatIsLeft) {
    CRenderJobQueue* queue = CreateRenderJobQueue(&heap.heap);
    ASSERT_NE(queue, nullptr);
    int gone = 0;
    Counted resource(&gone);
    SDeleteGraphicsResourceJobContext deletion;
    deletion.resource = &resource;
    SSetPaneColorScaleJobContext scale;
    scale.scale = 0.5f;
    SResetFontSystemJobContext reset;
    reset.rendererId = 1;
    EXPECT_FALSE(queue->Post(nullptr));
    ASSERT_TRUE(queue->Post(registry.Issue(kDeleteGraphicsResourceJob, deletion)));
    ASSERT_TRUE(queue->Post(registry.Issue(kSetPaneColorScaleJob, scale)));
    ASSERT_TRUE(queue->Post(registry.Issue(kResetFontSystemJob, reset)));
    ASSERT_TRUE(queue->Post(registry.Issue(kSetPaneColorScaleJob, scale)));
    EXPECT_EQ(queue->Cancel(kSetPaneColorScaleJob, CRenderJobQueue::kWorking), 0u);
    EXPECT_EQ(queue->Cancel(kSetPaneColorScaleJob, CRenderJobQueue::kPosting), 2u);
    ASSERT_TRUE(queue->Post(registry.Issue(kSetPaneColorScaleJob, scale)));

    queue->TakePosted();   // priority 2 first, in posting order; deletion last
    ASSERT_EQ(queue->Count(CRenderJobQueue::kWorking), 3u);
    EXPECT_EQ(queue->Count(CRenderJobQueue::kPosting), 0u);
    const CLayoutArray<IRenderJob*>& working = queue->List(CRenderJobQueue::kWorking);
    EXPECT_EQ(working[0]->Kind(), kResetFontSystemJob);
    EXPECT_EQ(working[1]->Kind(), kSetPaneColorScaleJob);
    EXPECT_EQ(working[2]->Kind(), kDeleteGraphicsResourceJob);

    SLayoutDrawParameters parameters;
    CLayoutRenderer* renderer = CreateOwned<CLayoutRenderer>(&heap.heap);
    SLayoutRendererSetup setup;
    setup.id = 0;
    setup.drawParameters = &parameters;
    renderer->Init(setup);
    queue->RunWorking(renderer, 0);   // the reset is meant for renderer 1; the deletion waits
    EXPECT_FLOAT_EQ(parameters.colourScale[2], 0.5f);
    EXPECT_FLOAT_EQ(parameters.colourScale[3], 1.0f);
    EXPECT_EQ(queue->Count(CRenderJobQueue::kFinished), 1u);
    EXPECT_EQ(queue->Count(CRenderJobQueue::kWorking), 2u);
    queue->DestroyFinished();
    EXPECT_EQ(queue->Count(CRenderJobQueue::kFinished), 0u);
    // The queue goes with two jobs pending; the deletion still lets go of its resource.
    queue->Release();
    renderer->Release();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(heap.heap.GetUsedSize(), baseline);
}

} // namespace render_job_registry_test
