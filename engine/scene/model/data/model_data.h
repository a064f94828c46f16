#pragma once
// jxgl::CModelData: the loaded form of one G1M model file. One memory block holds a 288-byte
// header (this object) and every table of the model behind it; the GPU vertex buffers, index
// buffers and vertex declarations the geometry asked for are owned through the tables and
// released with the model.
//
//   jxgl::CModelData* model = jxgl::LoadModelData(&stream, device, allocator, nullptr);
//   if (model != nullptr) { draw(model->meshGroups); model->Release(); }
//
// The table records below are the in-memory layouts the draw, cloth, soft-body and hair code
// read. Tables are filled from two ends of the block (g1m_reader.h); none of them is ever
// grown after loading. A table pointer is null when the file had no such data.

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;
class CVertexBuffer;
class CIndexBuffer;
class CVertexDeclaration;

/// One joint as stored: scale, parent (negative marks a root), rotation (x, y, z, w),
/// translation and a fourth float.
struct JointRecord {
    float scale[3];
    int32_t parent;
    float rotation[4];
    float translation[4];
};
static_assert(sizeof(JointRecord) == 48, "joints are 48-byte records");

/// The 12-byte skeleton header as read, followed in memory by the two index tables
/// (indexCountA + indexCountB signed 16-bit entries).
struct SkeletonHeader {
    uint32_t flags;            ///< bit 0: joints carry a scale
    uint16_t jointCount;
    int16_t indexCountA;
    int16_t indexCountB;
    uint16_t totalJointCount;  ///< jointCount plus the second table's extra joints
    /// Entry i of the two tables back to back.
    const int16_t* Indices() const { return reinterpret_cast<const int16_t*>(this + 1); }
};
static_assert(sizeof(SkeletonHeader) == 12, "the skeleton header is 12 bytes");

/// The G1MM matrices: a count, 12 bytes of padding, then 64-byte row-major matrices.
struct MatrixTable {
    uint32_t count;
    uint32_t padding[3];
    const float* Matrix(uint32_t i) const { return reinterpret_cast<const float*>(this + 1) + 16u * i; }
};

/// The sockets: a count, padding, then 64-byte records as read.
struct SocketTable {
    uint32_t count;
    uint32_t padding[3];
    const uint8_t* Record(uint32_t i) const { return reinterpret_cast<const uint8_t*>(this + 1) + 64u * i; }
};

/// Maximum texture entries of one material.
inline constexpr uint32_t kMaxMaterialTextures = 16;

/// One material: texture count, two values, then up to 16 texture entries of 12 bytes.
struct Material {
    uint16_t textureCount;
    uint16_t a;
    uint16_t b;
    uint16_t padding;
    uint8_t textures[12 * kMaxMaterialTextures];
};
static_assert(sizeof(Material) == 200, "materials are 200-byte records");

/// The materials: a count and the records.
struct MaterialTable {
    uint32_t count;
    uint32_t padding;
    Material* Records() { return reinterpret_cast<Material*>(this + 1); }
    const Material* Records() const { return reinterpret_cast<const Material*>(this + 1); }
};

/// One material parameter (32 bytes): the file's 16-byte header with the record size
/// reduced to the value's byte count, then pointers to the name and the value.
struct MaterialParam {
    uint32_t valueBytes;
    uint32_t nameLength;
    uint32_t tag;          ///< low half 2 for the parameter named "fBW"
    uint16_t valueType;
    uint16_t valueCount;
    const char* name;      ///< null when the parameter has no name
    const void* value;     ///< null when it has no value bytes
};
static_assert(sizeof(MaterialParam) == 32, "material parameters are 32-byte records");

/// One set of material parameters, followed by its names.
struct MaterialParamSet {
    uint32_t paramCount;
    uint32_t padding[3];
    MaterialParam* Params() { return reinterpret_cast<MaterialParam*>(this + 1); }
    const MaterialParam* Params() const { return reinterpret_cast<const MaterialParam*>(this + 1); }
};

