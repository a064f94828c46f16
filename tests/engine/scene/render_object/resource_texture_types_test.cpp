// The texture object types fed from elsewhere: Static (a container's texture by TID),
// StaticForPym (filled once from its image, its reference given back even when the image
// never came), Video (the fixed-name object's frame, or a source's) and CombinedArray (the
// containers a bind table's rows name, combined into one array).

#include "engine/core/database/data_file_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/resource_texture_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/bind_table/texture_bind_table.h"
#include "engine/scene/bind_table/texture_bind_table_types.h"
#include "engine/scene/image/tga_file.h"
#include "platform/gpu/null_gpu_device.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/scene/texture_bind_table_writer.h"
#include "tools/gfx/texture_container_writer.h"
#include "tools/scene/tga_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace resource_texture_types_test {

namespace ij = quon::impl_jxgl;
using quon::CObjectRecord;
using quon::PropertyValue;

PropertyValue Value(uint32_t typeCode, const char* name, const void* data) {
    PropertyValue v;
    v.typeCode = typeCode;
    v.nameHash = quon::TypePathHash(name);
    v.name = name;
    v.data = data;
    return v;
}

// A resource type whose data the tests hand over themselves.
class CTestFileType final : public quon::IResourceTypeInfo {
public:
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "TestFile";
        return out;
    }
    std::uint32_t GetHash() override { return kHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kRootTypeHash : 0; }
    void* Load(quon::SResourceLoadRequest*, jxgl::IInputStream*) override { return nullptr; }
    void Release(quon::SResourceLoadRequest*, void*) override {}
    static constexpr std::uint32_t kHash = 0x7E57F11Eu;
};

constexpr uint32_t kContainer = 0xC0, kImage = 0x1A, kBindTable = 0xB1, kMemberFileA = 0xFA, kMemberFileB = 0xFB;

class ResourceTextures : public testing::Test {
protected:
    void SetUp() override {
        ij::SetCurrentRenderer(&renderer);
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &render, &texture, &state, &fileType,
                          ij::GetStaticTextureObjectTypeInfo(), ij::GetStaticForPymTextureObjectTypeInfo(),
                          ij::GetVideoTextureObjectTypeInfo(), ij::GetCombinedArrayTextureObjectTypeInfo(),
                          ij::GetPlaneTextureObjectTypeInfo(), quon::GetTgaFileTypeInfo(),
                          quon::GetTextureBindTableCsvFileTypeInfo()});
        const quon::SResourceTableRecord records[] = {{kContainer, CTestFileType::kHash, 0},
                                                      {kImage, CTestFileType::kHash, 0},
                                                      {kBindTable, CTestFileType::kHash, 0},
                                                      {kMemberFileA, CTestFileType::kHash, 0},
                                                      {kMemberFileB, CTestFileType::kHash, 0}};
        ASSERT_TRUE(system()->GetResourceManager().BuildTable(system(), records, 5));
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
    }
    void TearDown() override {
        for (CObjectRecord* r : made) r->Release(nullptr, system());
        for (auto& h : handles) quon::ReleaseObjectHandle(h.get(), nullptr, system());
        for (quon::CResourceHeader* entry : loaded) system()->GetResourceManager().FinishUnload(entry);
        renderer.GetDeferredReleaseList().ProcessStep(true);
        for (jxgl::CGpuResource* r : gpu) r->Release();
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetCurrentRenderer(nullptr);
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    quon::CResourceHeader* Entry(uint32_t hash) { return system()->FindResourceByHash(hash); }
    void FinishLoading(uint32_t hash, void* data) {
        quon::CResourceHeader* entry = Entry(hash);
        system()->GetResourceManager().BeginLoad(entry);
        system()->GetResourceManager().FinishLoad(entry, data, 1);
        loaded.push_back(entry);
    }
    CObjectRecord* Create(quon::IObjectTypeInfo* type, std::vector<PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        CObjectRecord* record = system()->CreateObject(nullptr, type, &list, 0);
        if (record != nullptr) made.push_back(record);
        return record;
    }
    /// Gives `record` the name `hash` for lookups.
    void Name(CObjectRecord* record, uint32_t hash) {
        handles.push_back(std::make_unique<quon::CObjectHandle>());
        handles.back()->target = record;
        ASSERT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, handles.back().get()));
    }
    bool SetUp(CObjectRecord* record) { return record->ProceedSetup(nullptr, system()); }
    static ij::ITextureObject* Instance(CObjectRecord* record) {
        return static_cast<ij::ITextureObject*>(record->instance);
    }
    jxgl::CTexture* Texture(uint32_t width) {
        jxgl::CTexture* t = device->CreateTexture(width, 4, 1, 0, 0);
        gpu.push_back(t);
        return t;
    }

    ij::CVantorRenderer renderer;
    CTestFileType fileType;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType texture{"Texture", ij::kRenderTextureFolderHash, {ij::kRenderFolderHash}};
    test::TestType state{"State", ij::kRenderStateFolderHash, {ij::kRenderFolderHash}};
    test::QuonSystemFixture fixture;
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
    std::vector<quon::CResourceHeader*> loaded;
    std::vector<jxgl::CGpuResource*> gpu;
};

