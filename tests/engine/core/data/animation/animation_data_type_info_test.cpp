// Animation data types: descriptors, Memory objects made from their bytes, G1A objects
// waiting for their file, the bind flags each production mode asks for, and the references
// and memory every object gives back.

#include "engine/core/data/animation/animation_data_type_info.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/data/animation/animation_data_runtime.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace animation_data_type_info_test {

namespace {

using namespace quon::impl_jxgl;
using quon::CObjectRecord;
using quon::PropertyValue;

// The G1A file resource type as far as the tests need it: the data is test-owned.
class CTestG1AFileType final : public quon::IResourceTypeInfo {
public:
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "G1AFile";
        return out;
    }
    std::uint32_t GetHash() override { return quon::kG1AFileTypeHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kRootTypeHash : 0; }
    void* Load(quon::SResourceLoadRequest*, jxgl::IInputStream*) override { return nullptr; }
    void Release(quon::SResourceLoadRequest*, void*) override {}
};

// The data part of a record's instance, whatever its class (the model class begins with the
// animation interface, so the part does not sit at the instance's address).
const CG1AAnimationDataObjectBase* DataOf(const quon::IObjectTypeInfo* type, void* instance) {
    if (type == GetCameraG1AAnimationDataTypeInfo() || type == GetCameraMemoryAnimationDataTypeInfo()) {
        return static_cast<CG1ACameraAnimationDataObject*>(instance);
    }
    if (type == GetShapeG1AAnimationDataTypeInfo() || type == GetShapeMemoryAnimationDataTypeInfo()) {
        return static_cast<CG1AShapeAnimationDataObject*>(instance);
    }
    return static_cast<CG1AModelAnimationDataObject*>(instance);
}

constexpr std::uint32_t kFile = 0xF11Eu;
constexpr std::uint32_t kOtherFile = 0xF22Eu;  // a resource of another type
constexpr std::uint32_t kAbsent = 0xABCDu;

class AnimationDataTypeInfo : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &fileType, GetModelG1AAnimationDataTypeInfo(),
                          GetCameraG1AAnimationDataTypeInfo(), GetShapeG1AAnimationDataTypeInfo(),
                          GetModelMemoryAnimationDataTypeInfo(), GetCameraMemoryAnimationDataTypeInfo(),
                          GetShapeMemoryAnimationDataTypeInfo()});
        const quon::SResourceTableRecord records[] = {{kFile, quon::kG1AFileTypeHash, 0},
                                                      {kOtherFile, fixture.thing.GetHash(), 0}};
        ASSERT_TRUE(system()->GetResourceManager().BuildTable(system(), records, 2));
    }
    void TearDown() override {
        for (quon::CResourceHeader* entry : loaded) system()->GetResourceManager().FinishUnload(entry);
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }
    quon::CResourceHeader* Entry(std::uint32_t hash) { return system()->FindResourceByHash(hash); }
    void FinishLoading(std::uint32_t hash, quon::SG1AFileResource* file) {
        quon::CResourceHeader* entry = Entry(hash);
        system()->GetResourceManager().BeginLoad(entry);
        system()->GetResourceManager().FinishLoad(entry, file, 1);
        loaded.push_back(entry);
    }
    CObjectRecord* CreateG1A(quon::IObjectTypeInfo* type, std::uint32_t fileHash, std::uint32_t option = 0) {
        const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
        const PropertyValue values[] = {{u32, quon::TypePathHash("G1AFileResourceHash"), nullptr, 1, &fileHash},
                                        {u32, quon::TypePathHash("OptionFlag"), nullptr, 1, &option}};
        const quon::PropertyValueList list{2, values};
        return system()->CreateObject(nullptr, type, &list, 0);
    }

    CTestG1AFileType fileType;
    test::QuonSystemFixture fixture;
    std::vector<quon::CResourceHeader*> loaded;
};

