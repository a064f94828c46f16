// Canvas panes: the command list the eight operations fill, the coordinate conversion of
// immediate canvases, what a draw hands on and drops; pane corner points.

#include "engine/scl/model/pane_kinds/canvas_pane.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/model/pane_kinds/pane_factory.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

namespace canvas_pane_test {

using namespace jxgl::scl;

class CanvasPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        SLayoutAllocationRecord record;
        record.Init(nullptr, &m_heap.heap, 0);
        m_layout = record.AllocateLayout(nullptr, 0, 32 * 1024, false);
        ASSERT_NE(m_layout, nullptr);
        m_layout->SetCapacities(m_heap.handle, 0, 4, 0, 0);
    }
    void TearDown() override {
        m_layout->Release();
        EXPECT_EQ(m_heap.heap.GetUsedBlockCount(), 1u) << "the canvas gave its lists back";
    }
    CKindPane* AddCanvas(const char* name, bool deferred, int16_t w, int16_t h) {
        SPaneCreateParams params;
        params.size = {w, h, uint8_t(deferred ? 1 : 0), 0};
        return static_cast<CKindPane*>(m_layout->AddDynamicPane(name, 9, params, 0));
    }
    scl_test::SclTestHeap m_heap{1u << 20};
    CLayout* m_layout = nullptr;
};

TEST_F(CanvasPaneTest, DeferredCanvasesKeepTheCallersCommandsUntilTheDraw) {
    CKindPane* pane = AddCanvas("__2DCanvas", true, 1, 1);
    ASSERT_NE(pane, nullptr);
    ICanvas* canvas = pane->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(pane->GetCanvasInfo(), nullptr);
    EXPECT_TRUE(pane->GetCanvasInfo()->IsDeferred());

    const auto* texture = reinterpret_cast<const STextureHandle*>(&m_heap);
    canvas->SetTexture(texture);
    canvas->SetTexture(texture);
    canvas->DrawRect({10, 20, 30, 60}, {0, 0, 0.5f, 1}, 0x11223344u, 0.25f);
    canvas->DrawLine(1, 2, 3, 4, 7, 0.5f);
    canvas->DrawMaskRect({0, 0, 8, 8}, {0, 0, 1, 1}, 1);
    canvas->SetBlend(0x1234u);
    canvas->SetAlphaTest(3, 200);
    CCanvas* c = pane->Canvas();
    ASSERT_EQ(c->CommandCount(), 6u) << "one texture command for two equal handles";
    EXPECT_EQ(c->Command(0).Type(), kCanvasTexture);
    EXPECT_EQ(c->Command(0).Get<const STextureHandle*>(kCanvasOffsetValue), texture);
    const SCanvasCommand& rect = c->Command(1);
    EXPECT_EQ(rect.Type(), kCanvasQuad);
    const float corners[4][2] = {{10, 20}, {30, 20}, {10, 60}, {30, 60}};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(rect.Corner(k).x, corners[k][0]) << k;
        EXPECT_FLOAT_EQ(rect.Corner(k).y, corners[k][1]) << k;
        EXPECT_EQ(rect.Get<uint32_t>(kCanvasOffsetColours + 4 * k), 0x11223344u) << k;
    }
    EXPECT_FLOAT_EQ(rect.Get<float>(kCanvasOffsetTexCoords + 8 * 3), 0.5f);
    EXPECT_FLOAT_EQ(rect.Get<float>(kCanvasOffsetDepth), 0.25f);
    EXPECT_EQ(c->Command(2).Get<uint32_t>(kCanvasOffsetLineColour), 7u);
    EXPECT_EQ(c->Command(3).Get<uint8_t>(kCanvasOffsetMaskMode), 1);
    EXPECT_EQ(c->Command(5).Get<uint8_t>(kCanvasOffsetValue + 1), 200);
    for (uint32_t b = 12; b < 96; ++b) EXPECT_EQ(c->Command(4).bytes[b], 0) << "blend byte " << b;

    EXPECT_TRUE(pane->Draw(nullptr));
    EXPECT_EQ(c->CommandCount(), 0u);
    EXPECT_EQ(c->DrawnCount(), 6u);
    EXPECT_TRUE(c->DrawnHasMask());
    canvas->SetTexture(texture);
    EXPECT_EQ(c->CommandCount(), 1u) << "the same handle is pushed again after a draw";

    EXPECT_TRUE(pane->Draw(nullptr));
    EXPECT_TRUE(pane->Draw(nullptr));
    EXPECT_EQ(c->DrawnCount(), 0u) << "a frame without commands hands nothing on";

    pane->SetVisible(false);
    canvas->DrawLine(0, 0, 1, 1, 0, 0);
    EXPECT_TRUE(pane->Draw(nullptr));
    EXPECT_EQ(c->DrawnCount(), 0u);
    EXPECT_EQ(c->CommandCount(), 0u) << "a hidden canvas drops its commands";
    pane->SetFlags(pane->Flags() | CPane::kDrawAlways);
    canvas->DrawLine(0, 0, 1, 1, 0, 0);
    pane->Draw(nullptr);
    EXPECT_EQ(c->DrawnCount(), 1u) << "always drawn";
}

