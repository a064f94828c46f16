// The simulation chunks: collision shapes of both record sizes, extra records, hair groups of
// every version with their conversions, and the cloth lists (header sizes, conversions,
// arrays, default pairs, empty lists).

#include "tests/engine/scene/model/g1m/model_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace g1m_simulation_test {

using model_test::ModelTest;
using tools::G1MVersion;
using SimulationTest = ModelTest;

tools::G1MModel WithChunk(const tools::G1MSimChunk& chunk) {
    tools::G1MModel model;
    model.chunks.push_back(chunk);
    return model;
}

std::uint32_t U32At(const void* base, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(base) + offset, 4);
    return v;
}

float F32At(const void* base, std::size_t offset) {
    float v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(base) + offset, 4);
    return v;
}

template <class T>
T* PointerAt(const void* base, std::size_t offset) {
    T* v = nullptr;
    std::memcpy(&v, static_cast<const std::uint8_t*>(base) + offset, sizeof v);
    return v;
}

TEST_F(SimulationTest, OldCollisionShapesKeepTheirPresetWords) {
    tools::G1MCollisionShape shape;
    shape.halfExtents = {1, 2, 3};
    shape.axes[2] = {0, 0, 4, 0};
    const std::uint32_t v = G1MVersion("0012");
    jxgl::CModelData* model = Load(tools::WriteG1M(WithChunk({"COLL", v, {tools::G1MCollisionGroups({{0, {shape}}}, v)}})));
    ASSERT_NE(model, nullptr);
    const jxgl::CollisionShape& s = model->collisionGroups->Groups()[0].shapes[0];
    EXPECT_EQ(U32At(&s, 96), 0xFFFFFFFFu);  // the two u16 words at 96 and 98
    EXPECT_FLOAT_EQ(s.axes[2][2], 3.0f);
    model->Release();
}

TEST_F(SimulationTest, ExtraNodesFlagANegativeWord) {
    jxgl::CModelData* model =
        Load(tools::WriteG1M(WithChunk({"EXTR", 1, {tools::G1MExtraNodes({{1, 2}, {3, -4}})}})));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->extraNodes->hasNegative, 1u);
    model->Release();
}

TEST_F(SimulationTest, HairVersionsAndTheirConversions) {
    for (const char* version : {"0010", "0011", "0012"}) {
        tools::G1MHairGroup hair;
        hair.headerFloats = {9.8f, 0.5f, 0.25f};
        hair.strands.push_back({});
        hair.strands[0][40] = 0x7F;  // inside bytes 32..43
        hair.points = {{0, 0, 0}, {1, 0, 0}};
        const std::uint32_t v = G1MVersion(version);
        jxgl::CModelData* model = Load(tools::WriteG1M(WithChunk({"HAIR", v, {tools::G1MHairGroups({hair}, v)}})));
        ASSERT_NE(model, nullptr) << version;
        const jxgl::HairGroup& g = model->hairGroups->Groups()[0];
        EXPECT_EQ(g.StrandCount(), 1u);
        EXPECT_EQ(g.values, nullptr) << version;
        EXPECT_EQ(g.positions[3], 1.0f) << version;
        const bool old = version[3] != '2';
        if (old) {
            EXPECT_EQ(F32At(g.strands, 28), -1.0f) << version;
            EXPECT_FLOAT_EQ(F32At(g.strands, 36), 1.0f) << version;  // the frame vector (0, 1, 0)
            EXPECT_FLOAT_EQ(F32At(g.strands, 32), 0.0f) << version;
            EXPECT_FLOAT_EQ(g.HeaderFloat(15), 9.8f) << version;
            EXPECT_FLOAT_EQ(g.HeaderFloat(17), 0.25f) << version;
            EXPECT_EQ(g.HeaderFloat(14), -1.0f) << version;
            EXPECT_EQ(g.HeaderFloat(18), -1.0f) << version;
            EXPECT_EQ(U32At(g.header, 52), 2u) << version;
            EXPECT_EQ(U32At(g.header, 48), version[3] == '0' ? 20u : 0u) << version;
        } else {
            EXPECT_EQ(g.strands[40], 0x7F);
        }
        model->Release();
    }
    const std::uint32_t v13 = G1MVersion("0013");
    EXPECT_EQ(Load(tools::WriteG1M(WithChunk({"HAIR", v13, {tools::G1MHairGroups({}, G1MVersion("0012"))}}))), nullptr);
}

