// Shader packages: the four layouts read into one "3000" image (tables moved, shared binding
// lists moved once, older records widened), the refusals with nothing left allocated, and
// the programs made on the null device, kept by the package and given back at its release.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/shader_package.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/support/system_heap.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shader_package_test {

using jxgl::CShaderPackage;
using jxgl::SShaderVariantRecord;
using platform::gpu::ShaderStage;
using tools::ShaderPackageLayout;
namespace word = jxgl::shader_package_word;

uint32_t FileWord(const std::vector<uint8_t>& file, size_t offset) {
    uint32_t v;
    std::memcpy(&v, file.data() + offset, 4);
    return v;
}
void SetFileWord(std::vector<uint8_t>& file, size_t offset, uint32_t v) { std::memcpy(file.data() + offset, &v, 4); }

CShaderPackage* LoadBytes(const std::vector<uint8_t>& file, jxgl::IMemoryAllocator* heap) {
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    return CShaderPackage::Load(stream, heap);
}

/// Two passes over two key-2 entries (four records); one binding list shared by three of
/// them; a feature with two options; the name in the name table.
tools::ShaderPackageDesc SharedListPackage(bool withProgramsOfEveryStage) {
    tools::ShaderPackageDesc d;
    d.name = "inline";
    d.tableName = "PB2TREE2_Leaf";
    d.passCount = 2;
    d.keyEntries[1] = {tools::ShaderKeyEntry({0x10}, 4), tools::ShaderKeyEntry({0x20}, 4)};
    d.programs[0] = {tools::SampleProgramBlob(ShaderStage::Vertex)};
    d.programs[1] = {tools::SampleProgramBlob(ShaderStage::Pixel), tools::SampleProgramBlob(ShaderStage::Pixel)};
    if (withProgramsOfEveryStage) {
        d.programs[4] = {tools::SampleProgramBlob(ShaderStage::Geometry)};
    }
    d.bindingLists = {{.extraSlots = 2, .entries = {{1, -1, 0, 0, "gDiffuse"}, {2, 3, 1, 1, "gNormal"}}},
                      {.entries = {{4, -1, 2, 2, "gMask"}}}};
    d.variants = {{.vertex = 0, .pixel = 0, .compute = 5, .bindingList = 0},
                  {.vertex = 0, .pixel = 1, .compute = 5, .bindingList = 0},
                  {.vertex = 0, .pixel = 0, .compute = 5, .bindingList = 1},
                  {.vertex = 0, .pixel = 1, .compute = 5, .bindingList = 0}};
    d.features = {{.name = "Billboard", .flags = 2, .options = {{"Count", 3}, {"Mode", -1}}}};
    return d;
}

class PackageLayouts : public testing::TestWithParam<ShaderPackageLayout> {};

