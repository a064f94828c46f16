#pragma once
// Test support: a View with one frame set up by hand (a large arena, `subViews` render
// contexts with the same camera looking down -z from (0, 0, 10)), and a drawable with
// opaque and alpha items.

#include "engine/core/object/object_record.h"
#include "engine/render/view/render_context.h"
#include "engine/render/view/submit/submission.h"
#include "engine/render/view/view_object.h"
#include "engine/scene/display/draw_item.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace view_fixture {

struct ViewFixture {
    quon::CViewObject view{quon::SViewSettings{}, nullptr};
    std::unique_ptr<std::uint8_t[]> block;
    quon::impl_jxgl::CQUONCamera camera;
    quon::SCommonViewSetting common = quon::SCommonViewSetting::AbsentValues();
    quon::CObjectRecord* renderList[16] = {};

    ViewFixture(std::uint32_t subViews, std::uint32_t listCapacity, std::uint32_t arenaBytes = 8u << 20)
        : block(new std::uint8_t[arenaBytes + 16]) {
        camera.Setup({0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 1000.0f, 1.0f, 0.0f);
        quon::CViewFrame& frame = view.frames[0];
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(block.get()) + 15) & ~std::uintptr_t{15});
        frame.arena.Reset(aligned, arenaBytes);
        frame.state.store(1);
        frame.commonSetting = &common;
        frame.renderList = renderList;
        frame.renderListCapacity = sizeof(renderList);
        std::uint32_t mask = 0;
        for (std::uint32_t i = 0; i < subViews; ++i) {
            auto* lists = static_cast<quon::DisplayList*>(frame.arena.Allocate(sizeof(quon::DisplayList) * quon::E_ViewListCount));
            auto** slots = static_cast<void**>(frame.arena.Allocate(std::uint64_t{listCapacity} * 8 * quon::E_ViewListCount));
            for (std::uint32_t l = 0; l < quon::E_ViewListCount; ++l) {
                new (&lists[l]) quon::DisplayList;
                quon::InitDisplayList(&lists[l], slots + std::uint64_t{l} * listCapacity, listCapacity);
            }
            quon::SRenderContextDesc desc;
            desc.camera = &camera;
            desc.displaySetCapacity = 16;
            desc.lists = lists;
            desc.listCount = quon::E_ViewListCount;
            frame.contexts[i] = quon::CreateViewRenderContext(&frame.arena, desc);
            mask |= 1u << i;
        }
        view.activeMask.store(mask);
        view.current.store(&frame);
    }
    ~ViewFixture() {
        for (auto*& c : view.frames[0].contexts) {
            quon::DestroyViewRenderContext(c);
            c = nullptr;
        }
        view.frames[0].commonSetting = nullptr;
        view.current.store(nullptr);
        view.frames[0].state.store(0);
    }
    quon::CViewRenderContext* Context(std::uint32_t i) { return view.frames[0].contexts[i]; }
};

/// A drawable with `opaque` and `alpha` items; its sort depth and detail key are fixed.
struct Drawable final : quon::IViewDrawable {
    std::uint32_t opaque = 1;
    std::uint32_t alpha = 0;
    float depth = 5.0f;
    float detail = 1.0f;
    std::uint32_t asked = 0;
    quon::DrawItem source[4] = {};

    float GetDetailKey(std::uint32_t, float) override { return detail; }
    const quon::DrawItem* GetItems(std::uint32_t index, float, std::uint32_t* count) override {
        ++asked;
        *count = index == 0 ? opaque : index == 1 ? alpha : 0;
        return source;
    }
    std::uint32_t WriteItems(std::uint32_t, float, quon::DrawItem*, std::uint32_t count) override { return count; }
    float GetSortDepth() override { return depth; }
};

inline quon::SViewBound BoxAt(float x, float y, float z) {
    jxgl::Aabb box;
    box.max = {x + 1, y + 1, z + 1, 0};
    box.min = {x - 1, y - 1, z - 1, 0};
    return quon::SViewBound::FromAabb(box);
}

} // namespace view_fixture