TEST_F(AnimationDataTypeInfo, SixTypesAnswerTheirPathsAndDescriptors) {
    struct Case {
        quon::IObjectTypeInfo* type;
        const char* path;
        std::vector<std::pair<std::uint32_t, const char*>> descriptors;
    };
    const std::vector<std::pair<std::uint32_t, const char*>> g1a = {{0x05000001u, "G1AFileResourceHash"},
                                                                    {0x05000001u, "OptionFlag"}};
    const std::vector<std::pair<std::uint32_t, const char*>> memory = {
        {0x01000000u, "ByteCode"}, {0x05000001u, "ResourceType"}, {0x05000001u, "OptionFlag"}};
    const Case cases[] = {
        {GetModelG1AAnimationDataTypeInfo(), "TypeInfo::Object::Animation::Data::Model::G1A", g1a},
        {GetCameraG1AAnimationDataTypeInfo(), "TypeInfo::Object::Animation::Data::Camera::G1A", g1a},
        {GetShapeG1AAnimationDataTypeInfo(), "TypeInfo::Object::Animation::Data::Shape::G1A", g1a},
        {GetModelMemoryAnimationDataTypeInfo(), "TypeInfo::Object::Animation::Data::Model::Memory", memory},
        {GetCameraMemoryAnimationDataTypeInfo(), "TypeInfo::Object::Animation::Data::Camera::Memory", memory},
        {GetShapeMemoryAnimationDataTypeInfo(), "TypeInfo::Object::Animation::Data::Shape::Memory", memory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = c.path;
        const std::size_t last = path.rfind("::");
        const char* text = nullptr;
        EXPECT_EQ(*c.type->GetName(&text), path.substr(last + 2));
        EXPECT_STREQ(*c.type->GetDescription(&text), "");
        EXPECT_EQ(c.type->GetHash(), quon::TypePathHash(c.path));
        EXPECT_EQ(FindAnimationDataTypeInfo(c.type->GetHash()), c.type);
        EXPECT_EQ(c.type->GetParentCount(), 1u);
        EXPECT_EQ(c.type->GetParentHash(0), quon::TypePathHash(path.substr(0, last)));
        EXPECT_EQ(c.type->GetParentHash(1), 0u);
        EXPECT_FALSE(c.type->IsNullType());
        EXPECT_TRUE(c.type->RecordHook(nullptr, system()));
        EXPECT_EQ(c.type->GetLayoutDescriptors(nullptr, 4, 0), 0u);
        quon::PropertyDescriptor out[4];
        ASSERT_EQ(c.type->GetDescriptors(out, 4, 0), c.descriptors.size());
        for (std::size_t i = 0; i < c.descriptors.size(); ++i) {
            EXPECT_EQ(out[i].typeCode, c.descriptors[i].first);
            EXPECT_STREQ(out[i].name, c.descriptors[i].second);
            EXPECT_EQ(out[i].nameHash, quon::TypePathHash(c.descriptors[i].second));
            const std::string annotation = reinterpret_cast<const char*>(out[i].annotation);
            EXPECT_EQ(annotation.rfind("<Comment>", 0), 0u) << annotation;
        }
        EXPECT_EQ(c.type->GetDescriptors(out, 4, 1), c.descriptors.size() - 1);
        EXPECT_EQ(c.type->GetDescriptors(out, 4, 3), 0u);
    }
    quon::PropertyDescriptor d;
    ASSERT_TRUE(GetModelG1AAnimationDataTypeInfo()->FindDescriptor(quon::TypePathHash("G1AFileResourceHash"), &d));
    EXPECT_STREQ(reinterpret_cast<const char*>(d.annotation),
                 "<Comment>Hash value of G1A file resource name.</Comment><Type Optional=\"FALSE\" Shared=\"TRUE\" "
                 "QueryCondition=\"\">TypeInfo::Resource::JXGL::G1AFile</Type><UnitCount>1</UnitCount>");
    ASSERT_TRUE(GetShapeMemoryAnimationDataTypeInfo()->FindDescriptor(quon::TypePathHash("ResourceType"), &d));
    EXPECT_STREQ(reinterpret_cast<const char*>(d.annotation),
                 "<Comment>Enum of QUON_ANIMATION_RESOURCE_TYPE.</Comment><EnumName>QUON_ANIMATION_RESOURCE_TYPE"
                 "</EnumName><DefaultValues>\"0\"</DefaultValues><UnitCount>1</UnitCount>");
}

TEST_F(AnimationDataTypeInfo, MemoryObjectsCopyTheirBytesAndAreReadyAtOnce) {
    const std::vector<std::uint8_t> bytes = {'G', '1', 'A', '_', 1, 2, 3, 4, 5};
    for (quon::IObjectTypeInfo* type : std::initializer_list<quon::IObjectTypeInfo*>{
             GetModelMemoryAnimationDataTypeInfo(), GetCameraMemoryAnimationDataTypeInfo(),
             GetShapeMemoryAnimationDataTypeInfo()}) {
        for (std::uint32_t resourceType : {0u, 7u}) {
            SCOPED_TRACE(type->GetHash());
            const std::uint64_t before = Used();
            std::uint32_t option = 0x12u;
            std::vector<std::uint8_t> source = bytes;
            const PropertyValue values[] = {
                {quon::MakeTypeCode(quon::E_PropertyUInt8, 9), quon::TypePathHash("ByteCode"), nullptr, 1, source.data()},
                {quon::MakeTypeCode(quon::E_PropertyUInt32, 1), quon::TypePathHash("ResourceType"), nullptr, 1, &resourceType},
                {quon::MakeTypeCode(quon::E_PropertyUInt32, 1), quon::TypePathHash("OptionFlag"), nullptr, 1, &option}};
            const quon::PropertyValueList list{3, values};
            CObjectRecord* record = system()->CreateObject(nullptr, type, &list, 0);
            ASSERT_NE(record, nullptr);
            EXPECT_TRUE(record->IsReady());
            const CG1AAnimationDataObjectBase* object = DataOf(type, record->instance);
            ASSERT_NE(object->GetData(), nullptr);
            EXPECT_NE(object->GetData(), source.data()) << "a copy, not the caller's bytes";
            std::memset(source.data(), 0, source.size());
            EXPECT_EQ(std::memcmp(object->GetData(), bytes.data(), bytes.size()), 0);
            const bool camera = type == GetCameraMemoryAnimationDataTypeInfo();
            EXPECT_EQ(object->GetFlags(), camera ? 0u : 0x12u) << "ResourceType takes no part";
            record->Release(nullptr, system());
            EXPECT_EQ(Used(), before) << "object and copy given back";
        }
    }
}

TEST_F(AnimationDataTypeInfo, MemoryObjectsNeedTheirByteCode) {
    const std::uint64_t before = Used();
    std::uint32_t option = 0;
    const PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt32, 1), quon::TypePathHash("OptionFlag"), nullptr,
                              1, &option};
    const quon::PropertyValueList list{1, &value};
    EXPECT_EQ(system()->CreateObject(nullptr, GetModelMemoryAnimationDataTypeInfo(), &list, 0), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST_F(AnimationDataTypeInfo, WithoutAFileTheObjectIsReadyWithNoData) {
    for (std::uint32_t hash : {0u, kAbsent, kOtherFile}) {
        SCOPED_TRACE(hash);
        CObjectRecord* record = CreateG1A(GetModelG1AAnimationDataTypeInfo(), hash, 5);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsReady());
        auto* object = static_cast<CG1AModelAnimationDataObject*>(record->instance);
        EXPECT_EQ(object->GetData(), nullptr);
        EXPECT_EQ(object->GetFlags(), 5u);
        EXPECT_EQ(quon::GetFirstRecordResource(record), nullptr);
        record->Release(nullptr, system());
    }
    EXPECT_EQ(Entry(kOtherFile)->GetRefCount(), 0u) << "a resource of another type is not held";
}