TEST_F(ResourceTextures, StaticTakesTheContainerTextureItsTidNamesIgnoringBit31) {
    jxgl::CBindingTable* container = device->CreateBindingTable(3);
    ASSERT_NE(container, nullptr);
    gpu.push_back(container);
    for (uint32_t i = 0; i < 3; ++i) container->slots[i] = &Texture(8 << i)->slot;
    quon::STypedValue value{quon::kTypedValueObjectCode, 0, container};

    const uint32_t hash = kContainer, zero = 0, unknown = 0x999;
    const int32_t tid = static_cast<int32_t>(0x80000002u), outside = 3;
    CObjectRecord* good = Create(ij::GetStaticTextureObjectTypeInfo(),
                                 {Value(0x5000001, "JXGLTexContextResourceHash", &hash), Value(0x4000001, "TID", &tid)});
    CObjectRecord* past = Create(ij::GetStaticTextureObjectTypeInfo(),
                                 {Value(0x5000001, "JXGLTexContextResourceHash", &hash), Value(0x4000001, "TID", &outside)});
    ASSERT_TRUE(good && good->instance && past && past->instance);
    EXPECT_FALSE(SetUp(good));  // the container is not loaded yet
    FinishLoading(kContainer, &value);
    EXPECT_TRUE(SetUp(good));
    EXPECT_EQ(Instance(good)->GetSlot()->width, 32u);
    EXPECT_EQ(Instance(good)->TakeGpuObject(), nullptr);  // the texture stays the container's
    EXPECT_TRUE(SetUp(past));
    EXPECT_EQ(past->instance, nullptr);  // TID outside the container

    for (uint32_t bad : {zero, unknown}) {
        CObjectRecord* refused = Create(ij::GetStaticTextureObjectTypeInfo(), {Value(0x5000001, "JXGLTexContextResourceHash", &bad)});
        EXPECT_TRUE(refused == nullptr || refused->instance == nullptr) << bad;
    }
}

