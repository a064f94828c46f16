// Loads of the engine resource kinds on builder-written bytes: file images with their size
// fields at and around their headers, truncation at every offset, G1A images and G2A data,
// RBF data whose reader fails, kinds that hand their stream to an installed reader, and the
// look-ahead stream. After every load, failed load and release the allocator is back where
// it was.

#include "engine/scene/resource/engine_resource_types.h"

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/services/resource_base.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/render/deferred_release_list.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/anim/g2a_file.h"
#include "engine/scene/resource/head_buffered_input_stream.h"
#include "engine/scene/resource/resource_reader_hooks.h"
#include "tests/engine/core/data_file_test_allocator.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/anim/g2a_writer.h"
#include "tools/model/model_side_writers.h"
#include "tools/scene/resource_kind_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace engine_resource_types_test {

using Bytes = std::vector<std::uint8_t>;

class EngineResourceTypes : public ::testing::Test {
protected:
    quon::CEngineResourceTypeInfo* Type(const char* name) {
        return quon::GetEngineResourceTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(name)));
    }
    // Loads `bytes` (the stream cut to `available` bytes when given) with the length the
    // request states and the given properties.
    void* Load(const char* kind, const Bytes& bytes, std::uint64_t length, std::size_t available = SIZE_MAX,
               const quon::PropertyValueList* properties = nullptr) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, std::min(available, bytes.size()));
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        request.stream = &stream;
        request.unpackedSize = length;
        static const quon::PropertyValueList kNone{};
        request.properties = properties != nullptr ? properties : &kNone;
        return Type(kind)->Load(&request, &stream);
    }
    void Release(const char* kind, void* data) {
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        Type(kind)->Release(&request, data);
    }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }

    test::QuonSystemFixture fixture;
};

struct ImageCase {
    const char* kind;
    Bytes file;
    std::uint64_t length;  // as the request states it (0: not known)
    bool loads;
    std::size_t head;      // bytes in front of the image
};

TEST_F(EngineResourceTypes, FileImagesLoadWholeAndRefuseSizesBelowTheirHeaderOrPastTheStream) {
    const Bytes g1n = tools::BuildSizedResourceFile("_N1G", 100);
    const ImageCase cases[] = {
        {"G1NFile", tools::BuildSizedResourceFile("_N1G", 36), 36, true, 16},
        {"G1NFile", g1n, 100, true, 16},
        {"G1NFile", g1n, 0, true, 16},
        {"G1NFile", tools::BuildSizedResourceFile("_N1G", 100, 35), 100, false, 0},
        {"G1NFile", tools::BuildSizedResourceFile("_N1G", 100, 0), 100, false, 0},
        {"G1NFile", tools::BuildSizedResourceFile("_N1G", 100, 101), 100, false, 0},
        {"G1NFile", tools::BuildSizedResourceFile("_N1G", 100, 0xFFFFFFF0), 0, false, 0},
        {"LandscapeQuadtree", tools::BuildSizedResourceFile("QTLS", 20), 20, true, 16},
        {"LandscapeQuadtree", tools::BuildSizedResourceFile("QTLS", 64, 19), 64, false, 0},
        {"JSCLFile", tools::BuildSizedResourceFile("LCSJ", 76), 76, true, 8},
        {"JSCLFile", tools::BuildSizedResourceFile("LCSJ", 90), 90, true, 8},
        {"JSCLFile", tools::BuildSizedResourceFile("LCSJ", 90, 75), 90, false, 0},
        {"G1AFile", tools::BuildG1AImage(3), 48, true, 16},
        {"G1AFile", tools::BuildG1AImage(5), 80, true, 16},
        {"G1AFile", tools::BuildG1AImage(5, 2), 80, false, 0},
        {"G1AFile", tools::BuildG1AImage(5, 6), 80, false, 0},
        {"RigBinFile", tools::BuildSizedResourceFile("RIGB", 37), 37, true, 16},
        {"RigBinFile", tools::BuildSizedResourceFile("RIGB", 48), 48, true, 16},
    };
    const std::uint64_t before = Used();
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.file.size()) + " " + std::to_string(c.length));
        void* data = Load(c.kind, c.file, c.length);
        if (!c.loads) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(Used(), before);
            continue;
        }
        ASSERT_NE(data, nullptr);
        const auto* block = static_cast<const std::uint8_t*>(data);
        const void* image = nullptr;
        std::memcpy(&image, block, sizeof(image));
        EXPECT_EQ(image, block + c.head) << "the head points at the image after it";
        EXPECT_EQ(std::memcmp(block + c.head, c.file.data(), c.file.size()), 0);
        if (std::strcmp(c.kind, "RigBinFile") == 0) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image) % 16, 0u);
            EXPECT_GE(fixture.services.Allocator().GetBlockSize(data), 16 + ((c.file.size() + 15) & ~std::size_t{15}));
        }
        Release(c.kind, data);
        EXPECT_EQ(Used(), before);
    }
}