TEST_P(PackageLayouts, EveryLayoutReadsAsTheCurrentOne) {
    const ShaderPackageLayout layout = GetParam();
    const std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(false), layout);
    const uint32_t shift = 256 - tools::ShaderPackageHeaderSize(layout);
    test::SystemHeap heap;
    CShaderPackage* package = LoadBytes(file, &heap);
    ASSERT_NE(package, nullptr);
    const uint8_t* image = package->Image();
    EXPECT_EQ(std::memcmp(image, "_S2G3000", 8), 0);
    EXPECT_STREQ(package->Name(), "PB2TREE2_Leaf");
    EXPECT_EQ(package->VariantCount(), 4u);
    EXPECT_EQ(package->Word(word::kMetadataSize), FileWord(file, 176) + shift);
    EXPECT_EQ(package->Word(word::kFeatureTable), FileWord(file, 160) + shift);
    EXPECT_EQ(package->Word(word::kKeyTable1), 0u) << "a word that holds 0 stays 0";
    if (layout == ShaderPackageLayout::V3000) {
        EXPECT_EQ(std::memcmp(image, file.data(), 256), 0) << "a current file is taken as it is";
    } else {
        for (uint32_t w = word::kReserved3000; w < word::kLastWord3000; w += 4) EXPECT_EQ(package->Word(w), ~0u);
    }
    if (layout == ShaderPackageLayout::Legacy) {
        EXPECT_EQ(package->Word(word::kVariantTable), package->Word(word::kMetadataSize))
            << "the widened records follow the metadata";
    }

    bool exact = false;
    EXPECT_EQ(package->MatchKey2(0x20, &exact), 1);
    EXPECT_TRUE(exact);
    const SShaderVariantRecord* pass0 = package->FindVariantRecord(0, 1, 0, 0, 0, 0, 0);
    ASSERT_NE(pass0, nullptr);
    EXPECT_EQ(pass0 - package->FindVariantRecord(0, 0, 0, 0, 0, 0, 0), 2);
    for (uint32_t i = 0; i < 4; ++i) {
        const SShaderVariantRecord& r = package->FindVariantRecord(0, 0, 0, 0, 0, 0, 0)[i];
        EXPECT_EQ(r.pixel, i % 2 == 0 ? 0 : 1);
        const int16_t compute = layout == ShaderPackageLayout::V3000 || layout == ShaderPackageLayout::V2000 ? 5 : -1;
        EXPECT_EQ(r.compute, compute) << i;
        if (layout == ShaderPackageLayout::Legacy) {
            EXPECT_EQ(r.hull, -1);
        }
        const jxgl::SShaderBindingList* list = package->BindingList(r.bindingList);
        ASSERT_NE(list, nullptr);
        if (i == 2) {
            ASSERT_EQ(list->count, 1u);
            EXPECT_STREQ(package->Text(list->Entries()[0].name), "gMask");
            continue;
        }
        ASSERT_EQ(list->count, 2u);
        EXPECT_EQ(list->extraSlots, 2u);
        // Shared by three records, the list moved once: its names are still its names.
        EXPECT_STREQ(package->Text(list->Entries()[0].name), "gDiffuse") << i;
        EXPECT_STREQ(package->Text(list->Entries()[1].name), "gNormal") << i;
        EXPECT_EQ(list->Entries()[1].samplerSlot, 1);
    }
    const jxgl::SShaderFeatureRecord* feature = package->FeatureRecord(0);
    ASSERT_NE(feature, nullptr);
    EXPECT_STREQ(feature->Name(), "Billboard");
    EXPECT_EQ(jxgl::FindShaderOption(feature, "Mode")->value, -1);
    EXPECT_EQ(package->FeatureRecord(1), nullptr);
    EXPECT_EQ(package->Release(), 0);
    EXPECT_EQ(heap.liveBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackageLayouts,
                         testing::Values(ShaderPackageLayout::V3000, ShaderPackageLayout::V2000,
                                         ShaderPackageLayout::V1000, ShaderPackageLayout::Legacy));

TEST(ShaderPackage, OlderLayoutsMoveTheEntryTablesOfTheLaterStagesToo) {
    const std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(true), ShaderPackageLayout::V1000);
    test::SystemHeap heap;
    CShaderPackage* package = LoadBytes(file, &heap);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->Word(word::kGeometryTable), FileWord(file, word::kGeometryTable) + 36);
    EXPECT_EQ(package->ProgramCount(4), 1u);
    package->Release();
}

/// A mutation of a valid "3000" (or, for the legacy rows, "LHSJ") file.
struct Refusal {
    const char* what;
    ShaderPackageLayout layout;
    void (*damage)(std::vector<uint8_t>&);
};

