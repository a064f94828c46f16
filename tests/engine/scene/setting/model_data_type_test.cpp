// The model data resource type: a load through the type gives the render set of a
// builder-written model on the process-wide device and its release gives everything back; a
// damaged file loads nothing; "@" mesh names are hexadecimal hashes; the registration step
// puts the type (in the form the options ask for) into the catalogue's model data row.

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/setting/model_data_type.h"
#include "engine/scene/setting/model_render_set.h"
#include "tests/engine/scene/model/model_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace model_data_type_test {

class ModelDataType : public model_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = &services.Allocator();
        setup.objectCapacity = 16;
        system = std::make_unique<quon::CQuonSystem>(setup);
        jxgl::SetGraphicsDevice(device);
    }
    void TearDown() override {
        jxgl::SetGraphicsDevice(nullptr);
        system->Shutdown();
        system.reset();
        ModelTest::TearDown();
    }
    void* LoadThrough(quon::CModelDataTypeInfo& type, const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        quon::SResourceLoadRequest request;
        request.system = system.get();
        request.stream = &stream;
        request.unpackedSize = bytes.size();
        return type.Load(&request, &stream);
    }
    std::unique_ptr<quon::CQuonSystem> system;
};

TEST_F(ModelDataType, LoadsTheRenderSetAndReleasesEverything) {
    const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(quon::kModelDataResourceTypeHash);
    ASSERT_NE(row, nullptr);
    quon::CModelDataTypeInfo type(0);
    const char* name = nullptr;
    EXPECT_STREQ(*type.GetName(&name), "ModelData");
    const Mark mark = Now();
    void* data = LoadThrough(type, tools::WriteG1M(model_test::FullModel()));
    ASSERT_NE(data, nullptr);
    auto* set = static_cast<quon::ModelRenderSet*>(data);
    EXPECT_NE(set->model, nullptr);
    EXPECT_GT(set->drawItemCount, 0u);
    EXPECT_GT(test::LastNullGpu()->LiveObjects(), mark.gpuObjects) << "buffers on the process-wide device";
    type.Release(nullptr, data);
    ExpectBackTo(mark, "released");

    std::vector<std::uint8_t> cut = tools::WriteG1M(model_test::FullModel());
    cut.resize(cut.size() / 2);
    EXPECT_EQ(LoadThrough(type, cut), nullptr);
    ExpectBackTo(mark, "a cut file leaves nothing");
}

TEST_F(ModelDataType, AtNamesAreHexadecimalHashes) {
    quon::CModelDataLoadCallbacks callbacks(&services.Allocator());
    const struct {
        const char* text;
        std::uint32_t maxLength;
        std::uint32_t hash;
    } cases[] = {{"@1a2B3c4D", 16, 0x1A2B3C4Du}, {"@ff", 16, 0xFFu}, {"@123456789", 16, 0x12345678u},
                 {"@12345678", 4, 0x123u}};
    for (const auto& c : cases) EXPECT_EQ(callbacks.HashName(c.text, c.maxLength), c.hash) << c.text;
    for (const char* plain : {"@", "@xyz", "body", ""})
        EXPECT_EQ(callbacks.HashName(plain, 16), jxgl::HashModelName(plain, 16)) << plain;
}

TEST_F(ModelDataType, TheRegistrationStepFollowsTheOptions) {
    ASSERT_TRUE(quon::InstallModelDataTypeRegistrationStep());
    const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(quon::kModelDataResourceTypeHash);
    ASSERT_NE(row, nullptr);
    for (std::uint32_t flags : {0u, quon::kDisableModelGroupBuffer}) {
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = &services.Allocator();
        setup.objectCapacity = 16;
        quon::CQuonSystem registry(setup);
        ASSERT_TRUE(registry.BeginTypeRegistration(8));
        quon::TypeRegistrationOptions options;
        options.flags = flags;
        quon::STypeStepArguments arguments;
        arguments.options = &options;
        EXPECT_TRUE(quon::RunTypeCatalogueStep(&registry, *row, arguments));
        ASSERT_TRUE(registry.CloseTypeRegistration());
        auto* type = dynamic_cast<quon::CModelDataTypeInfo*>(registry.FindTypeInfo(quon::kModelDataResourceTypeHash));
        ASSERT_NE(type, nullptr) << flags;
        EXPECT_EQ(type->GetModelGroupBufferOff(), flags);
        registry.Shutdown();
    }
    quon::RemoveModelDataTypeRegistrationStep();
    EXPECT_EQ(quon::GetInstalledTypeRegistrationStep(quon::kModelDataResourceTypeHash), nullptr);
}

} // namespace model_data_type_test