/// The parameter sets: a count and a pointer per set.
struct MaterialParamTable {
    uint32_t setCount;
    uint32_t padding;
    MaterialParamSet** Sets() { return reinterpret_cast<MaterialParamSet**>(this + 1); }
    MaterialParamSet* const* Sets() const { return reinterpret_cast<MaterialParamSet* const*>(this + 1); }
};

/// One vertex buffer of the model (16 bytes).
struct VertexBufferSlot {
    uint32_t stride;
    uint32_t zero;
    CVertexBuffer* buffer;
};

/// One index buffer of the model (16 bytes).
struct IndexBufferSlot {
    uint32_t indexCount;   ///< kept for the draw code (the stored word is the count)
    uint32_t bitsPerIndex;
    CIndexBuffer* buffer;
};

/// The vertex buffers; `count` is cut to the buffers created when a load fails midway.
struct VertexBufferTable {
    uint32_t count;
    uint32_t padding[3];
    VertexBufferSlot* Slots() { return reinterpret_cast<VertexBufferSlot*>(this + 1); }
    const VertexBufferSlot* Slots() const { return reinterpret_cast<const VertexBufferSlot*>(this + 1); }
};

/// The index buffers, counted the same way.
struct IndexBufferTable {
    uint32_t count;
    uint32_t padding[3];
    IndexBufferSlot* Slots() { return reinterpret_cast<IndexBufferSlot*>(this + 1); }
    const IndexBufferSlot* Slots() const { return reinterpret_cast<const IndexBufferSlot*>(this + 1); }
};

/// One vertex layout: the shared declaration and the vertex buffers its streams read.
struct VertexLayout {
    CVertexDeclaration* declaration;
    uint32_t bufferCount;
    uint32_t bufferIndices[1];  ///< bufferCount entries
};

/// The vertex layouts; `count` is cut to the layouts completed when a load fails midway.
struct VertexLayoutTable {
    uint32_t count;
    uint32_t padding;
    VertexLayout** Layouts() { return reinterpret_cast<VertexLayout**>(this + 1); }
    VertexLayout* const* Layouts() const { return reinterpret_cast<VertexLayout* const*>(this + 1); }
};

/// One joint palette entry: the second word is a joint reference whose bit 31 marks a
/// flagged joint.
struct JointPaletteEntry {
    uint32_t a;
    uint32_t jointRef;
    uint32_t c;
};

/// One joint palette.
struct JointPalette {
    uint32_t entryCount;
    JointPaletteEntry* Entries() { return reinterpret_cast<JointPaletteEntry*>(this + 1); }
    const JointPaletteEntry* Entries() const { return reinterpret_cast<const JointPaletteEntry*>(this + 1); }
};

/// The joint palettes.
struct JointPaletteTable {
    uint32_t count;
    uint32_t padding;
    JointPalette** Palettes() { return reinterpret_cast<JointPalette**>(this + 1); }
    JointPalette* const* Palettes() const { return reinterpret_cast<JointPalette* const*>(this + 1); }
};

/// One submesh: a 36-byte header (u32 at 8 the joint palette, u32 at 32 the record count)
/// and its 20-byte records, as read.
struct Submesh {
    uint32_t words[9];
    uint32_t PaletteIndex() const { return words[2]; }
    uint32_t RecordCount() const { return words[8]; }
};
static_assert(sizeof(Submesh) == 36, "a submesh header is 36 bytes");

/// The submeshes.
struct SubmeshTable {
    uint32_t count;
    uint32_t padding;
    Submesh** Submeshes() { return reinterpret_cast<Submesh**>(this + 1); }
    Submesh* const* Submeshes() const { return reinterpret_cast<Submesh* const*>(this + 1); }
};