const Refusal kRefusals[] = {
    {"shorter than the oldest header", ShaderPackageLayout::V3000, [](auto& f) { f.resize(183); }},
    {"shorter than its header", ShaderPackageLayout::V3000, [](auto& f) { f.resize(200); }},
    {"magic", ShaderPackageLayout::V3000, [](auto& f) { f[0] = 'X'; }},
    {"version 4000", ShaderPackageLayout::V3000, [](auto& f) { f[4] = '4'; }},
    {"version 0000", ShaderPackageLayout::V3000, [](auto& f) { f[4] = '0'; }},
    {"old magic with a new version", ShaderPackageLayout::Legacy, [](auto& f) { std::memcpy(&f[4], "3000", 4); }},
    {"metadata of 256 bytes", ShaderPackageLayout::V3000, [](auto& f) {
         SetFileWord(f, 8, 256 + FileWord(f, 180));
         SetFileWord(f, 176, 256);
     }},
    {"file size one byte off", ShaderPackageLayout::V3000, [](auto& f) { SetFileWord(f, 8, FileWord(f, 8) + 1); }},
    {"metadata cut short", ShaderPackageLayout::V3000, [](auto& f) { f.resize(FileWord(f, 176) - 1); }},
    {"kind 1 with the mWV row", ShaderPackageLayout::V3000, [](auto& f) {
         f[14] = 1;
         f[64 + 4] = 0x08;  // bit 35
     }},
    {"key table past the metadata", ShaderPackageLayout::V3000, [](auto& f) { SetFileWord(f, 124, FileWord(f, 176) - 4); SetFileWord(f, 76, 2); }},
    {"technique blocks past the metadata", ShaderPackageLayout::V3000, [](auto& f) {
         SetFileWord(f, 96, 1000);
         SetFileWord(f, 100, 64);
         SetFileWord(f, 144, 256);
     }},
    {"variant count overflowing 32 bits", ShaderPackageLayout::V3000, [](auto& f) {
         for (size_t w = 72; w <= 96; w += 4) SetFileWord(f, w, 0x10000);
     }},
    {"variant table past the metadata", ShaderPackageLayout::V3000, [](auto& f) { SetFileWord(f, 60, 200); }},
    {"legacy variant table past the metadata", ShaderPackageLayout::Legacy, [](auto& f) { SetFileWord(f, 60, 200); }},
    {"binding list past the metadata", ShaderPackageLayout::V3000, [](auto& f) {
         SetFileWord(f, FileWord(f, 148) + 4, FileWord(f, 176) - 2);
     }},
    {"binding list entries past the metadata", ShaderPackageLayout::V3000, [](auto& f) {
         const uint32_t list = FileWord(f, FileWord(f, 148) + 4);
         f[list] = 0xFF;
         f[list + 1] = 0xFF;
     }},
    {"binding list of an old file past its metadata", ShaderPackageLayout::V1000, [](auto& f) {
         SetFileWord(f, FileWord(f, 148) + 4, FileWord(f, 176) - 6);
     }},
    // Normalising an older file moves a list's names: a list over the header would move the
    // key counts (here those of keys 5 and 7) past their tables.
    {"legacy binding list over the header's key counts", ShaderPackageLayout::Legacy, [](auto& f) {
         SetFileWord(f, FileWord(f, 148) + 4, 76 - 72);
     }},
    {"binding list of an old file over its header", ShaderPackageLayout::V1000, [](auto& f) {
         SetFileWord(f, FileWord(f, 148) + 4, 76 - 36);
     }},
    {"misaligned key table", ShaderPackageLayout::V3000, [](auto& f) { SetFileWord(f, 124, 258); SetFileWord(f, 76, 1); }},
    {"program past the code block", ShaderPackageLayout::V3000, [](auto& f) {
         SetFileWord(f, FileWord(f, 152) + 4, FileWord(f, 180) + 1);
     }},
    {"program entries past the metadata", ShaderPackageLayout::V3000, [](auto& f) { SetFileWord(f, 108, 100000); }},
    {"feature record past the metadata", ShaderPackageLayout::V3000, [](auto& f) {
         SetFileWord(f, FileWord(f, 160), FileWord(f, 176));
     }},
    {"feature options past the metadata", ShaderPackageLayout::V3000, [](auto& f) {
         const uint32_t table = FileWord(f, 160);
         SetFileWord(f, table + FileWord(f, table) + 8, 0x20000000);
     }},
    {"feature name without its end", ShaderPackageLayout::V3000, [](auto& f) {
         const uint32_t table = FileWord(f, 160);
         const uint32_t record = table + FileWord(f, table);
         std::memset(&f[record + 12 + 16], 'x', FileWord(f, 176) - (record + 12 + 16));
     }},
    {"name offset past the metadata", ShaderPackageLayout::V3000, [](auto& f) { SetFileWord(f, 116, FileWord(f, 176)); }},
};

TEST(ShaderPackage, DamagedFilesAreRefusedWithNothingLeftAllocated) {
    for (const Refusal& r : kRefusals) {
        std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(false), r.layout);
        r.damage(file);
        test::SystemHeap heap;
        EXPECT_EQ(LoadBytes(file, &heap), nullptr) << r.what;
        EXPECT_EQ(heap.liveBlocks, 0) << r.what;
    }
    // The refused mask loads with another kind.
    for (uint8_t kind : {0, 2}) {
        std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(false), ShaderPackageLayout::V3000);
        file[14] = kind;
        file[64 + 4] = 0x08;
        test::SystemHeap heap;
        CShaderPackage* package = LoadBytes(file, &heap);
        ASSERT_NE(package, nullptr) << int(kind);
        package->Release();
    }
}

TEST(ShaderPackage, SizesPastTheEndOfTheStreamAreRefusedBeforeTheirAllocation) {
    struct Claim {
        const char* what;
        uint32_t metadataGrowth;
        uint32_t codeGrowth;
    };
    for (const Claim& c : {Claim{"metadata", 0x70000000u, 0}, Claim{"code", 0, 0x70000000u}}) {
        std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(false), ShaderPackageLayout::V3000);
        SetFileWord(file, word::kMetadataSize, FileWord(file, word::kMetadataSize) + c.metadataGrowth);
        SetFileWord(file, word::kCodeSize, FileWord(file, word::kCodeSize) + c.codeGrowth);
        SetFileWord(file, word::kFileSize, FileWord(file, word::kFileSize) + c.metadataGrowth + c.codeGrowth);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        test::SystemHeap heap;
        test::SystemHeap code;
        EXPECT_EQ(CShaderPackage::LoadWithCode(stream, &heap, &code), nullptr) << c.what;
        EXPECT_LT(heap.largestRequest, 1u << 20) << c.what;
        EXPECT_LT(code.largestRequest, 1u << 20) << c.what;
        EXPECT_EQ(heap.liveBlocks + code.liveBlocks, 0) << c.what;
    }
}

