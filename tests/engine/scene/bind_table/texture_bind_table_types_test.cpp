// The texture bind table resource types: their hashes and parents are their catalogue
// rows', and each loads its builder-written form and frees it again.

#include "engine/scene/bind_table/texture_bind_table_types.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/bind_table/texture_bind_table.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/scene/texture_bind_table_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texture_bind_table_types_test {

TEST(TextureBindTableTypes, BothFormsAreTheirCatalogueRowsAndLoadWhatTheBuilderWrote) {
    quon::CTextureBindTableFileTypeInfo* binary = quon::GetTextureBindTableBinaryFileTypeInfo();
    quon::CTextureBindTableFileTypeInfo* csv = quon::GetTextureBindTableCsvFileTypeInfo();
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, binary, csv});
    jxgl::IMemoryAllocator* allocator = binary->GetInstanceAllocator(fixture.system.get());
    const std::uint64_t before = allocator->GetUsedSize();

    const std::vector<uint8_t> bytes = tools::BuildTextureBindTableBinary({{4, 0x44}, {1, 0x11}});
    const std::string text = tools::BuildTextureBindTableCsv({{4, "Four"}, {1, "One"}}, {"number,name"});
    struct Case {
        quon::CTextureBindTableFileTypeInfo* type;
        const void* data;
        size_t size;
        uint32_t four;
    };
    for (const Case& c : {Case{binary, bytes.data(), bytes.size(), 0x44}, Case{csv, text.data(), text.size(), quon::TypePathHash("Four")}}) {
        const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(c.type->GetHash());
        ASSERT_NE(row, nullptr);
        const char* name = nullptr;
        EXPECT_STREQ(*c.type->GetName(&name), row->Name());
        ASSERT_EQ(c.type->GetParentCount(), row->ParentCount());
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c.type->GetParentHash(i), row->parents[i]) << row->path << " " << i;

        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, c.data, 0, c.size);
        void* loaded = c.type->Load(nullptr, &stream);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(quon::FindIntByHash(static_cast<quon::STextureBindTable*>(loaded), 4), c.four);
        c.type->Release(nullptr, loaded);
        EXPECT_EQ(allocator->GetUsedSize(), before);
    }
}

} // namespace texture_bind_table_types_test
