// The immediate-mode batch and the draw executors: quads collected into one indexed draw,
// a change of primitive flushing first, a full batch starting over with a discard, inline
// vertices placed behind what is still to be drawn, generated quad and fan indices, and
// refused draws left uncounted.

#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/context_fixture.h"

#include <gtest/gtest.h>

namespace immediate_batch_test {

class BatchTest : public test::ContextTest {
protected:
    void SetUp() override {
        test::ContextTest::SetUp();
        MakeContext(16);  // 16 vertices, 24 indices: four quads
    }
    void Quad(float x) {
        const float rect[4] = {x, 0, x + 10, 10};
        const float uv[4] = {0, 0, 1, 1};
        context->AddRect(rect, uv, 0xFFFFFFFFu, 0.5f);
    }
};

TEST_F(BatchTest, QuadsWithoutAChangeBetweenThemAreOneDraw) {
    Quad(0);
    Quad(20);
    EXPECT_TRUE(context->IsBatchOpen());
    context->FlushBatch();
    const auto log = Sent();
    EXPECT_EQ(Lines(log, "DrawIndexed"), std::vector<std::string>{"DrawIndexed 12 0 0"});
    EXPECT_EQ(Lines(log, "Map").front(), "Map obj 0 WriteDiscard");
    EXPECT_EQ(context->BatchFlushCount(), 1);
    EXPECT_EQ(context->DrawCount(), 0);  // a flush is not a draw
    EXPECT_EQ(context->BatchStartIndex(), 12u);
    // The next quad goes behind the drawn ones with a no-overwrite map.
    Quad(40);
    context->FlushBatch();
    const auto next = Sent();
    EXPECT_EQ(Lines(next, "Map").front(), "Map obj 0 WriteNoOverwrite");
    EXPECT_EQ(Lines(next, "DrawIndexed"), std::vector<std::string>{"DrawIndexed 6 12 0"});
}

TEST_F(BatchTest, QuadVerticesGoInCornerOrderWithTheirIndices) {
    const float corners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float uv[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const uint32_t colours[4] = {10, 11, 12, 13};
    Quad(0);
    context->AddQuadColors(corners, uv, colours, 0.25f);
    const auto* vertices = reinterpret_cast<const jxgl::SBatchVertex*>(
        platform::gpu::NullGpuDevice::Bytes(context->BatchVertexBuffer()->buffer, 0)->data());
    context->FlushBatch();
    Sent();
    // Corners 0, 2, 3, 1 from vertex 4 on.
    const uint32_t order[4] = {0, 2, 3, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[4 + i].x, corners[2 * order[i]]);
        EXPECT_EQ(vertices[4 + i].colour, colours[order[i]]);
        EXPECT_EQ(vertices[4 + i].v, uv[2 * order[i] + 1]);
        EXPECT_EQ(vertices[4 + i].z, 0.25f);
    }
}

TEST_F(BatchTest, ALineAfterAQuadFlushesTheQuadAndDrawsWithoutIndices) {
    Quad(0);
    context->AddLine(1, 2, 3, 4, 0xFF00FF00u, 0.0f);
    auto log = Sent();
    EXPECT_EQ(Lines(log, "DrawIndexed"), std::vector<std::string>{"DrawIndexed 6 0 0"});
    EXPECT_TRUE(Lines(log, "Draw ").empty());
    context->FlushBatch();
    log = Sent();
    EXPECT_EQ(Lines(log, "Draw "), std::vector<std::string>{"Draw 2 4"});
    EXPECT_EQ(context->RenderState().builtinPixelShaderIndex, 4);  // restored after the line
}

TEST_F(BatchTest, TheQuadPastTheCapacityStartsOverWithADiscard) {
    for (int i = 0; i < 4; ++i) Quad(static_cast<float>(10 * i));
    Sent();
    Quad(50);  // the fifth does not fit
    context->FlushBatch();
    const auto log = Sent();
    EXPECT_EQ(Lines(log, "DrawIndexed"), (std::vector<std::string>{"DrawIndexed 24 0 0", "DrawIndexed 6 0 0"}));
    EXPECT_EQ(Lines(log, "Map").back(), "Map obj 0 WriteDiscard");
    EXPECT_EQ(context->BatchVertexCount(), 4u);
}

TEST_F(BatchTest, InlineVerticesGoBehindUndrawnBatchVertices) {
    Quad(0);  // four vertices written, not drawn
    const float data[3][6] = {};
    context->DrawInlineVertices(3, 3, 24, data);
    const auto log = Sent();
    // The quad is drawn first; the three inline vertices land at vertex 4 and draw from 0
    // of a stream that starts at their byte offset.
    EXPECT_EQ(Lines(log, "DrawIndexed"), std::vector<std::string>{"DrawIndexed 6 0 0"});
    EXPECT_EQ(Lines(log, "Draw "), std::vector<std::string>{"Draw 3 0"});
    EXPECT_EQ(Lines(log, "SetVertexBuffers").back(), "SetVertexBuffers 0 1 obj 24 96");
    EXPECT_EQ(context->BatchStartVertex(), 7u);
    EXPECT_EQ(context->DrawCount(), 1);

    const float big[17][6] = {};
    context->DrawInlineVertices(3, 17, 24, big);  // larger than the whole buffer
    EXPECT_TRUE(Lines(Sent(), "Draw ").empty());
    const float ten[10][6] = {};
    context->DrawInlineVertices(3, 10, 24, ten);  // does not fit behind vertex 7: written at 0
    EXPECT_EQ(Lines(Sent(), "SetVertexBuffers").back(), "SetVertexBuffers 0 1 obj 24 0");
    EXPECT_EQ(context->BatchStartVertex(), 10u);
}

TEST_F(BatchTest, PrimitiveListsDrawQuadsAndFansThroughGeneratedIndices) {
    jxgl::CVertexBuffer* vertices = device->CreateVertexBuffer(nullptr, 24 * 12, 0);
    ASSERT_NE(vertices, nullptr);
    struct Case {
        int32_t primitive;
        uint32_t count;
        const char* draw;
    };
    const Case cases[] = {
        {6, 10, "DrawIndexed 12 0 0"}, {5, 5, "DrawIndexed 9 0 0"}, {5, 2, nullptr},
        {7, 7, "Draw 4 1"},            {8, 4, nullptr},             {3, 6, "Draw 6 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primitive);
        const jxgl::SPrimitiveList list{vertices, c.primitive};
        context->DrawVertexBuffer(&list, 1, c.count);
        const auto log = Sent();
        std::vector<std::string> draws = Lines(log, "Draw");
        EXPECT_EQ(draws.size(), c.draw != nullptr ? 1u : 0u);
        if (c.draw != nullptr && !draws.empty()) {
            EXPECT_EQ(draws[0], c.draw);
        }
    }
    EXPECT_EQ(context->DrawCount(), 0);  // counted as flushes
    context->SetIndexBuffer(nullptr);
    context->SetVertexBuffer(0, nullptr, 0, 0, 1);
    vertices->Release();
}

TEST_F(BatchTest, RefusedDrawsAreNotCounted) {
    context->Draw(5, 0, 3);  // a fan has no topology of its own
    context->DrawIndexBufferInstanced(3, 2);  // no index buffer
    context->DrawInstancedIndirect(3, nullptr, 0);
    context->SetVertexShader(nullptr);
    context->DrawAuto(3);  // no vertex program
    EXPECT_EQ(context->DrawCount(), 0);
    EXPECT_TRUE(Lines(Sent(), "Draw").empty());
}

} // namespace immediate_batch_test