// A cloth list entry of `headerBytes` with the given header words and arrays.
tools::G1MListEntry Entry(std::size_t headerBytes, std::vector<std::pair<int, std::uint32_t>> words,
                          std::vector<std::vector<std::uint8_t>> arrays) {
    tools::G1MListEntry e;
    e.header.assign(headerBytes, 0xAB);
    for (auto [index, value] : words) std::memcpy(e.header.data() + 4 * index, &value, 4);
    e.arrays = std::move(arrays);
    return e;
}

TEST_F(SimulationTest, ClothListsReadTheirVersionsAndArrays) {
    // NUNS: field 7 = 0 takes the pair {0, field 2 - 1}.
    auto nuns = Entry(192, {{1, 1}, {2, 6}, {3, 0}, {4, 0}, {5, 0}, {6, 3}, {7, 0}},
                      {std::vector<std::uint8_t>(16, 1), std::vector<std::uint8_t>(32, 2), std::vector<std::uint8_t>(4, 3),
                       {}, {}, {}, {9, 9, 9}, {}});
    jxgl::CModelData* model = Load(tools::WriteG1M(WithChunk({"NUNS", 1, {tools::G1MList(1, {nuns})}})));
    ASSERT_NE(model, nullptr);
    const std::uint8_t* entry = model->clothNuns1->Entry(0);
    const auto* pair = PointerAt<const std::uint32_t>(entry, 192 + 7 * 8);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair[0], 0u);
    EXPECT_EQ(pair[1], 5u);
    EXPECT_EQ(PointerAt<const std::uint8_t>(entry, 192 + 6 * 8)[2], 9);
    EXPECT_EQ(PointerAt<const std::uint8_t>(entry, 192 + 3 * 8), nullptr);
    model->Release();

    // NUNO 1 up to 0023: a 100-byte header whose bytes 84..99 are cleared.
    auto nuno1 = Entry(100, {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 0}}, {{}, {}, {}, {1, 1, 1, 1, 2, 2, 2, 2}, {}});
    // NUNO 2 up to 0027: an 80-byte header whose words 7..9 are copied to 20..22.
    auto nuno2 = Entry(80, {{2, 0}, {3, 0}, {7, 70}, {8, 80}, {9, 90}}, {{}, {}});
    model = Load(tools::WriteG1M(WithChunk({"NUNO", G1MVersion("0023"), {tools::G1MList(1, {nuno1}), tools::G1MList(2, {nuno2})}})));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->clothNuno1->Entry(0)[83], 0xAB);
    EXPECT_EQ(model->clothNuno1->Entry(0)[84], 0);
    EXPECT_EQ(PointerAt<const std::uint8_t>(model->clothNuno1->Entry(0), 120 + 3 * 8)[4], 2);
    EXPECT_EQ(U32At(model->clothNuno2->Entry(0), 4 * 21), 80u);
    model->Release();

    // NUNO 3 up to 0029: a 216-byte header; field 5 = 0 takes the pair {0, field 1 - 1}.
    auto oldNuno3 = Entry(216, {{1, 2}, {2, 0}, {3, 0}, {5, 0}, {6, 1}, {7, 0}},
                          {std::vector<std::uint8_t>(32, 1), std::vector<std::uint8_t>(48, 2), {}, {}, {}, std::vector<std::uint8_t>(12, 6), {}});
    model = Load(tools::WriteG1M(WithChunk({"NUNO", G1MVersion("0029"), {tools::G1MList(3, {oldNuno3})}})));
    ASSERT_NE(model, nullptr);
    const auto* defaultPair = PointerAt<const std::uint32_t>(model->clothNuno3->Entry(0), 216 + 4 * 8);
    ASSERT_NE(defaultPair, nullptr);
    EXPECT_EQ(defaultPair[1], 1u);
    EXPECT_EQ(PointerAt<const std::uint8_t>(model->clothNuno3->Entry(0), 216 + 6 * 8), nullptr);  // field 7 = 0
    model->Release();
    // Later NUNO 3: a 40-byte header and a variable block whose vectors fill bytes 40..215.
    std::vector<std::uint8_t> block(4 + 12 * 16);
    const std::uint32_t length = std::uint32_t(block.size());
    std::memcpy(block.data(), &length, 4);
    for (std::size_t i = 4; i < block.size(); ++i) block[i] = std::uint8_t((i - 4) / 16 + 1);
    auto newNuno3 = Entry(40, {{1, 1}, {2, 0}, {3, 0}, {5, 1}, {6, 0}, {7, 0}},
                          {block, std::vector<std::uint8_t>(16, 1), std::vector<std::uint8_t>(24, 2), {}, {},
                           std::vector<std::uint8_t>(8, 5), {}, {}});
    model = Load(tools::WriteG1M(WithChunk({"NUNO", G1MVersion("0030"), {tools::G1MList(3, {newNuno3})}})));
    ASSERT_NE(model, nullptr);
    const std::uint8_t* e3 = model->clothNuno3->Entry(0);
    EXPECT_EQ(e3[40], 1);    // the block's first vector
    EXPECT_EQ(e3[199], 10);  // its tenth
    EXPECT_EQ(e3[200], 12);  // its last
    EXPECT_NE(PointerAt<const std::uint8_t>(e3, 272), nullptr);
    model->Release();
    block.resize(4 + 10 * 16);  // too short for eleven vectors
    const std::uint32_t shortLength = std::uint32_t(block.size());
    std::memcpy(block.data(), &shortLength, 4);
    newNuno3.arrays[0] = block;
    EXPECT_EQ(Load(tools::WriteG1M(WithChunk({"NUNO", G1MVersion("0030"), {tools::G1MList(3, {newNuno3})}}))), nullptr);

    // An empty list leaves its table null and the rest untouched.
    model = Load(tools::WriteG1M(WithChunk({"NUNV", 1, {tools::G1MList(1, {}), tools::G1MExtraTable2(1)}})));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->clothNunv1, nullptr);
    model->Release();
}