/// One mesh of a mesh group.
struct Mesh {
    uint32_t nameHash;
    uint16_t unused;         ///< 0xFFFF
    uint16_t meshType;
    uint8_t b8;
    uint8_t position;        ///< index of the matching mesh of the kind-0 group
    uint16_t w10;
    uint32_t paletteBase;
    uint32_t submeshIndexCount;
    uint32_t submeshIndices[1];  ///< submeshIndexCount entries
};

/// One mesh group, followed by a pointer per mesh.
struct MeshGroup {
    const SkeletonHeader* skeleton;
    const JointRecord* joints;
    uint32_t kindFlag;
    uint32_t meshCountA;
    uint32_t meshCountB;
    uint32_t paletteTotal;
    uint32_t values[4];
    uint32_t kind;           ///< 0 or 1
    uint32_t padding;
    uint32_t MeshCount() const { return meshCountA + meshCountB; }
    Mesh** Meshes() { return reinterpret_cast<Mesh**>(this + 1); }
    Mesh* const* Meshes() const { return reinterpret_cast<Mesh* const*>(this + 1); }
};

/// The mesh groups, in runs by kind.
struct MeshGroupTable {
    uint32_t groupCount;
    uint32_t countOfKind[2];
    uint32_t padding;
    MeshGroup** firstOfKind[2];  ///< into the pointer array behind; null for an absent kind
    MeshGroup** Groups() { return reinterpret_cast<MeshGroup**>(this + 1); }
    MeshGroup* const* Groups() const { return reinterpret_cast<MeshGroup* const*>(this + 1); }
};

/// A collision shape (112 bytes): type at 0, half extents at 16, three axes at 32, 48, 64
/// (scaled to carry the extents except for types 2 and 5..8), two u16 words at 96.
struct CollisionShape {
    uint32_t shapeType;
    uint32_t words[3];
    float halfExtents[4];
    float axes[3][4];
    uint8_t rest[32];
};
static_assert(sizeof(CollisionShape) == 112, "collision shapes are 112 bytes");

/// One collision group.
struct CollisionGroup {
    uint32_t value;
    uint32_t shapeCount;
    CollisionShape* shapes;
};

/// The collision groups.
struct CollisionGroupTable {
    uint32_t groupCount;
    uint32_t padding;
    CollisionGroup* Groups() { return reinterpret_cast<CollisionGroup*>(this + 1); }
    const CollisionGroup* Groups() const { return reinterpret_cast<const CollisionGroup*>(this + 1); }
};

/// One collision blob: {u32 size, u32 value, size - 8 bytes}.
struct CollisionBlob {
    uint32_t size;
    uint32_t value;
};

/// The collision blobs.
struct CollisionBlobTable {
    uint32_t count;
    uint32_t padding;
    CollisionBlob** Blobs() { return reinterpret_cast<CollisionBlob**>(this + 1); }
    CollisionBlob* const* Blobs() const { return reinterpret_cast<CollisionBlob* const*>(this + 1); }
};

/// The extra node records (48 bytes each).
struct ExtraNodeTable {
    uint32_t count;
    uint32_t hasNegative;  ///< 1 when a record's first or second i32 is negative
    uint8_t* records;
};

/// The second extra table: a count and 32-byte records.
struct ExtraTable2 {
    uint32_t count;
    uint32_t padding[3];
    const uint8_t* Record(uint32_t i) const { return reinterpret_cast<const uint8_t*>(this + 1) + 32u * i; }
};

/// A list of fixed-size entries (the cloth tables): a count, padding, then the entries.
struct EntryList {
    uint32_t count;
    uint32_t entryBytes;
    uint32_t padding[2];
    uint8_t* Entry(uint32_t i) { return reinterpret_cast<uint8_t*>(this + 1) + uint64_t{entryBytes} * i; }
    const uint8_t* Entry(uint32_t i) const { return reinterpret_cast<const uint8_t*>(this + 1) + uint64_t{entryBytes} * i; }
};

