// Embedded camera loading (quon_camera.h).

#include "engine/scene/camera/quon_camera.h"

namespace jxgl {

void LoadEmbeddedCamera(CCamera& owner, const S_CAMERA& record) {
    const CCamera temporary(record);
    static_cast<S_CAMERA&>(owner) = static_cast<const S_CAMERA&>(temporary);
}

} // namespace jxgl
