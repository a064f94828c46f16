#pragma once
// A post-effect loader for tests: effect bytes are 'E' followed by work-texture requests
// {slot kind, colour space, render target, dynamic}, each made while the effect loads; any
// other first byte does not load. Descriptions load when given; runtimes record the last
// request they rendered.

#include "engine/core/services/resource_base.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/render_object/post_effect_types.h"
#include "engine/render/post_effect_loader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace fake_post_effect_loader {

namespace ij = quon::impl_jxgl;

class CFakeTechnique final : public jxgl::CResource {
public:
    CFakeTechnique() { IncrementRefCount(); }
    void OnFinalRelease() override { delete this; }
};

class CFakeEffect final : public ij::IPostEffect {
public:
    CFakeEffect() { IncrementRefCount(); }
    ~CFakeEffect() override { technique->Release(); }
    jxgl::CResource* GetTechnique(std::uint32_t index) override { return index == 0 ? technique : nullptr; }
    void OnFinalRelease() override { delete this; }
    CFakeTechnique* technique = new CFakeTechnique;
};

class CFakeRuntime final : public ij::IPostEffectRuntime {
public:
    CFakeRuntime() { IncrementRefCount(); }
    jxgl::CResource* Render(jxgl::CGraphicsDevice*, std::uint8_t* request, std::uint64_t) override {
        std::memcpy(lastRequest, request, sizeof lastRequest);
        return nullptr;
    }
    void OnFinalRelease() override { delete this; }
    std::uint8_t lastRequest[40] = {};
};

class CFakeLoader final : public ij::IPostEffectLoader {
public:
    ij::IPostEffect* LoadPostEffect(ij::CPostEffectLoadContext* context, jxgl::IInputStream& stream, std::uint32_t,
                                    std::uint32_t) override {
        std::vector<std::uint8_t> bytes(4096);
        bytes.resize(stream.ReadBytes(bytes.data(), 0, bytes.size()));
        if (bytes.empty() || bytes[0] != 'E') return nullptr;
        for (size_t i = 1; i + 4 <= bytes.size(); i += 4) {
            jxgl::CResource* texture =
                context->Owner()->CreateWorkTexture(16, 8, 0, bytes[i + 1], bytes[i + 2] != 0, bytes[i + 3] != 0, bytes[i]);
            made.push_back(texture != nullptr);
            if (texture != nullptr) texture->Release();
        }
        return new CFakeEffect;
    }
    ij::IPostEffect* LoadPostEffectFromDescription(ij::CPostEffectLoadContext*, const void* description, std::uint32_t,
                                                   std::uint32_t) override {
        return description != nullptr ? new CFakeEffect : nullptr;
    }
    ij::IPostEffectRuntime* CreateRuntime(ij::IPostEffectHost*, jxgl::IMemoryAllocator*) override {
        runtime = new CFakeRuntime;
        return runtime;
    }
    ij::IPostEffect* LoadPostEffectPackage(ij::CPostEffectLoadContext* context, jxgl::IInputStream& stream,
                                           jxgl::CGraphicsDevice*, std::uint32_t w, std::uint32_t h,
                                           ij::IPostEffectRuntime*) override {
        return LoadPostEffect(context, stream, w, h);
    }
    ij::IPostEffect* LoadPostEffectPackageFromDescription(ij::CPostEffectLoadContext*, const void*, jxgl::CGraphicsDevice*,
                                                          std::uint32_t, std::uint32_t, ij::IPostEffectRuntime*) override {
        return new CFakeEffect;
    }
    std::vector<bool> made;
    CFakeRuntime* runtime = nullptr;
};

} // namespace fake_post_effect_loader
