// The draw-list ring's set-up and teardown.

#include "engine/scl/render/layout_draw_list.h"

namespace jxgl::scl {

CLayoutDrawListRing::~CLayoutDrawListRing() {
    ReleaseCounted(m_glyphPageFont);
    ReleaseCounted(m_setup.jobQueue);
}

bool CLayoutDrawListRing::Init(const SLayoutDrawListSetup& setup) {
    if (setup.length == 0 || setup.length > 255) return false;
    CRenderJobQueue* queue = m_setup.jobQueue;
    m_setup = setup;
    m_setup.jobQueue = queue;
    ReplaceCounted(m_setup.jobQueue, setup.jobQueue);
    return true;
}

} // namespace jxgl::scl