TEST_F(AnimationDataTypeInfo, AnObjectWaitsForItsFileThenBindsOnceAndGivesTheFileBack) {
    const std::uint64_t before = Used();
    CObjectRecord* record = CreateG1A(GetShapeG1AAnimationDataTypeInfo(), kFile);
    ASSERT_NE(record, nullptr);
    quon::CResourceHeader* entry = Entry(kFile);
    EXPECT_EQ(entry->GetRefCount(), 1u) << "the object's reference requests the load";
    EXPECT_TRUE(system()->GetResourceManager().IsRequested(entry->id));
    EXPECT_EQ(quon::GetFirstRecordResource(record), entry);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system()));
    EXPECT_FALSE(record->ProceedSetup(nullptr, system()));
    auto* object = static_cast<CG1AShapeAnimationDataObject*>(record->instance);
    EXPECT_EQ(object->GetData(), nullptr);

    static const std::uint8_t g1a[16] = {'_', 'A', '1', 'G'};
    quon::SG1AFileResource file{g1a, 0, 2};
    FinishLoading(kFile, &file);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_TRUE(record->IsReady());
    EXPECT_EQ(object->GetData(), g1a);
    EXPECT_EQ(object->GetFlags(), kAnimationFlagB);
    file.data = nullptr;  // a later poll must not bind again
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_EQ(object->GetData(), g1a);

    record->Release(nullptr, system());
    EXPECT_EQ(entry->GetRefCount(), 0u);
    EXPECT_EQ(Used(), before);
}