class PackagePrograms : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
        shaderBytes = device->MemoryCounter(jxgl::E_MemoryCounter::Shader);
    }
    CShaderPackage* LoadPrograms(const std::vector<uint8_t>& file) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        return CShaderPackage::LoadAndCreatePrograms(device, stream, &heap, &code);
    }
    test::SystemHeap heap;
    test::SystemHeap code;
    int64_t shaderBytes = 0;
};

TEST_F(PackagePrograms, ThePackageHoldsEveryProgramAndGivesThemBack) {
    CShaderPackage* package = LoadPrograms(tools::WriteShaderPackage(SharedListPackage(true), ShaderPackageLayout::V3000));
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(package->HoldsPrograms());
    EXPECT_EQ(code.liveBlocks, 0) << "the code block is gone once the programs are made";
    jxgl::CPixelProgram* pixel = package->GetPixelProgram(device, 1);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->PeekRefCount(), 2) << "the package's reference and the caller's";
    EXPECT_EQ(package->GetPixelProgram(device, 1), pixel);
    pixel->Release();
    pixel->Release();
    jxgl::CGeometryProgram* geometry = package->GetGeometryProgram(device, 0);
    ASSERT_NE(geometry, nullptr);
    geometry->Release();
    EXPECT_EQ(package->GetPixelProgram(device, 2), nullptr);
    EXPECT_EQ(package->GetComputeProgram(device, 0), nullptr);
    EXPECT_GT(device->MemoryCounter(jxgl::E_MemoryCounter::Shader), shaderBytes);
    EXPECT_EQ(package->Release(), 0);
    EXPECT_EQ(device->MemoryCounter(jxgl::E_MemoryCounter::Shader), shaderBytes);
    EXPECT_EQ(heap.liveBlocks, 0);
}

TEST_F(PackagePrograms, OneProgramThatFailsFailsTheLoadAndFreesEverything) {
    for (uint32_t stage : {0u, 1u, 4u}) {
        tools::ShaderPackageDesc d = SharedListPackage(true);
        d.programs[stage].back() = tools::DamagedProgramBlob(tools::ProgramDamage::BadMagic);
        EXPECT_EQ(LoadPrograms(tools::WriteShaderPackage(d, ShaderPackageLayout::V3000)), nullptr) << stage;
        EXPECT_EQ(heap.liveBlocks, 0);
        EXPECT_EQ(code.liveBlocks, 0);
        EXPECT_EQ(device->MemoryCounter(jxgl::E_MemoryCounter::Shader), shaderBytes);
    }
    // Failed allocations: the package, the code block, the program table.
    const std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(false), ShaderPackageLayout::V2000);
    for (int64_t packageFail : {0, 1}) {
        heap.failAfter = packageFail;
        EXPECT_EQ(LoadPrograms(file), nullptr);
        EXPECT_EQ(heap.liveBlocks, 0);
        EXPECT_EQ(code.liveBlocks, 0);
    }
    code.failAfter = 0;
    EXPECT_EQ(LoadPrograms(file), nullptr);
    EXPECT_EQ(heap.liveBlocks, 0);
}

TEST_F(PackagePrograms, AccessorsMakeProgramsFromTheCodeBlockOrAnswerNull) {
    const std::vector<uint8_t> file = tools::WriteShaderPackage(SharedListPackage(false), ShaderPackageLayout::V3000);
    CShaderPackage* bare = LoadBytes(file, &heap);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetVertexProgram(device, 0), nullptr) << "neither code nor programs";
    bare->Release();

    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    CShaderPackage* withCode = CShaderPackage::LoadWithCode(stream, &heap, &code);
    ASSERT_NE(withCode, nullptr);
    EXPECT_TRUE(withCode->HoldsCode());
    jxgl::CVertexProgram* a = withCode->GetVertexProgram(device, 0);
    jxgl::CVertexProgram* b = withCode->GetVertexProgram(device, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b) << "each call makes a program of its own";
    EXPECT_EQ(a->PeekRefCount(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(withCode->Release(), 0);
    EXPECT_EQ(code.liveBlocks, 0);
    EXPECT_EQ(heap.liveBlocks, 0);
}

} // namespace shader_package_test
