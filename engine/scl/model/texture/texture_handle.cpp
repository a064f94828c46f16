// Texture handle and texture source reference rules.

#include "engine/scl/model/texture/texture_handle.h"

namespace jxgl::scl {

void STextureHandle::Release() {
    if (jxgl::CResource* counted = Counted()) counted->Release();
    kind = kTextureHandleNone;
    slot = -1;
    object = nullptr;
    layout = nullptr;
}

STextureSource STextureSource::FromResource(void* resource) {
    STextureSource source;
    source.object = resource;
    source.isResource = 1;
    return source;
}

namespace texture_handle {
// A counted source of one kind, holding a reference of its own.
STextureSource CountedSource(jxgl::CResource* object, bool isRegion) {
    STextureSource source;
    source.object = object;
    source.isObject = isRegion ? 0 : 1;
    source.isRegion = isRegion ? 1 : 0;
    if (object) object->IncrementRefCount();
    return source;
}
} // namespace texture_handle

using namespace texture_handle;

STextureSource STextureSource::FromObject(jxgl::CResource* texture) { return CountedSource(texture, false); }

STextureSource STextureSource::FromRegion(jxgl::CResource* region) { return CountedSource(region, true); }

void STextureSource::Release() {
    if (isObject || isRegion) {
        if (object) static_cast<jxgl::CResource*>(object)->Release();
        if (isObject) {
            isObject = 0;
        } else {
            isRegion = 0;
        }
    } else {
        isResource = 0;
    }
    object = nullptr;
}

void STextureSource::FillHandle(STextureHandle* handle, CLayout* layout) const {
    if (!handle) return;
    if (isObject) {
        handle->kind = kTextureHandleObject;
        handle->object = object;
        if (object) static_cast<jxgl::CResource*>(object)->IncrementRefCount();
    } else if (isResource) {
        handle->kind = kTextureHandleResource;
        handle->object = object;
    } else if (isRegion) {
        handle->kind = kTextureHandleRegion;
        handle->object = object;
        if (object) static_cast<jxgl::CResource*>(object)->IncrementRefCount();
    }
    handle->layout = layout;
}

} // namespace jxgl::scl
