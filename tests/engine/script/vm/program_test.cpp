// The byte-code loader: the assembler round trip, refusals, the pad byte, the symbol index
// and entry points.

#include "engine/script/vm/program.h"

#include "engine/script/vm/byte_reader.h"
#include "tests/engine/script/script_fixture.h"
#include "tools/script/script_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace program_test {

namespace {

using test::LoadProgram;
using test::ScriptHeap;

std::vector<uint8_t> Assemble(const std::string& listing) {
    tools::ScriptAssembler a;
    EXPECT_TRUE(a.Assemble(listing)) << a.Error();
    return a.Image();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { env = zor::CEnvironment::Create(heap.Get()); }
    void TearDown() override {
        env->Destroy();
        EXPECT_EQ(heap.Used(), 0u);
    }
    zor::CProgram* Load(const std::vector<uint8_t>& image) { return LoadProgram(heap.Get(), env, image); }
    bool Loads(const std::vector<uint8_t>& image) {
        zor::CProgram* p = Load(image);
        if (p != nullptr) p->Destroy();
        return p != nullptr;
    }

    ScriptHeap heap;
    zor::CEnvironment* env = nullptr;
};

constexpr const char* kTables = R"(
    .global main func:main
    .global count int:3
    .global host native:0
    .export main
    .symbol count 1 4
    .import other 1
    .list A 1 2
    .list C 9
    .builtin 2 2
    .string "hello"
    .string ""
main:
    PushString 0
    Mark
    Return
)";

TEST_F(ProgramTest, AssembledTablesLoadAsWritten) {
    tools::ScriptAssembler a;
    ASSERT_TRUE(a.Assemble(kTables)) << a.Error();
    zor::CProgram* p = Load(a.Image());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNames().count, 3u);   // main, count, other
    EXPECT_EQ(p->GetSymbols().count, 2u);
    ASSERT_EQ(p->GetImports().count, 1u);
    EXPECT_EQ(p->GetImports().data[0].resolvedAddress, zor::kUnresolvedAddress);
    EXPECT_EQ(p->GetImports().data[0].expectedType, 1u);
    EXPECT_EQ(p->GetUnresolvedImports().count, 1u);
    ASSERT_EQ(p->GetList(0).count, 2u);
    EXPECT_EQ(p->GetList(0).data[1], 2u);
    EXPECT_EQ(p->GetList(1).count, 0u);
    EXPECT_EQ(p->GetList(2).data[0], 9u);
    ASSERT_EQ(p->GetBuiltinBindings().count, 1u);
    EXPECT_EQ(p->GetBuiltinBindings().data[0].builtinIndex, 2u);
    ASSERT_EQ(p->GetStrings().count, 2u);
    EXPECT_STREQ(p->GetStrings().data[0].text, "hello");
    EXPECT_EQ(p->GetStrings().data[1].length, 0u);
    EXPECT_EQ(p->GetGlobalCount(), 3u);
    EXPECT_EQ(p->GetCodeWindow().begin, a.CodeBegin());
    EXPECT_EQ(p->GetCodeWindow().end, a.Image().size());
    EXPECT_EQ(p->GetCodeBlockOffset() % 2, 0u);
    EXPECT_EQ(p->GetNames().data[0].hash, zor::HashScriptName("main"));

    zor::EntryPoint entry;
    ASSERT_TRUE(p->FindEntryPoint("main", &entry));
    EXPECT_EQ(entry.address.Index(), 0u);
    EXPECT_EQ(entry.address.Space(), 0u);
    EXPECT_FALSE(p->FindEntryPoint("count", &entry)) << "kind 4 is not an entry point";
    EXPECT_FALSE(p->FindEntryPoint("nothing", &entry));
    p->Destroy();
}