TEST_F(EngineResourceTypes, EveryTruncationFailsAndFreesWhatItTook) {
    struct Case {
        const char* kind;
        Bytes file;
    };
    Bytes g1ii = tools::BuildSizedResourceFile("II1G", 64);
    const Case cases[] = {{"G1NFile", tools::BuildSizedResourceFile("_N1G", 60)},
                          {"LandscapeQuadtree", tools::BuildSizedResourceFile("QTLS", 40)},
                          {"JSCLFile", tools::BuildSizedResourceFile("LCSJ", 90)},
                          {"G1AFile", tools::BuildG1AImage(4)},
                          {"G1IIFile", g1ii},
                          {"ScreenLayoutShapeInfoFile", tools::BuildScreenLayoutShapeInfo(2, 3)}};
    const std::uint64_t before = Used();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        void* whole = Load(c.kind, c.file, c.file.size());
        ASSERT_NE(whole, nullptr);
        Release(c.kind, whole);
        for (std::size_t cut = 0; cut < c.file.size(); ++cut) {
            EXPECT_EQ(Load(c.kind, c.file, c.file.size(), cut), nullptr) << "stream cut at " << cut;
            EXPECT_EQ(Load(c.kind, c.file, 0, cut), nullptr) << "unknown length, cut at " << cut;
        }
        EXPECT_EQ(Used(), before);
    }
    // A RigBin file is as long as its stream: a stream shorter than it says fails.
    const Bytes rig = tools::BuildSizedResourceFile("RIGB", 40);
    for (std::size_t cut = 0; cut < rig.size(); ++cut) EXPECT_EQ(Load("RigBinFile", rig, rig.size(), cut), nullptr) << cut;
    EXPECT_EQ(Used(), before);
}

