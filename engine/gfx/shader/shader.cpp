// Shader objects as draw code sees them.

#include "engine/gfx/shader/shader.h"

namespace jxgl {

bool CShader::HasName(const char* name) const {
    if (name == nullptr) return false;
    for (const std::string& entry : nameTable) {
        if (entry == name) return true;
    }
    return false;
}

} // namespace jxgl