TEST_F(CanvasPaneTest, ImmediateCanvasesConvertToThePanesSpace) {
    CKindPane* pane = AddCanvas("canvas", false, 100, 50);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->GetCanvasInfo()->IsDeferred());
    const struct {
        uint8_t anchor;
        float x, y, ex, ey;
    } cases[] = {{0x11, 0, 0, -50, 25}, {0x00, 0, 0, 0, 0}, {0x00, 10, 20, 10, -20}, {0x22, 0, 0, -100, 50}};
    for (const auto& k : cases) {
        pane->anchor = k.anchor;
        pane->GetCanvas()->DrawLine(k.x, k.y, k.x, k.y, 0, 0);
        const SCanvasCommand& line = pane->Canvas()->Command(pane->Canvas()->CommandCount() - 1);
        EXPECT_FLOAT_EQ(line.Get<float>(kCanvasOffsetLine), k.ex) << int(k.anchor);
        EXPECT_FLOAT_EQ(line.Get<float>(kCanvasOffsetLine + 4), k.ey) << int(k.anchor);
    }
    pane->anchor = 0x11;
    pane->GetCanvas()->DrawMaskRect({10, 5, 30, 25}, {0, 0, 1, 1}, 0);
    const SCanvasCommand& mask = pane->Canvas()->Command(pane->Canvas()->CommandCount() - 1);
    const float corners[4][2] = {{-40, 20}, {-20, 20}, {-40, 0}, {-20, 0}};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(mask.Corner(k).x, corners[k][0]) << k;
        EXPECT_FLOAT_EQ(mask.Corner(k).y, corners[k][1]) << k;
    }
}

TEST_F(CanvasPaneTest, OnlyCanvasPanesHaveACanvas) {
    SPaneCreateParams params;
    CPane* plain = m_layout->AddDynamicPane("plain", 0, params, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetCanvas(), nullptr);
    EXPECT_EQ(plain->GetCanvasInfo(), nullptr);
    EXPECT_FALSE(static_cast<CKindPane*>(plain)->MakeCanvas(true));
}

TEST_F(CanvasPaneTest, CornerPointsStartAtTheQuadAndKeepWhatWasSet) {
    SPaneCreateParams params;
    params.size = {40, 20, 0, 0};
    CPane* pane = m_layout->AddDynamicPane("p", 0, params, 0);
    ASSERT_NE(pane, nullptr);
    const struct {
        uint8_t anchor;
        float tl[2], br[2];
    } quads[] = {{0x11, {-20, 10}, {20, -10}}, {0x00, {0, 0}, {40, -20}}, {0x22, {-40, 20}, {0, 0}}};
    for (const auto& q : quads) {
        pane->anchor = q.anchor;
        EXPECT_FLOAT_EQ(pane->GetCornerPoint(0).x, q.tl[0]) << int(q.anchor);
        EXPECT_FLOAT_EQ(pane->GetCornerPoint(0).y, q.tl[1]) << int(q.anchor);
        EXPECT_FLOAT_EQ(pane->GetCornerPoint(3).x, q.br[0]) << int(q.anchor);
        EXPECT_FLOAT_EQ(pane->GetCornerPoint(3).y, q.br[1]) << int(q.anchor);
    }
    pane->anchor = 0x11;
    pane->SetCornerPoint(1, 25, 12);
    pane->SetCornerPoint(4, 99, 99);
    pane->width = 400;
    EXPECT_FLOAT_EQ(pane->GetCornerPoint(1).x, 25);
    EXPECT_FLOAT_EQ(pane->GetCornerPoint(1).y, 12);
    EXPECT_FLOAT_EQ(pane->GetCornerPoint(2).x, -20) << "the others keep the quad they had";
    EXPECT_FLOAT_EQ(pane->GetCornerPoint(4).x, 0);
}

} // namespace canvas_pane_test