TEST_F(ResourceTextures, StaticForPymFillsItsTextureOnceAndGivesTheImageBack) {
    // The image resource: a builder-written TGA file loaded by its resource type.
    tools::TgaSpec tga;
    tga.width = 4;
    tga.height = 2;
    for (size_t i = 0; i < 4 * 2 * 4; ++i) tga.bgra.push_back(static_cast<uint8_t>(3 * i + 1));
    const std::vector<uint8_t> pixels = tga.bgra;
    const std::vector<uint8_t> file = tools::WriteTga(tga);
    jxgl::CMemoryInputStream imageStream;
    jxgl::OpenMemoryInputStream(imageStream, file.data(), 0, file.size());
    void* imageResource = quon::GetTgaFileTypeInfo()->Load(nullptr, &imageStream);
    ASSERT_NE(imageResource, nullptr);

    const int32_t w = 4, h = 2;
    const uint8_t rgba = 0;
    const uint32_t hash = kImage;
    const std::vector<PropertyValue> values = {Value(0x4000001, "Width", &w), Value(0x4000001, "Height", &h),
                                               Value(0x1000001, "PixelFormat", &rgba),
                                               Value(0x5000001, "InitColorResourceObjNameHash", &hash)};
    // Destroyed before the image ever loaded: the texture is untouched and the reference
    // on the image is given back.
    CObjectRecord* early = Create(ij::GetStaticForPymTextureObjectTypeInfo(), values);
    ASSERT_TRUE(early && early->instance);
    EXPECT_EQ(Entry(kImage)->GetRefCount(), 1u);
    made.pop_back();
    early->Release(nullptr, system());
    EXPECT_EQ(Entry(kImage)->GetRefCount(), 0u);

    CObjectRecord* pym = Create(ij::GetStaticForPymTextureObjectTypeInfo(), values);
    ASSERT_TRUE(pym && pym->instance);
    auto* object = static_cast<ij::CStaticForPymTextureObject*>(Instance(pym));
    EXPECT_FALSE(SetUp(pym));
    ij::ApplyInitialColour(object, system());  // not loaded: postponed
    EXPECT_FALSE(ij::IsInitialColourApplied(object));
    FinishLoading(kImage, imageResource);
    EXPECT_TRUE(SetUp(pym));
    ij::ApplyInitialColour(object, system());
    EXPECT_TRUE(ij::IsInitialColourApplied(object));
    EXPECT_EQ(*platform::gpu::NullGpuDevice::Bytes(object->texture->slot.resource, 0), pixels);
    EXPECT_EQ(Entry(kImage)->GetRefCount(), 0u);
    EXPECT_TRUE(quon::IsKindOfTypeFF7DBFD4(ij::GetStaticForPymTextureObjectTypeInfo(), system()));
    EXPECT_FALSE(quon::IsKindOfTypeFF7DBFD4(ij::GetVideoTextureObjectTypeInfo(), system()));
    quon::GetTgaFileTypeInfo()->Release(nullptr, imageResource);
}

class CFrameSource final : public ij::IVideoFrameSource {
public:
    jxgl::STextureSlot* GetCurrentFrameSlot() override { return frame; }
    void WriteFrameState(std::uint8_t (&out)[8]) override { std::memset(out, 0x5A, sizeof out); }
    jxgl::STextureSlot* frame = nullptr;
};

TEST_F(ResourceTextures, VideoShowsTheFixedNameTextureOrASourceFrame) {
    // A render-state object under the fixed name is refused.
    CObjectRecord* notTexture = Create(&state, {});
    ASSERT_NE(notTexture, nullptr);
    Name(notTexture, ij::kVideoTextureObjectName);
    CObjectRecord* refused = Create(ij::GetVideoTextureObjectTypeInfo(), {});
    EXPECT_TRUE(refused == nullptr || refused->instance == nullptr);
    made.erase(std::find(made.begin(), made.end(), notTexture));
    notTexture->Release(nullptr, system());  // the name goes with its last holder
    quon::ReleaseObjectHandle(handles.back().get(), nullptr, system());
    handles.pop_back();

    const int32_t w = 24;
    CObjectRecord* plane = Create(ij::GetPlaneTextureObjectTypeInfo(), {Value(0x4000001, "Width", &w)});
    ASSERT_TRUE(plane && plane->instance);
    Name(plane, ij::kVideoTextureObjectName);
    const uint8_t wrap = 0, point = 0;
    CObjectRecord* video = Create(ij::GetVideoTextureObjectTypeInfo(),
                                  {Value(0x1000001, "AddressU", &wrap), Value(0x1000001, "MagFilter", &point)});
    ASSERT_TRUE(video && video->instance);
    EXPECT_TRUE(SetUp(video));
    auto* object = static_cast<ij::CVideoTextureObject*>(Instance(video));
    EXPECT_EQ(object->GetSlot()->width, 24u);
    EXPECT_EQ(object->GetSlot()->sampler.word0 & 0xFC0Fu, 0x1004u);  // U wrap, V clamp, point mag, linear min, no mip filter

    jxgl::CTexture* frame = Texture(40);
    CFrameSource source;
    source.frame = &frame->slot;
    ij::RefreshVideoSlot(object, &source);
    EXPECT_EQ(object->GetSlot()->width, 40u);
    EXPECT_EQ(object->sourceState[7], 0x5A);
    source.frame = nullptr;  // the source has no frame now: back to the object's
    ij::RefreshVideoSlot(object, &source);
    EXPECT_EQ(object->GetSlot()->width, 24u);
    EXPECT_EQ(object->fromObject, 0u);
}

