#pragma once
// G1M model files for fixtures: skeletons, matrices, geometry (every section), collision,
// extra, hair and cloth list chunks, and chunks of unknown ids. The G1MF count record is
// derived from what is written (or under-counted on request), so a written model fits its
// block exactly as the reader plans it.
//
//   tools::G1MModel model;
//   model.geometry.emplace();
//   model.geometry->vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(12, {0, 0, 0, 1, 0, 0, 0, 1, 0}));
//   std::vector<uint8_t> file = tools::WriteG1M(model);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

/// A four-digit version as the engine stores it ("0041").
std::uint32_t G1MVersion(const char* digits);

struct G1MJoint {
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::int32_t parent = -1;
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> translation{0.0f, 0.0f, 0.0f, 1.0f};
};

/// One G1MS chunk.
struct G1MSkeleton {
    std::uint32_t flags = 0;
    std::vector<std::int16_t> indexA;
    std::vector<std::int16_t> indexB;
    std::vector<G1MJoint> joints;
    std::uint32_t gapBeforeJoints = 0;  ///< bytes between the index tables and the joints
};

struct G1MVertexBuffer {
    std::uint32_t stride = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> data;
    /// A buffer of float vertices of `stride` bytes from the given floats.
    static G1MVertexBuffer Floats(std::uint32_t stride, const std::vector<float>& values);
};

struct G1MVertexElement {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    std::uint8_t type = 2;  ///< 2: three floats
    std::uint8_t method = 0;
    std::uint8_t usage = 0;  ///< 0 position, 3 normal
    std::uint8_t usageIndex = 0;
};

struct G1MVertexLayout {
    std::vector<std::uint32_t> buffers;
    std::vector<G1MVertexElement> elements;
};

struct G1MIndexBuffer {
    std::uint32_t bitsPerIndex = 16;
    std::uint32_t flags = 0;
    std::vector<std::uint32_t> indices;
};

struct G1MMaterial {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::vector<std::array<std::uint8_t, 12>> textures;
};

struct G1MParam {
    std::string name;  ///< empty: no name
    std::uint32_t tag = 0;
    std::uint16_t valueType = 1;
    std::uint16_t valueCount = 1;
    std::vector<std::uint8_t> value;
};

struct G1MSubmesh {
    std::uint32_t paletteIndex = 0;
    std::array<std::uint32_t, 9> words{};  ///< words 2 and 8 come from paletteIndex and records
    std::vector<std::array<std::uint8_t, 20>> records;
};

struct G1MMesh {
    std::string name;  ///< up to 16 characters are stored
    std::uint16_t meshType = 0;
    std::uint8_t b8 = 0;
    std::uint8_t position = 0;
    std::uint16_t w10 = 0;
    std::vector<std::uint32_t> submeshes;
};

struct G1MMeshGroup {
    std::uint32_t skeletonIndex = 0;
    std::uint32_t kind = 0;
    bool flag = false;
    std::uint32_t meshCountA = 0;  ///< the first meshCountA meshes count as A, the rest as B
    std::array<std::uint32_t, 4> values{};
    std::vector<G1MMesh> meshes;
};

/// The G1MG chunk. Sections are written in the order of `sectionOrder` (types 1..9); an
/// empty order writes every non-empty section in type order.
struct G1MGeometry {
    std::uint32_t version = 0x30303434;  ///< "0044"
    std::array<float, 3> boundsMin{};
    std::array<float, 3> boundsMax{};
    std::vector<std::array<float, 16>> sockets;
    std::vector<G1MMaterial> materials;
    std::vector<std::vector<G1MParam>> paramSets;
    std::vector<G1MVertexBuffer> vertexBuffers;
    std::vector<G1MVertexLayout> vertexLayouts;
    std::vector<std::vector<std::array<std::uint32_t, 3>>> palettes;
    std::vector<G1MIndexBuffer> indexBuffers;
    std::vector<G1MSubmesh> submeshes;
    std::vector<G1MMeshGroup> meshGroups;
    std::vector<std::uint32_t> sectionOrder;
};

/// One sub-section of a simulation chunk, with what it adds to the G1MF record.
struct G1MSubSection {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> body;  ///< behind the 8-byte {type, size} head
    std::vector<std::pair<std::uint32_t, std::uint32_t>> counts;  ///< {G1MF word, amount}
};

/// A simulation chunk (COLL, EXTR, HAIR, NUNO, NUNS, NUNV, SOFT) or any other id.
struct G1MSimChunk {
    std::string id;  ///< four characters as written in the id's name ("COLL")
    std::uint32_t version = 0;
    std::vector<G1MSubSection> sections;
    std::uint32_t trailingBytes = 0;  ///< bytes behind the last sub-section
};