TEST_F(ProgramTest, DisassembledCodeAssemblesToTheSameBytes) {
    tools::ScriptAssembler a;
    ASSERT_TRUE(a.Assemble(std::string(kTables) + R"(
        PushDecimalConstant 1.25
        PushDecimalConstants 0.5 -2
        PushIntConstants 1 2 3
        EnterScope int:1 dec:2.5 func:main
        PushScopedCached 1 2 0
        JumpBack main
        op 99
    )")) << a.Error();
    const std::vector<uint8_t>& image = a.Image();
    const std::string listing = tools::DisassembleScriptCode(image.data() + a.CodeBegin(), image.size() - a.CodeBegin());
    tools::ScriptAssembler b;
    ASSERT_TRUE(b.Assemble(listing)) << b.Error() << "\n" << listing;
    const std::vector<uint8_t>& again = b.Image();
    ASSERT_EQ(again.size() - b.CodeBegin(), image.size() - a.CodeBegin()) << listing;
    EXPECT_EQ(0, std::memcmp(again.data() + b.CodeBegin(), image.data() + a.CodeBegin(), image.size() - a.CodeBegin()));
}

TEST_F(ProgramTest, StampChecks) {
    std::string long129(129, 'x');
    struct Case {
        const char* name;
        std::string stamp;
        bool loads;
    };
    const Case cases[] = {
        {"exact", "2011-04-29T14:26:48+0900", true},
        {"a NUL inside ends the compared text", std::string("2011-04-29T14:26:48+0900\0junk", 29), true},
        {"extra bytes after the text", "2011-04-29T14:26:48+0900Z", false},
        {"shorter", "2011-04-29T14:26:48+090", false},
        {"other", "2012-04-29T14:26:48+0900", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = Assemble("PushOne\n");
        const uint8_t oldLength = image[0];
        image.erase(image.begin(), image.begin() + 1 + oldLength);
        std::vector<uint8_t> stamp;
        stamp.push_back(static_cast<uint8_t>(c.stamp.size()));
        stamp.insert(stamp.end(), c.stamp.begin(), c.stamp.end());
        // Keep the code block at an even distance by padding the name count side: rebuild
        // through the assembler when the parity would change.
        if ((stamp.size() - (1 + oldLength)) % 2 != 0) {
            tools::ScriptAssembler a;
            std::string esc;
            for (char ch : c.stamp) esc += ch == '\0' ? std::string("\\0") : std::string(1, ch);
            ASSERT_TRUE(a.Assemble(".stamp \"" + esc + "\"\nPushOne\n"));
            EXPECT_EQ(Loads(a.Image()), c.loads);
            continue;
        }
        stamp.insert(stamp.end(), image.begin(), image.end());
        EXPECT_EQ(Loads(stamp), c.loads);
    }
    // A length of 129 fails before anything else is read.
    std::vector<uint8_t> image(1, 129);
    image.insert(image.end(), 200, 'x');
    EXPECT_FALSE(Loads(image));
}

TEST_F(ProgramTest, PadByteFollowsTheParityOfTheTables) {
    // One string of length 1 versus 2 flips the parity of the bytes before the code block.
    for (const char* text : {"a", "ab", "abc"}) {
        SCOPED_TRACE(text);
        tools::ScriptAssembler a;
        ASSERT_TRUE(a.Assemble(std::string(".string \"") + text + "\"\nPushOne\n"));
        EXPECT_EQ(a.CodeBlockOffset() % 2, 0u);
        zor::CProgram* p = Load(a.Image());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetCodeBlockOffset(), a.CodeBlockOffset());
        p->Destroy();
    }
}

TEST_F(ProgramTest, RefusesBadImages) {
    tools::ScriptAssembler a;
    ASSERT_TRUE(a.Assemble(kTables));
    const std::vector<uint8_t> good = a.Image();
    ASSERT_TRUE(Loads(good));

    // Every truncation fails: the reader refuses short reads and the code block must fit.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Loads(std::vector<uint8_t>(good.begin(), good.begin() + n)));
    }

    // Where the symbol count of a listing with one one-letter name sits: after the stamp, the
    // name count and the name's entry (length, hash, letter, NUL).
    auto symbolsAt = [](const std::vector<uint8_t>& image) { return size_t{1} + image[0] + 2 + 8; };
    struct Case {
        const char* name;
        std::string listing;
        void (*patch)(std::vector<uint8_t>& image, size_t symbolsAt);
    };
    const Case cases[] = {
        {"code tag not 53", ".codetag 54\nPushOne\n", nullptr},
        // The name index is the first u16 of the entry; name 1 is past the one-name table.
        {"symbol name index past the names", ".symbol x 0 1\n",
         [](std::vector<uint8_t>& image, size_t at) { image[at + 2] = 1; }},
        {"import name index past the names", ".import x 1\n",   // no symbols, then the import count
         [](std::vector<uint8_t>& image, size_t at) { image[at + 4] = 1; }},
        {"built-in index 15", ".global g native:0\n.builtin 15 0\n", nullptr},
        {"string constant without its NUL", ".string \"hi\"\nPushString 0\n",
         [](std::vector<uint8_t>& image, size_t) {
             const uint8_t text[] = {'h', 'i', 0};
             auto at = std::search(image.begin(), image.end(), text, text + 3);
             ASSERT_NE(at, image.end());
             at[2] = 'X';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = Assemble(c.listing);
        if (c.patch != nullptr) {
            // The listing loads as assembled; the patch alone makes the image bad.
            EXPECT_TRUE(Loads(image));
            c.patch(image, symbolsAt(image));
        }
        EXPECT_FALSE(Loads(image));
    }

    // More initial globals than the code block holds.
    std::vector<uint8_t> image = good;
    image[a.CodeBlockOffset() + 3] = 0xFF;   // G = 0xFF03 globals: the slots pass the block
    EXPECT_FALSE(Loads(image));
    image = good;
    image.push_back(0);   // the block is now longer than S says: still loads (S bounds the code)
    EXPECT_TRUE(Loads(image));
}

TEST_F(ProgramTest, CodeBlockSizeMustFitTheImage) {
    tools::ScriptAssembler a;
    ASSERT_TRUE(a.Assemble("PushOne\n"));
    std::vector<uint8_t> image = a.Image();
    // S is the u32 right before the (optional) pad and the code block.
    size_t sizeAt = a.CodeBlockOffset() - 4;
    uint32_t s = 0;
    std::memcpy(&s, &image[sizeAt], 4);
    if (s != image.size() - a.CodeBlockOffset()) {
        sizeAt -= 1;   // a pad byte sits between
        std::memcpy(&s, &image[sizeAt], 4);
    }
    ASSERT_EQ(s, image.size() - a.CodeBlockOffset());
    for (uint32_t bad : {s + 1, 3u, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        std::memcpy(&image[sizeAt], &bad, 4);
        EXPECT_FALSE(Loads(image));
    }
}

TEST_F(ProgramTest, SymbolIndexFindsNamesByBucketAndOrder) {
    // One symbol: mask 0, found whatever hash the caller gives.
    {
        const std::vector<uint8_t> image = Assemble(".global only int:1\n.export only\n");
        zor::CProgram* p = Load(image);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetSymbolBucketMask(), 0u);
        EXPECT_NE(p->FindSymbol("only", 4, 0x12345678u), nullptr);
        EXPECT_EQ(p->FindSymbol("onl", 3, 0), nullptr);
        p->Destroy();
    }
    // Two names in one bucket (equal hashes given explicitly), one a prefix of the other.
    {
        const std::vector<uint8_t> image =
            Assemble(".name ab 8\n.name abc 8\n.name zz 3\n.symbol ab 0 1\n.symbol abc 1 1\n"
                     ".symbol zz 2 1\n.global a int:0\n.global b int:0\n.global c int:0\n");
        zor::CProgram* p = Load(image);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetSymbolBucketMask(), 3u);
        const zor::SymbolEntry* shorter = p->FindSymbol("ab", 2, 8);
        const zor::SymbolEntry* longer = p->FindSymbol("abc", 3, 8);
        ASSERT_NE(shorter, nullptr);
        ASSERT_NE(longer, nullptr);
        EXPECT_EQ(shorter->variableIndex, 0u);
        EXPECT_EQ(longer->variableIndex, 1u);
        EXPECT_EQ(p->FindSymbol("a", 1, 8), nullptr);
        EXPECT_EQ(p->FindSymbol("ab", 2, 9), nullptr) << "another bucket";
        EXPECT_NE(p->FindSymbol("zz", 2, 3), nullptr);
        p->Destroy();
    }
    // Many symbols with their real hashes.
    {
        std::string listing;
        for (int i = 0; i < 100; ++i) {
            listing += ".global g" + std::to_string(i) + " int:" + std::to_string(i) + "\n.export g" + std::to_string(i) + "\n";
        }
        const std::vector<uint8_t> image = Assemble(listing);
        zor::CProgram* p = Load(image);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetSymbolBucketMask(), 127u);
        for (int i = 0; i < 100; ++i) {
            const std::string name = "g" + std::to_string(i);
            const zor::SymbolEntry* s = p->FindSymbol(name.c_str());
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(s->variableIndex, i);
        }
        p->Destroy();
    }
}