TEST_F(ResourceTextures, CombinedArraysJoinTheContainersTheirBindTableRowsName) {
    // Two single-texture containers, each the file of a member object named in the table.
    std::vector<std::vector<uint8_t>> files;
    std::vector<quon::SBinaryFileData> fileData(2);
    for (int i = 0; i < 2; ++i) {
        tools::TextureContainerSpec spec;
        spec.entries.resize(1);
        spec.entries[0].kind = 3;  // one-layer 2D arrays
        spec.entries[0].layers = 1;
        spec.entries[0].log2Width = spec.entries[0].log2Height = 3;
        files.push_back(tools::WriteTextureContainer(spec));
        fileData[i] = {files.back().data(), files.back().size()};
    }
    // The bind table as its resource type loads it.
    const std::string csv = tools::BuildTextureBindTableCsv({{0, "MemberA"}, {1, "MemberB"}, {2, "Nobody"}});
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, csv.data(), 0, csv.size());
    void* table = quon::GetTextureBindTableCsvFileTypeInfo()->Load(nullptr, &stream);
    ASSERT_NE(table, nullptr);
    FinishLoading(kBindTable, table);
    const uint32_t memberFiles[2] = {kMemberFileA, kMemberFileB};
    const char* memberNames[2] = {"MemberA", "MemberB"};
    for (int i = 0; i < 2; ++i) {
        CObjectRecord* member = Create(&fixture.thing, {});
        ASSERT_NE(member, nullptr);
        quon::CResourceHeader* file = Entry(memberFiles[i]);
        quon::AddResourceRef(file, system());
        ASSERT_TRUE(quon::BuildRecordResourceList(member, system(), &file, 1));
        FinishLoading(memberFiles[i], &fileData[i]);
        Name(member, quon::TypePathHash(memberNames[i]));
    }

    const uint32_t hash = kBindTable;
    const uint16_t rows[2] = {1, 0}, missing[1] = {2};
    auto indexArray = [](const uint16_t* data, uint32_t n) {
        return Value(0x3000000u | n, "ResourceIndexArray", data);
    };
    CObjectRecord* empty = Create(ij::GetCombinedArrayTextureObjectTypeInfo(),
                                  {Value(0x5000001, "TextureBindTableCSVFileResourceHash", &hash)});
    CObjectRecord* pair = Create(ij::GetCombinedArrayTextureObjectTypeInfo(),
                                 {Value(0x5000001, "TextureBindTableCSVFileResourceHash", &hash), indexArray(rows, 2)});
    CObjectRecord* broken = Create(ij::GetCombinedArrayTextureObjectTypeInfo(),
                                   {Value(0x5000001, "TextureBindTableCSVFileResourceHash", &hash), indexArray(missing, 1)});
    ASSERT_TRUE(empty && pair && broken && empty->instance && pair->instance && broken->instance);

    EXPECT_TRUE(SetUp(empty));  // both steps: ready with its placeholder
    auto* placeholder = static_cast<ij::CCombinedArrayTextureObject*>(Instance(empty));
    EXPECT_NE(placeholder->array, nullptr);
    EXPECT_EQ(placeholder->array->count, 1u);
    EXPECT_NE(placeholder->GetSlot(), nullptr);

    while (!SetUp(pair)) {
    }
    auto* combined = static_cast<ij::CCombinedArrayTextureObject*>(Instance(pair));
    ASSERT_NE(combined, nullptr);
    ASSERT_NE(combined->GetSlot(), nullptr);
    EXPECT_EQ(combined->GetSlot()->Kind(), jxgl::Texture2DArray);
    EXPECT_EQ(combined->GetSlot()->depth, 2u);
    EXPECT_EQ(combined->members[0], nullptr);  // released once built

    EXPECT_TRUE(SetUp(broken));
    EXPECT_EQ(broken->instance, nullptr);  // row 2 names no object
    // The bind table is freed after the objects let go of it.
    for (CObjectRecord* r : made) r->Release(nullptr, system());
    made.clear();
    for (auto& h : handles) quon::ReleaseObjectHandle(h.get(), nullptr, system());
    handles.clear();
    quon::GetTextureBindTableCsvFileTypeInfo()->Release(nullptr, table);
}

} // namespace resource_texture_types_test