// A record of a NUNO 4 variable list: its 8-byte head (whole length at byte 6), then its rest.
std::vector<std::uint8_t> Nuno4Record(std::uint16_t length, std::uint8_t fill) {
    std::vector<std::uint8_t> record(length < 8 ? 8 : length, fill);
    std::memcpy(record.data() + 6, &length, 2);
    return record;
}

TEST_F(SimulationTest, Nuno4ReadsVectorsArraysAndVariableRecords) {
    struct Case {
        const char* version;
        std::size_t header;
        bool block;  // the vectors come in a variable block
    };
    for (const Case& c : {Case{"0029", 20, false}, Case{"0030", 20, true}, Case{"0031", 40, true}}) {
        std::vector<std::uint8_t> vectors(64, 7);
        if (c.block) {
            vectors.insert(vectors.begin(), 4, 0);
            vectors.push_back(9);  // a byte past the vectors stays in the block only
            const std::uint32_t length = std::uint32_t(vectors.size());
            std::memcpy(vectors.data(), &length, 4);
        }
        auto entry = Entry(c.header, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 1}},
                           {vectors, std::vector<std::uint8_t>(4, 1), std::vector<std::uint8_t>(36, 2),
                            std::vector<std::uint8_t>(28, 3), {}, std::vector<std::uint8_t>(8, 5), Nuno4Record(12, 6),
                            Nuno4Record(8, 0)});
        jxgl::CModelData* model = Load(tools::WriteG1M(WithChunk({"NUNO", G1MVersion(c.version), {tools::G1MList(4, {entry})}})));
        ASSERT_NE(model, nullptr) << c.version;
        const std::uint8_t* e = model->clothNuno4->Entry(0);
        EXPECT_EQ(e[40], 7) << c.version;
        EXPECT_EQ(e[103], 7) << c.version;
        EXPECT_EQ(PointerAt<const std::uint8_t>(e, 104 + 2 * 8)[27], 3) << c.version;  // field 1 x 28
        EXPECT_EQ(PointerAt<const std::uint8_t>(e, 104 + 3 * 8), nullptr) << c.version;  // field 3 = 0
        EXPECT_EQ(PointerAt<const std::uint8_t>(e, 104 + 4 * 8)[0], 5) << c.version;
        const std::uint8_t* block = PointerAt<const std::uint8_t>(e, 144);
        EXPECT_EQ(block != nullptr, c.block) << c.version;
        if (block != nullptr) {
            EXPECT_EQ(block[68], 9);
        }
        const std::uint8_t* records = PointerAt<const std::uint8_t>(e, 152);
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(PointerAt<const std::uint8_t>(records, 8)[3], 6);      // the first record's rest
        EXPECT_EQ(PointerAt<const std::uint8_t>(records, 16 + 8), nullptr);  // the second has none
        model->Release();

        // A record shorter than its own head is refused.
        entry.arrays[7] = Nuno4Record(4, 0);
        const Mark mark = Now();
        EXPECT_EQ(Load(tools::WriteG1M(WithChunk({"NUNO", G1MVersion(c.version), {tools::G1MList(4, {entry})}}))), nullptr);
        ExpectBackTo(mark, c.version);
    }
}