TEST_F(EngineResourceTypes, G1IIAndShapeInfoRecordsPointAtTheirData) {
    const std::uint64_t before = Used();
    const Bytes g1ii = tools::BuildSizedResourceFile("II1G", 64);
    auto* record = static_cast<quon::SG1IIRecord*>(Load("G1IIFile", g1ii, g1ii.size()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::memcmp(record->header, g1ii.data(), 32), 0);
    EXPECT_EQ(std::memcmp(record->data, g1ii.data(), g1ii.size()), 0) << "the magic bytes are read again through the look-ahead";
    Release("G1IIFile", record);
    Bytes wrong = g1ii;
    wrong[0] = 'X';
    EXPECT_EQ(Load("G1IIFile", wrong, wrong.size()), nullptr);
    EXPECT_EQ(Load("G1IIFile", tools::BuildSizedResourceFile("II1G", 64, 31), 64), nullptr);

    const Bytes shapes = tools::BuildScreenLayoutShapeInfo(2, 3);
    auto* info = static_cast<quon::SScreenLayoutShapeInfoRecord*>(Load("ScreenLayoutShapeInfoFile", shapes, shapes.size()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::memcmp(info->header, shapes.data(), 88), 0);
    EXPECT_EQ(static_cast<const std::uint8_t*>(info->shapes)[64], 1u) << "the second shape record";
    EXPECT_EQ(info->indices[2], 2u);
    Release("ScreenLayoutShapeInfoFile", info);
    // 64 x 0x4000000 shapes wrap to 0 in 32 bits: refused as past the stream.
    Bytes huge = shapes;
    const std::uint32_t count = 0x4000000;
    std::memcpy(huge.data(), &count, 4);
    EXPECT_EQ(Load("ScreenLayoutShapeInfoFile", huge, huge.size()), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST_F(EngineResourceTypes, G1AFilesHoldTheImageOrTheG2ADataWithTheOidHash) {
    const std::uint64_t before = Used();
    const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
    std::uint32_t oid = 0xABCD1234u;
    std::uint32_t format = 0;
    const quon::PropertyValue values[] = {{u32, quon::TypePathHash("OIDResourceNameHash"), nullptr, 1, &oid},
                                          {u32, quon::TypePathHash("AnimationDataFormat"), nullptr, 1, &format}};
    const quon::PropertyValueList list{2, values};

    const Bytes image = tools::BuildG1AImage(3);
    auto* file = static_cast<quon::SG1AFileResource*>(Load("G1AFile", image, image.size(), SIZE_MAX, &list));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->oidHash, oid);
    EXPECT_EQ(file->mode, quon::kG1AFileImageMode);
    EXPECT_EQ(std::memcmp(file->data, image.data(), 48), 0) << "a 3-unit file is complete";
    Release("G1AFile", file);

    format = 1;
    tools::G2ATrack track;
    track.kind = 0;
    track.frames = {0, 4};
    track.values = {{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    const Bytes g2a = tools::WriteG2A({{0, {track}}}, 30.f, 4, 5);
    file = static_cast<quon::SG1AFileResource*>(Load("G1AFile", g2a, g2a.size(), SIZE_MAX, &list));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mode, quon::kG1AFileG2AMode);
    EXPECT_EQ(file->oidHash, oid);
    EXPECT_EQ(static_cast<const jxgl::SG2AHeader*>(file->data)->channelCount, 1u);
    Release("G1AFile", file);
    EXPECT_EQ(Load("G1AFile", image, image.size(), SIZE_MAX, &list), nullptr) << "not G2A data";
    EXPECT_EQ(Used(), before);
}

TEST_F(EngineResourceTypes, AnRbfRecordOutlivesAFailingReader) {
    const std::uint64_t before = Used();
    const Bytes good = tools::WriteRbf("0001", {{{10, 3}}});
    void* record = Load("RBFData", good, good.size());
    ASSERT_NE(record, nullptr);
    void* data = nullptr;
    std::memcpy(&data, record, sizeof(data));
    EXPECT_NE(data, nullptr);
    Release("RBFData", record);

    const Bytes bad = {'X', 'X', 'X', 'X'};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    record = Load("RBFData", bad, bad.size());
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    ASSERT_NE(record, nullptr) << "the record is returned without data";
    std::memcpy(&data, record, sizeof(data));
    EXPECT_EQ(data, nullptr);
    Release("RBFData", record);
    EXPECT_EQ(Used(), before);
}

// A counted object the fake reader hands out.
struct SReadObject {
    std::uint32_t zeroLevel;
    std::uint32_t ceilPower;
};
int g_live = 0;
SReadObject g_last{};
void* FakeRead(jxgl::IInputStream& stream, const quon::SResourceReadArgs& args) {
    std::uint8_t byte = 0;
    if (!stream.ReadByte(byte) || byte == 0xEE) return nullptr;
    g_last = {args.zeroLevel, args.ceilPower};
    ++g_live;
    return &g_last;
}
void FakeRelease(void*) { --g_live; }

TEST_F(EngineResourceTypes, ReaderKindsCallTheInstalledReaderAndRefuseWithoutOne) {
    const std::uint64_t before = Used();
    const Bytes bytes = {1, 2, 3};
    EXPECT_EQ(Load("TexContext", bytes, bytes.size()), nullptr) << "no texture reader yet";
    static const quon::SResourceReader kReader{&FakeRead, &FakeRelease};
    for (auto which : {quon::E_ReaderTexture, quon::E_ReaderEffect, quon::E_ReaderMotion, quon::E_ReaderTerrain,
                       quon::E_ReaderEffectMesh}) {
        quon::SetResourceReader(which, &kReader);
    }
    struct Case {
        std::uint32_t zero;
        std::uint32_t expectedZero;
    };
    for (const Case& c : {Case{3, 3}, Case{0x80000003u, 0}, Case{0xFFFFFFFFu, 0}}) {
        const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
        const quon::PropertyValue values[] = {{u32, quon::TypePathHash("ZeroLevel"), nullptr, 1, &c.zero}};
        const quon::PropertyValueList list{1, values};
        void* record = Load("TexContext", bytes, bytes.size(), SIZE_MAX, &list);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(g_last.zeroLevel, c.expectedZero) << "a zero level negative as s32 counts as 0";
        EXPECT_EQ(g_last.ceilPower, 1048576u);
        EXPECT_EQ(g_live, 1);
        Release("TexContext", record);
        EXPECT_EQ(g_live, 0);
    }
    for (const char* kind : {"EffectData", "MotionData", "BlendMap2TerrainData", "EffectMeshData"}) {
        void* record = Load(kind, bytes, bytes.size());
        ASSERT_NE(record, nullptr) << kind;
        Release(kind, record);
        EXPECT_EQ(Load(kind, Bytes{0xEE}, 1), nullptr) << kind << ": the reader's refusal fails the load";
    }
    EXPECT_EQ(g_live, 0);
    for (auto which : {quon::E_ReaderTexture, quon::E_ReaderEffect, quon::E_ReaderMotion, quon::E_ReaderTerrain,
                       quon::E_ReaderEffectMesh}) {
        quon::SetResourceReader(which, nullptr);
    }
    for (const char* kind : {"VideoStreamset", "G1PFile", "G1COXFile", "FluFile", "BankData", "StreamAssetData"}) {
        EXPECT_EQ(Load(kind, bytes, bytes.size()), nullptr) << kind;
    }
    EXPECT_EQ(Used(), before);
}

// A counted render object the fake terrain reader hands out.
class CRenderThing final : public jxgl::CResource {
public:
    void OnFinalRelease() override { released = true; }
    bool released = false;
};
CRenderThing* g_thing = nullptr;
void* ThingRead(jxgl::IInputStream&, const quon::SResourceReadArgs&) {
    g_thing->IncrementRefCount();
    return static_cast<jxgl::CResource*>(g_thing);
}

TEST_F(EngineResourceTypes, RenderObjectsGoThroughTheRenderersDeferredList) {
    const Bytes bytes = {1};
    CRenderThing thing;
    g_thing = &thing;
    static const quon::SResourceReader kReader{&ThingRead, nullptr, true};
    quon::SetResourceReader(quon::E_ReaderTerrain, &kReader);
    {
        quon::impl_jxgl::CVantorRenderer renderer(&fixture.services.Allocator());
        quon::impl_jxgl::SetCurrentRenderer(&renderer);
        void* record = Load("BlendMap2TerrainData", bytes, bytes.size());
        ASSERT_NE(record, nullptr);
        Release("BlendMap2TerrainData", record);
        EXPECT_FALSE(thing.released) << "the GPU may still use it";
        EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), 1u);
        renderer.GetDeferredReleaseList().ProcessStep(true);
        EXPECT_TRUE(thing.released);
        quon::impl_jxgl::SetCurrentRenderer(nullptr);
    }
    thing.released = false;
    void* record = Load("BlendMap2TerrainData", bytes, bytes.size());
    ASSERT_NE(record, nullptr);
    Release("BlendMap2TerrainData", record);
    EXPECT_TRUE(thing.released) << "without a renderer the reference goes at once";
    quon::SetResourceReader(quon::E_ReaderTerrain, nullptr);
}

TEST_F(EngineResourceTypes, KindsTakeTheirChosenAllocator) {
    using quon::EResourceKindAllocator;
    EXPECT_EQ(quon::ResourceKindAllocatorOf(*quon::FindResourceKind("G1SFile")), EResourceKindAllocator::Alternative);
    EXPECT_EQ(quon::ResourceKindAllocatorOf(*quon::FindResourceKind("ShaderBindTableCSVFile")), EResourceKindAllocator::Alternative);
    EXPECT_EQ(quon::ResourceKindAllocatorOf(*quon::FindResourceKind("G1NFile")), EResourceKindAllocator::Engine);
    EXPECT_EQ(quon::ResourceKindAllocatorOf(*quon::FindResourceKind("RigBinFile")), EResourceKindAllocator::General);
    test::RecordingAllocator engine(fixture.services.Allocator());
    const Bytes g1n = tools::BuildSizedResourceFile("_N1G", 100);
    const std::uint64_t before = Used();
    quon::SetResourceKindAllocators(&engine, nullptr);
    void* image = Load("G1NFile", g1n, g1n.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(engine.largestRequest, 116u) << "the font image came from the engine allocator";
    Release("G1NFile", image);
    quon::SetResourceKindAllocators(nullptr, nullptr);
    engine.largestRequest = 0;
    image = Load("G1NFile", g1n, g1n.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(engine.largestRequest, 0u) << "not installed: the general allocator";
    Release("G1NFile", image);
    EXPECT_EQ(Used(), before);
}

TEST(HeadBufferedInputStream, ServesTheHeadThenTheInnerStream) {
    const std::uint8_t inner[] = {5, 6, 7, 8, 9};
    const std::uint8_t head[] = {1, 2, 3, 4};
    for (std::uint64_t first : {0u, 2u, 4u, 6u}) {
        SCOPED_TRACE(first);
        jxgl::CMemoryInputStream memory;
        jxgl::OpenMemoryInputStream(memory, inner, 0, sizeof(inner));
        quon::CHeadBufferedInputStream stream(&memory, head, sizeof(head));
        std::uint8_t out[9] = {};
        EXPECT_EQ(stream.ReadBytes(out, 0, first), first);
        EXPECT_EQ(stream.ReadBytes(out, first, 20), 9 - first) << "the rest, across the head's end";
        for (std::uint8_t i = 0; i < 9; ++i) EXPECT_EQ(out[i], i + 1);
        EXPECT_EQ(stream.Position(), 9u);
    }
    jxgl::CMemoryInputStream memory;
    jxgl::OpenMemoryInputStream(memory, inner, 0, sizeof(inner));
    quon::CHeadBufferedInputStream stream(&memory, head, sizeof(head));
    EXPECT_EQ(stream.Skip(3), 3u);
    std::uint8_t byte = 0;
    EXPECT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, 4);
    EXPECT_EQ(stream.Skip(2), 2u);
    EXPECT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, 7);
    stream.Close();
    EXPECT_EQ(stream.Position(), 0u);
    EXPECT_FALSE(stream.ReadByte(byte)) << "closed: the inner stream is forgotten";
    EXPECT_TRUE(memory.ReadByte(byte)) << "but not closed";
}

} // namespace engine_resource_types_test