/// One hair group (104 bytes): the header as read (and converted), then its arrays.
struct HairGroup {
    uint8_t header[76];
    uint32_t padding;
    uint8_t* strands;          ///< 44-byte strand records
    uint32_t* values;          ///< null when there are none
    float* positions;          ///< 3 floats per point
    uint32_t StrandCount() const;
    uint32_t ValueCount() const;
    uint32_t PointCount() const;
    float HeaderFloat(uint32_t i) const;
};
static_assert(sizeof(HairGroup) == 104, "hair groups are 104 bytes");

/// The hair groups.
struct HairGroupTable {
    uint32_t count;
    uint32_t padding[3];
    HairGroup* Groups() { return reinterpret_cast<HairGroup*>(this + 1); }
    const HairGroup* Groups() const { return reinterpret_cast<const HairGroup*>(this + 1); }
};

/// The soft-body holder: the type-1 and type-2 lists.
struct SoftBodyHolder {
    EntryList* meshes;
    EntryList* groups;
};

/// An object told when a model goes away (its render data).
class IModelRenderHook {
public:
    virtual ~IModelRenderHook() = default;
    /// The model it was attached to is being destroyed.
    virtual void OnModelDestroyed() = 0;
};

/// The model resource: a 288-byte header at the start of its block.
class CModelData final : public CResource {
public:
    /// Releases what the model owns (DestroyModelData) and frees the block.
    void OnFinalRelease() override;

    IMemoryAllocator* allocator = nullptr;
    CResource* attachment = nullptr;
    float boundsMin[4] = {};
    float boundsMax[4] = {};
    MeshGroupTable* meshGroups = nullptr;
    IndexBufferTable* indexBuffers = nullptr;
    VertexBufferTable* vertexBuffers = nullptr;
    VertexLayoutTable* vertexLayouts = nullptr;
    MatrixTable* matrices = nullptr;
    JointPaletteTable* jointPalettes = nullptr;
    SocketTable* sockets = nullptr;
    MaterialParamTable* materialParams = nullptr;
    MaterialTable* materials = nullptr;
    SubmeshTable* submeshes = nullptr;
    CollisionGroupTable* collisionGroups = nullptr;
    EntryList* clothNuno2 = nullptr;
    EntryList* clothNuno1 = nullptr;
    ExtraNodeTable* extraNodes = nullptr;
    EntryList* clothNunv1 = nullptr;
    CResource** gpuCache = nullptr;   ///< GPU objects owned by the model, freed to `allocator`
    uint32_t gpuCacheCount = 0;
    int32_t auxIndex = -1;
    uint16_t auxCount = 1;
    EntryList* clothNuns1 = nullptr;
    HairGroupTable* hairGroups = nullptr;
    IModelRenderHook* renderHook = nullptr;
    SoftBodyHolder* softBody = nullptr;
    EntryList* clothNuno3 = nullptr;
    EntryList* clothNuno4 = nullptr;
    ExtraTable2* extraTable2 = nullptr;
    EntryList* clothNuno5 = nullptr;
    CollisionBlobTable* collisionBlobs = nullptr;

    /// Starts a model with one reference in a block from `heap`.
    explicit CModelData(IMemoryAllocator* heap) : allocator(heap) { m_refCount = 1; }
};

/// Bytes of the header in front of the tables.
inline constexpr uint32_t kModelDataHeaderSize = 288;
static_assert(sizeof(CModelData) <= kModelDataHeaderSize, "the model header fits 288 bytes");

/// A model with no tables, jointPalettes at the shared empty table, count 1; null when the
/// allocator (or, when null, the engine's default one) has no memory.
CModelData* CreateEmptyModelData(IMemoryAllocator* allocator);

/// Releases, in order, the index buffers, the layouts' declarations, the vertex buffers (each
/// table up to its count), the attachment, tells the render hook, and releases the GPU cache.
/// The block itself is not freed.
void DestroyModelData(CModelData* model);

/// The shared joint palette table of empty models (no palettes).
const JointPaletteTable* EmptyJointPaletteTable();

} // namespace jxgl
