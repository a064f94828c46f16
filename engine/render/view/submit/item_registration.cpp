// Culled item registration (see item_registration.h).

#include "engine/render/view/submit/item_registration.h"

#include "engine/render/view/common_view_setting.h"
#include "engine/render/view/item_list.h"
#include "engine/render/view/submit/submission.h"
#include "engine/render/view/view_frame.h"
#include "engine/render/view/view_object.h"

#include <cmath>

namespace quon {

bool ItemInRange(const jxgl::S_FLOAT_VECTOR4& centre, float r, const float rangeCentre[2], float R) {
    return std::fabs(centre.x - rangeCentre[0]) <= r + R && std::fabs(centre.z - rangeCentre[1]) <= r + R;
}

std::uint32_t RegisterViewItem(CViewObject* view, CQuonSystem*, std::uint32_t mask, const SViewItem& item,
                               ViewItemWriter write, const void* user) {
    CViewFrame* frame = view->CurrentFrame();
    if (frame == nullptr) return 0;
    const std::uint32_t cullMode =
        frame->commonSetting != nullptr ? frame->commonSetting->Word(E_CvsFrustumViewCullingType) : 0;
    std::uint32_t result = 0;
    std::uint32_t m = mask & view->activeMask.load(std::memory_order_acquire);
    while (m != 0) {
        const std::uint32_t i = static_cast<std::uint32_t>(__builtin_ctz(m));
        m &= m - 1;
        CViewRenderContext* context = frame->contexts[i];
        if (context == nullptr) continue;
        if (item.range == E_RangeItemRadius &&
            !ItemInRange(item.centre, item.radius, context->rangeCentre, context->rangeRadius)) {
            continue;
        }
        if (item.range == E_RangeMarker &&
            !ItemInRange(item.centre, item.radius, context->rangeCentre, context->markerRangeRadius)) {
            continue;
        }
        if (item.cull) {
            // The culling sphere lives in the frame arena; without room the test is skipped.
            if (auto* sphere = static_cast<jxgl::Sphere*>(frame->arena.Allocate(32))) {
                sphere->centre = {item.centre.x, item.centre.y, item.centre.z, 0.0f};
                sphere->radius = item.radius;
                if (IsBoundCulled(context, SViewBound::FromSphere(*sphere), cullMode)) continue;
            }
        }
        bool written = false;
        if (ViewItemList* list = context->itemLists[item.list]) {
            void* out[4] = {};
            if (AppendViewItems(list, 1, out)) {
                if (write != nullptr) write(out, user);
                written = true;
            }
        }
        if (written || !item.strict) result |= 1u << i;
    }
    return result;
}

} // namespace quon