TEST_F(SimulationTest, Nuno5ReadsSubEntriesBlocksArraysAndRecords) {
    for (const char* version : {"0032", "0033"}) {
        const bool old = std::string(version) == "0032";
        jxgl::CModelData* model = Load(tools::WriteG1M(
            WithChunk({"NUNO", G1MVersion(version), {tools::G1MNuno5({model_test::Nuno5Entry(old)}, G1MVersion(version))}})));
        ASSERT_NE(model, nullptr) << version;
        ASSERT_NE(model->clothNuno5, nullptr);
        ASSERT_EQ(model->clothNuno5->count, 1u);
        const std::uint8_t* entry = model->clothNuno5->Entry(0);
        EXPECT_EQ(U32At(entry, 8), 2u);  // the sub-entry count
        const std::uint8_t* sub = PointerAt<const std::uint8_t>(entry, 40);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(U32At(sub, 0), old ? 3u : 7u) << "flag bit 2 is cleared up to 0032";
        EXPECT_EQ(U32At(sub, 44), 0xBBu);
        const std::uint8_t* block = PointerAt<const std::uint8_t>(sub, 48);
        EXPECT_EQ(U32At(block, 0), 7u);
        EXPECT_EQ(block[6], 3);
        auto array = [&](int a) { return PointerAt<const std::uint8_t>(sub, 56 + 8 * a); };
        EXPECT_EQ(array(0)[87], 1);
        EXPECT_EQ(array(1)[63], 2);
        EXPECT_EQ(array(2)[47], 3);
        EXPECT_EQ(array(3) == nullptr, old);
        EXPECT_EQ(array(4)[11], 5);
        EXPECT_EQ(array(5), nullptr);
        EXPECT_EQ(array(10)[7], 11);
        const std::uint8_t* wide = array(8);
        if (old) {
            for (std::uint32_t w = 0; w < 18; ++w) EXPECT_EQ(U32At(wide, 4 * w), w < 5 ? 100u + w : 0u) << w;
        } else {
            EXPECT_EQ(wide[71], 9);
        }
        const std::uint8_t* records = PointerAt<const std::uint8_t>(sub, 144);
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(U32At(records, 0), 3u);
        EXPECT_EQ(U32At(records, 12), 3u);
        EXPECT_EQ(PointerAt<const std::uint32_t>(records, 16)[2], 9u);
        EXPECT_EQ(U32At(records, 24 + 4), 4u);
        EXPECT_EQ(PointerAt<const std::uint32_t>(records, 24 + 16), nullptr);
        // The empty sub-entry: a 4-byte block and nothing else.
        const std::uint8_t* empty = sub + 160;
        EXPECT_EQ(U32At(PointerAt<const std::uint8_t>(empty, 48), 0), 4u);
        for (int a = 0; a < 12; ++a) EXPECT_EQ(PointerAt<const std::uint8_t>(empty, 56 + 8 * a), nullptr) << a;
        model->Release();
    }
}

