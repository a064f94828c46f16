// PostEffectShader and PostEffect3Shader over a fake post-effect loader: hosts interned in
// the cache, the work textures an effect asks for while it loads (32 numbered slots, named
// slots in their colour space, textures or targets), effects that do not load, and the
// post-effect-3 host rendering through its runtime.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/post_effect_types.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"
#include "platform/gpu/gpu_device.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/engine/scene/render_object/fake_post_effect_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace post_effect_types_test {

namespace ij = quon::impl_jxgl;
using quon::CObjectRecord;

using fake_post_effect_loader::CFakeLoader;

class PostEffects : public testing::Test {
protected:
    void SetUp() override {
        renderer.SetRenderSize(64, 32);
        ij::SetCurrentRenderer(&renderer);
        previous = ij::SetPostEffectLoaderInstance(&loader);
        fixture.Register({&fixture.root, &fixture.object, &render, &state, &texture, &targets,
                          ij::GetPlaneTextureObjectTypeInfo(), ij::GetPlaneRenderTargetObjectTypeInfo(),
                          ij::GetPostEffectShaderObjectTypeInfo(), ij::GetPostEffect3ShaderObjectTypeInfo()});
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
        before = fixture.services.Allocator().GetUsedSize();
    }
    void TearDown() override {
        for (CObjectRecord* r : made) r->Release(nullptr, fixture.system.get());
        // Twice: a host let go in the first flush gives up its work textures to the list.
        renderer.GetDeferredReleaseList().ProcessStep(true);
        renderer.GetDeferredReleaseList().ProcessStep(true);
        EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);  // hosts, holders and textures all freed
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetPostEffectLoaderInstance(previous);
        ij::SetCurrentRenderer(nullptr);
    }
    CObjectRecord* Create(quon::IObjectTypeInfo* type, const std::vector<std::uint8_t>& bytes) {
        quon::PropertyValue value;
        value.typeCode = 0x1000000u | static_cast<std::uint32_t>(bytes.size());
        value.nameHash = quon::TypePathHash("ByteCode");
        value.data = bytes.data();
        const quon::PropertyValueList list{1, &value};
        CObjectRecord* record = fixture.system->CreateObject(nullptr, type, &list, 0);
        if (record != nullptr) made.push_back(record);
        return record;
    }
    static ij::CPostEffectHostBase* Host(CObjectRecord* record) {
        auto* holder = static_cast<ij::CRenderStateHolder*>(record->instance);
        return static_cast<ij::CPostEffectHostBase*>(holder->handle->PointerAt<jxgl::CResource>(0));
    }

    CFakeLoader loader;
    ij::IPostEffectLoader* previous = nullptr;
    ij::CVantorRenderer renderer;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType state{"State", ij::kRenderStateFolderHash, {ij::kRenderFolderHash}};
    test::TestType texture{"Texture", ij::kRenderTextureFolderHash, {ij::kRenderFolderHash}};
    test::TestType targets{"RenderTarget", ij::kRenderTargetFolderHash, {ij::kRenderTextureFolderHash}};
    test::QuonSystemFixture fixture;
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    std::uint64_t before = 0;
};

TEST_F(PostEffects, ThirtyTwoNumberedWorkTexturesAndNoMore) {
    std::vector<std::uint8_t> bytes = {'E'};
    for (int i = 0; i < 33; ++i) bytes.insert(bytes.end(), {3, 0, 0, 0});
    CObjectRecord* record = Create(ij::GetPostEffectShaderObjectTypeInfo(), bytes);
    ASSERT_TRUE(record && record->instance);
    ASSERT_EQ(loader.made.size(), 33u);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(loader.made[i]) << i;
    EXPECT_FALSE(loader.made[32]);
    ij::CPostEffectHostBase* host = Host(record);
    EXPECT_EQ(host->workTextures[31]->typeInfo, ij::GetPlaneRenderTargetObjectTypeInfo());  // kind 3: a target
    EXPECT_EQ(renderer.GetPostEffectLoader()->Owner(), nullptr);  // the owner is only set while loading
    EXPECT_NE(host->technique, nullptr);
}

TEST_F(PostEffects, NamedSlotsKeepTheirColourSpaceKindAndDoNotLeakWhenAskedAgain) {
    // kind 1 in colour space 1 (made in 0); kind 0 a dynamic texture in colour space 1; kind 0 again.
    CObjectRecord* record = Create(ij::GetPostEffectShaderObjectTypeInfo(), {'E', 1, 1, 0, 0, 0, 1, 0, 1});
    ASSERT_TRUE(record && record->instance);
    ij::CPostEffectHostBase* host = Host(record);
    auto slotOf = [](CObjectRecord* r) { return static_cast<ij::ITextureObject*>(r->instance)->GetSlot(); };
    EXPECT_FALSE(slotOf(host->workTexture1)->SrgbSelected());
    ASSERT_EQ(host->workTexture0->typeInfo, ij::GetPlaneTextureObjectTypeInfo());
    EXPECT_TRUE(slotOf(host->workTexture0)->SrgbSelected());
    EXPECT_EQ(slotOf(host->workTexture0)->resource->Desc().usage, platform::gpu::Usage::Dynamic);  // Usage 1
    const size_t pending = renderer.GetDeferredReleaseList().PendingCount();
    jxgl::CResource* again = host->CreateWorkTexture(8, 8, 0, 0, false, false, 0);
    ASSERT_NE(again, nullptr);
    again->Release();
    EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), pending + 1);  // the earlier texture is let go
    EXPECT_EQ(host->CreateWorkTexture(8, 8, 0, 0, false, false, 5), nullptr);
}

TEST_F(PostEffects, EffectsThatDoNotLoadMakeNoObject) {
    for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{'X', 3, 0, 0, 0}, std::vector<std::uint8_t>{}}) {
        CObjectRecord* record = Create(ij::GetPostEffectShaderObjectTypeInfo(), bytes);
        EXPECT_TRUE(record == nullptr || record->instance == nullptr);
    }
}

TEST_F(PostEffects, PostEffect3HostsRenderThroughTheirRuntimeAndBuiltInsComeFromDescriptions) {
    CObjectRecord* record = Create(ij::GetPostEffect3ShaderObjectTypeInfo(), {'E'});
    ASSERT_TRUE(record && record->instance);
    auto* host = static_cast<ij::CPostEffect3ShaderObject*>(Host(record));
    ASSERT_EQ(host->runtime, loader.runtime);
    std::uint8_t request[40] = {1, 0};
    EXPECT_EQ(host->Render(device, request, 0), nullptr);
    EXPECT_EQ(loader.runtime->lastRequest[1], 1);
    EXPECT_EQ(request[1], 0);  // the caller's request is not touched

    const int description = 0;
    ij::CRenderStateHolder* builtIn =
        ij::CreatePostEffectHostFromDescription(fixture.system.get(), &renderer, &description, 64, 32);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->handle->Kind(), quon::RenderValuePostEffect);
    EXPECT_EQ(ij::CreatePostEffectHostFromDescription(fixture.system.get(), &renderer, nullptr, 64, 32), nullptr);
    ij::DestroyStateHolder(fixture.system.get(), builtIn);
}

} // namespace post_effect_types_test