TEST_F(ProgramTest, EntryPointsNeedKindOneAndAGlobal) {
    const std::vector<uint8_t> image = Assemble(".global f func:0\n.export f 1\n.symbol past 1 1\n.symbol kind2 0 2\n");
    zor::CProgram* p = Load(image);
    ASSERT_NE(p, nullptr);
    zor::EntryPoint e;
    EXPECT_TRUE(p->FindEntryPoint("f", &e));
    EXPECT_EQ(e.valid, 1u);
    EXPECT_FALSE(p->FindEntryPoint("past", &e)) << "variable index not below G";
    EXPECT_FALSE(p->FindEntryPoint("kind2", &e));
    p->Destroy();
}

TEST_F(ProgramTest, ByteReaderReadsAndSkipsAllOrNothing) {
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    zor::CMemoryByteReader* r = zor::CMemoryByteReader::Create({heap.Get(), bytes, sizeof(bytes)});
    ASSERT_NE(r, nullptr);
    uint8_t out[8] = {};
    EXPECT_TRUE(r->Read(out, 2));
    EXPECT_EQ(r->GetLastReadSize(), 2u);
    EXPECT_FALSE(r->Read(out, 4));
    EXPECT_EQ(r->Tell(), 2u);
    EXPECT_FALSE(r->Skip(4));
    EXPECT_TRUE(r->Skip(3));
    EXPECT_EQ(r->GetRemaining(), 0u);
    EXPECT_EQ(r->GetBlock()->GetSize(), 5u);
    EXPECT_EQ(r->GetBlock()->GetBase(), bytes);
    r->Destroy();
    EXPECT_EQ(zor::CMemoryByteReader::Create({nullptr, bytes, 5}), nullptr);
}

TEST_F(ProgramTest, CreateNeedsAnEnvironment) {
    zor::ProgramCreateInfo info;
    info.allocator = heap.Get();
    EXPECT_EQ(zor::CProgram::Create(info), nullptr);
}

}  // namespace

}  // namespace program_test