TEST_F(AnimationDataTypeInfo, TheFileModeChoosesTheBindFlags) {
    static const std::uint8_t g1a[16] = {};
    quon::SG1AFileResource file{g1a, 0, 0};
    FinishLoading(kFile, &file);
    struct Case {
        std::uint32_t mode;
        std::uint32_t modelFlags;   // model and shape: flag A = bit 31, flag B = bit 30
        std::uint32_t cameraFlags;  // camera keeps no flags
    };
    const Case cases[] = {{0, 0, 0}, {1, kAnimationFlagA, 0}, {2, kAnimationFlagB, 0}, {3, kAnimationFlagA, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        file.mode = c.mode;
        for (quon::IObjectTypeInfo* type : std::initializer_list<quon::IObjectTypeInfo*>{
                 GetModelG1AAnimationDataTypeInfo(), GetShapeG1AAnimationDataTypeInfo(),
                 GetCameraG1AAnimationDataTypeInfo()}) {
            CObjectRecord* record = CreateG1A(type, kFile, 0x3u);
            ASSERT_NE(record, nullptr);
            EXPECT_TRUE(record->IsReady()) << "a loaded file binds during creation";
            const CG1AAnimationDataObjectBase* object = DataOf(type, record->instance);
            EXPECT_EQ(object->GetData(), g1a);
            const bool camera = type == GetCameraG1AAnimationDataTypeInfo();
            EXPECT_EQ(object->GetFlags(), camera ? c.cameraFlags : (c.modelFlags | 0x3u));
            record->Release(nullptr, system());
        }
    }
    EXPECT_EQ(Entry(kFile)->GetRefCount(), 0u);
}

TEST(AnimationDataObject, OptionFlagKeepsTheTopBitAndBindSetsBothFlags) {
    CG1AModelAnimationDataObject model;
    model.Bind(nullptr, true, false);
    model.SetOptionFlag(0xFFFFFFFFu & ~kAnimationFlagA);
    EXPECT_EQ(model.GetFlags(), 0xFFFFFFFFu);
    model.SetOptionFlag(0x80000001u);
    EXPECT_EQ(model.GetFlags(), 0x80000001u) << "the option's own top bit does not reach the word";
    model.Bind(&model, false, true);
    EXPECT_EQ(model.GetFlags(), 0x40000001u);
    EXPECT_EQ(model.GetData(), &model);
    model.Bind(nullptr, false);
    EXPECT_EQ(model.GetData(), nullptr);
    CG1ACameraAnimationDataObject camera;
    camera.SetOptionFlag(7);
    camera.Bind(&camera, true);
    EXPECT_EQ(camera.GetFlags(), 0u);
    EXPECT_EQ(camera.GetData(), &camera);
}

TEST(AnimationDataObject, ModelTypesHoldTheAnimationInterfaceAndNothingSamplesWithoutTheRuntime) {
    for (quon::IObjectTypeInfo* type : std::initializer_list<quon::IObjectTypeInfo*>{
             GetModelG1AAnimationDataTypeInfo(), GetModelMemoryAnimationDataTypeInfo()}) {
        EXPECT_NE(dynamic_cast<quon::IModelAnimationTypeInfo*>(type), nullptr);
    }
    for (quon::IObjectTypeInfo* type : std::initializer_list<quon::IObjectTypeInfo*>{
             GetCameraG1AAnimationDataTypeInfo(), GetShapeMemoryAnimationDataTypeInfo()}) {
        EXPECT_EQ(dynamic_cast<quon::IModelAnimationTypeInfo*>(type), nullptr) << "not read through the interface";
    }
    ASSERT_EQ(quon::GetAnimationDataRuntime(), nullptr) << "the core test links no animation runtime";
    static const std::uint8_t block[64] = {'_', 'A', '1', 'G'};
    CG1AModelAnimationDataObject model;
    EXPECT_EQ(model.GetHeaderWord(), kAnimationHeaderDataFlag) << "unbound: data flag, not valid";
    model.Bind(block, sizeof block, false, false);
    EXPECT_FALSE(model.IsValid(nullptr, nullptr, 0.0f));
    EXPECT_EQ(model.GetChannelCount(0.0f), 0u);
    EXPECT_EQ(model.GetChannelJointId(0, 0.0f), -1);
    quon::ChannelSample sample;
    EXPECT_EQ(model.SampleChannel(0, 0.0f, &sample), 0u);
    model.Apply(nullptr, nullptr, 1.0f, 0.0f, -1.0f, 0, false, nullptr, nullptr);  // writes nothing, no crash
}

} // namespace

}  // namespace animation_data_type_info_test
