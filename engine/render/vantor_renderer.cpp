// The renderer base: its out-of-line members (the rest lives in the header while it is
// this small).

#include "engine/render/vantor_renderer.h"

namespace quon::impl_jxgl {

CVantorRenderer::~CVantorRenderer() = default;

} // namespace quon::impl_jxgl