TEST_F(SimulationTest, SoftBodyMeshesAndGroupsByVersion) {
    struct Case {
        const char* version;
        std::uint32_t nodes;  // node records read in the file's size
        float float23;        // 0.3 for 0013, a default 0 for 0014/0015, 0 for 68-byte nodes
        bool defaults;        // 68-byte nodes get floats 17..22
    };
    for (const Case& c : {Case{"0010", 68, 0.0f, true}, Case{"0011", 68, 0.0f, true}, Case{"0013", 92, 0.3f, false},
                          Case{"0014", 96, 0.0f, false}, Case{"0015", 96, 0.0f, false}, Case{"0016", 68, 0.0f, true}}) {
        const std::uint32_t version = G1MVersion(c.version);
        // Groups before meshes: the holder is made by whichever comes first.
        jxgl::CModelData* model = Load(tools::WriteG1M(WithChunk(
            {"SOFT", version, {tools::G1MSoftGroups({{{1, 2, 3, 4, 2}}, {{5, 6, 7, 8, 0}}}),
                               tools::G1MSoftMeshes({model_test::SoftMesh(version)}, version)}})));
        ASSERT_NE(model, nullptr) << c.version;
        ASSERT_NE(model->softBody, nullptr);
        const jxgl::EntryList* groups = model->softBody->groups;
        ASSERT_NE(groups, nullptr);
        ASSERT_EQ(groups->count, 2u);
        EXPECT_EQ(U32At(groups->Entry(0), 16), 2u);
        EXPECT_EQ(PointerAt<const std::uint8_t>(groups->Entry(0), 24)[143], 0);
        EXPECT_EQ(PointerAt<const std::uint8_t>(groups->Entry(1), 24), nullptr);

        const jxgl::EntryList* meshes = model->softBody->meshes;
        ASSERT_NE(meshes, nullptr) << c.version;
        const std::uint8_t* mesh = meshes->Entry(0);
        EXPECT_EQ(U32At(mesh, 0), 3u) << "a node with float 16 at 1.0 sets flag bit 1";
        const std::uint32_t* counts = PointerAt<const std::uint32_t>(mesh, 48);
        EXPECT_EQ(counts[0], G1MVersion(c.version) >= G1MVersion("0015") ? 1u : 2u);
        const std::uint8_t* nodes = PointerAt<const std::uint8_t>(mesh, 56);
        EXPECT_EQ(F32At(nodes, 16 * 4), 1.0f);
        EXPECT_EQ(F32At(nodes, 96 + 16 * 4), 2.0f) << "nodes are 96 bytes apart in memory";
        EXPECT_EQ(F32At(nodes, 23 * 4), c.float23);
        EXPECT_EQ(F32At(nodes, 17 * 4), c.defaults ? 0.2f : 0.0f);
        EXPECT_EQ(F32At(nodes, 20 * 4), c.defaults ? 2.0f : 0.0f);
        EXPECT_EQ(F32At(nodes, 22 * 4), c.defaults ? 1.0f : 0.0f);
        const std::uint8_t* link = PointerAt<const std::uint8_t>(mesh, 64);
        EXPECT_EQ(link[40 + 15], 0x44);
        EXPECT_EQ(static_cast<std::int32_t>(U32At(link, 56)), -1) << "unused pairs are {-1, 0.0}";
        EXPECT_EQ(F32At(link, 60), 0.0f);
        EXPECT_EQ(link[72], 0x55);
        EXPECT_EQ(link[72 + 31], G1MVersion(c.version) < G1MVersion("0014") ? 0 : 0x55);
        const std::uint8_t* record = PointerAt<const std::uint8_t>(mesh, 72);
        EXPECT_EQ(U32At(record, 16), 12u);
        EXPECT_EQ(static_cast<std::int32_t>(U32At(record, 20)), -1);
        const std::uint32_t* list = PointerAt<std::uint32_t* const>(mesh, 80)[0];
        EXPECT_EQ(list[0], 2u);
        EXPECT_EQ(list[2], 6u);
        EXPECT_EQ(PointerAt<const std::uint32_t>(mesh, 88)[0], 0x77u);
        EXPECT_EQ(PointerAt<const std::uint8_t>(mesh, 96), nullptr);
        const std::uint32_t header = tools::G1MSoftMeshHeaderBytes(version);
        EXPECT_EQ(PointerAt<const std::uint8_t>(mesh, 112) != nullptr, header >= 40);
        EXPECT_EQ(PointerAt<const std::uint8_t>(mesh, 120) != nullptr, header >= 44);
        EXPECT_EQ(U32At(PointerAt<const std::uint8_t>(mesh, 136), 4), 0xABCDu);
        model->Release();
    }
}

TEST_F(SimulationTest, SoftBodyCountsPastTheirRecordsAreRefused) {
    // The file holds what the count says, so only the bound can refuse it: five link pairs
    // (a link has room for four) and nine record values (a record has room for eight).
    const std::uint32_t version = G1MVersion("0016");
    struct Case {
        const char* what;
        std::size_t part;    // of the 0016 mesh: 0 node counts, 1 nodes, 2 link, 3 record
        std::size_t offset;  // of the count word
        std::uint32_t value;
        std::size_t insertAt;
        std::size_t extraBytes;
    };
    for (const Case& c : {Case{"five link pairs", 2, 36, 5, 40 + 16, 24}, Case{"nine record values", 3, 4, 9, 20, 24}}) {
        tools::G1MSoftMesh mesh = model_test::SoftMesh(version);
        std::vector<std::uint8_t>& part = mesh.parts[c.part];
        std::memcpy(part.data() + c.offset, &c.value, 4);
        part.insert(part.begin() + std::ptrdiff_t(c.insertAt), c.extraBytes, 0x5A);
        const Mark mark = Now();
        EXPECT_EQ(Load(tools::WriteG1M(WithChunk({"SOFT", version, {tools::G1MSoftMeshes({mesh}, version)}}))), nullptr)
            << c.what;
        ExpectBackTo(mark, c.what);
    }
}

} // namespace g1m_simulation_test