struct G1MCollisionShape {
    std::uint32_t type = 0;
    std::uint32_t joint = 0;   ///< word 1: the joint the shape follows
    std::uint16_t group = 0;   ///< the u16 at byte 96 (112-byte shapes only)
    std::array<float, 3> halfExtents{1.0f, 1.0f, 1.0f};
    std::array<std::array<float, 4>, 3> axes{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
};

struct G1MCollisionGroup {
    std::uint32_t value = 0;
    std::vector<G1MCollisionShape> shapes;
};

/// COLL type 1 (shapes of 96 bytes before version 0013, else 112).
G1MSubSection G1MCollisionGroups(const std::vector<G1MCollisionGroup>& groups, std::uint32_t version);
/// COLL type 2: blobs {size, value, payload}.
G1MSubSection G1MCollisionBlobs(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& blobs);
/// EXTR type 1: 48-byte records whose first two i32 words are given.
G1MSubSection G1MExtraNodes(const std::vector<std::array<std::int32_t, 2>>& records);
/// EXTR type 2: `count` 32-byte records of the byte value i.
G1MSubSection G1MExtraTable2(std::uint32_t count);

struct G1MHairGroup {
    std::vector<float> headerFloats;        ///< header words 4.. (words 1..3 are the counts)
    std::vector<std::array<std::uint8_t, 44>> strands;  ///< 28 bytes of each for versions 0010, 0011
    std::vector<std::uint32_t> values;
    std::vector<std::array<float, 3>> points;
};
/// HAIR type 1 of version 0010, 0011 or 0012.
G1MSubSection G1MHairGroups(const std::vector<G1MHairGroup>& groups, std::uint32_t version);

/// A cloth list entry: its header bytes and its arrays in file order (an empty array still
/// counts as a slot).
struct G1MListEntry {
    std::vector<std::uint8_t> header;
    std::vector<std::vector<std::uint8_t>> arrays;
};
/// A list sub-section of the cloth chunks.
G1MSubSection G1MList(std::uint32_t type, const std::vector<G1MListEntry>& entries);

/// A NUNO 5 sub-entry: header words (word 9 is written as the record count), the variable
/// block's bytes behind its length word, the eleven arrays as written (their counts are the
/// caller's header words) and the records {three head words, u32 values}.
struct G1MNuno5SubEntry {
    std::array<std::uint32_t, 12> header{};
    std::vector<std::uint8_t> block;
    std::vector<std::vector<std::uint8_t>> arrays;
    std::vector<std::pair<std::array<std::uint32_t, 3>, std::vector<std::uint32_t>>> records;
};
/// A NUNO 5 entry: header words (word 2 is written as the sub-entry count).
struct G1MNuno5Entry {
    std::array<std::uint32_t, 9> header{};
    std::vector<G1MNuno5SubEntry> subEntries;
};
/// NUNO type 5 of `version` (up to 0032 its 72-byte records are given as 36 bytes).
G1MSubSection G1MNuno5(const std::vector<G1MNuno5Entry>& entries, std::uint32_t version);

/// A SOFT type-1 mesh: header words (written to the version's header size) and the parts
/// behind the header in file order, as bytes (node counts, nodes, links, records, lists,
/// arrays, block: the caller lays them out to agree with the header words).
struct G1MSoftMesh {
    std::vector<std::uint32_t> header;
    std::vector<std::vector<std::uint8_t>> parts;
};
/// The file header size of a SOFT mesh of `version`.
std::uint32_t G1MSoftMeshHeaderBytes(std::uint32_t version);
/// SOFT type 1 of `version`.
G1MSubSection G1MSoftMeshes(const std::vector<G1MSoftMesh>& meshes, std::uint32_t version);
/// SOFT type 2: groups given by their five header words (word 4 counts the 72-byte records
/// written behind, each of the byte value of its group's index).
G1MSubSection G1MSoftGroups(const std::vector<std::array<std::uint32_t, 5>>& groups);

/// A whole model.
struct G1MModel {
    std::uint32_t fileVersion = 0x30303037;   ///< "0007"
    std::uint32_t g1mfVersion = 0x30303334;   ///< "0034"
    std::uint32_t headerExtra = 0;            ///< bytes between the file header and G1MF
    std::vector<G1MSkeleton> skeletons;
    std::optional<std::vector<std::array<float, 16>>> matrices;
    std::optional<G1MGeometry> geometry;
    std::vector<G1MSimChunk> chunks;          ///< after the geometry
    bool geometryFirst = false;               ///< G1MG before the skeletons
    bool underCount = false;                  ///< halve every G1MF word
};

/// The G1MF words a model needs.
std::array<std::uint32_t, 99> G1MCountWords(const G1MModel& model);

/// The whole file.
std::vector<std::uint8_t> WriteG1M(const G1MModel& model);

} // namespace tools
