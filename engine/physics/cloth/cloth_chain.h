#pragma once
// Cloth chains: one simulated chain of a model (cloth, ponytail, verlet, skinned cloth, second
// cloth, bone cloth) as the model's dynamics context keeps it, with the collision blob objects
// and the shared workspace the chains of one context use. This build keeps the chains' state
// (flags, wind, softness, collision sets, their own copy of the points they were made from)
// and counts their steps; the solvers leave the points where they are.
//
//   jxgl::SClothChainSource source;            // filled by the model side from one record
//   jxgl::CClothChain* chain = jxgl::CreateClothChain(jxgl::kChainCloth, source, allocator, attachment);
//   chain->SetActive(true);
//   chain->Step(1.0f / 60.0f);
//   jxgl::ReleaseClothChain(chain);
//
// Every operation that changes a chain takes the chain's lock when it has one (a chain that
// steps on worker threads); the flag word is only changed under it.

#include <atomic>
#include <cstdint>

namespace jxgl {

class IMemoryAllocator;
class IModelAttachment;

/// The kinds of chain, in the order a dynamics context lists them.
enum EClothChainKind : std::uint8_t {
    kChainCloth = 0,
    kChainPonytail,
    kChainVerlet,
    kChainSkinnedCloth,
    kChainCloth2,
    kChainBoneCloth,
    kChainKindCount,
};

/// Bits of CClothChain::flags.
inline constexpr std::uint32_t kChainFlagFrozen = 0x1u;      ///< the chain's own freeze: no steps
inline constexpr std::uint32_t kChainFlagHeld = 0x40u;       ///< held in place: no steps, no restart
inline constexpr std::uint32_t kChainFlagBound = 0x80u;
inline constexpr std::uint32_t kChainFlagInactive = 0x100u;
inline constexpr std::uint32_t kChainFlagWindQuery = 0x800u; ///< a wind query is installed (not bone cloth)
inline constexpr std::uint32_t kChainFlagMutual = 0x1000u;   ///< second cloth: collides with its siblings
/// Bit of CClothChain::boneClothFlags: a wind query is installed on a bone-cloth chain.
inline constexpr std::uint32_t kBoneClothFlagWindQuery = 0x80u;

/// A wind query a chain may ask for the wind at a position (x, y, z, w); fills `out`.
using ClothWindQuery = void (*)(void* context, const float position[4], float out[4]);

/// A 48-byte point record of cloth data: where the point rests, its offset, further values.
struct SClothPointRecord {
    float position[4];
    float offset[4];
    float values[4];
};
static_assert(sizeof(SClothPointRecord) == 48, "cloth point records are 48 bytes");

/// A 224-byte ponytail node: its matrix (row-major, translation in row 3), solver vectors and
/// the skeleton id of the joint it drives.
struct SPonytailNode {
    float matrix[4][4];
    float vectors[9][4];
    std::int32_t jointId;
    std::uint32_t reserved[3];
};
static_assert(sizeof(SPonytailNode) == 224, "ponytail nodes are 224 bytes");

/// What a chain is made from, read out of one source record by the model side.
struct SClothChainSource {
    const std::uint8_t* record = nullptr;   ///< the source record itself
    std::int32_t rootJointId = -1;          ///< skeleton id of the chain's root joint
    std::uint32_t group = 0;                ///< the wind group of the chain
    const float* points = nullptr;          ///< pointCount x (x, y, z, w)
    std::uint32_t pointCount = 0;
    const SClothPointRecord* records = nullptr;
    std::uint32_t recordCount = 0;
    const std::int32_t* nodeJointIds = nullptr;  ///< ponytail nodes: one id every `nodeStride` bytes
    std::uint32_t nodeStride = 4;
    std::uint32_t nodeCount = 0;            ///< ponytail and bone cloth
    bool mutualCollision = false;           ///< second cloth
};

/// The shared workspace of the second-cloth and bone-cloth chains of one context: a
/// reference-counted table of `capacity` entries.
struct SClothSharedWorkspace {
    std::atomic<std::uint32_t> references{1};
    std::uint32_t capacity = 0;
    IMemoryAllocator* allocator = nullptr;
    void** entries = nullptr;
};
/// A workspace of `capacity` empty entries with one reference; null when memory is short.
SClothSharedWorkspace* CreateSharedWorkspace(std::uint32_t capacity, IMemoryAllocator* allocator);
void AddSharedWorkspaceReference(SClothSharedWorkspace* workspace);
/// Drops a reference; the last frees the workspace. Null is ignored.
void ReleaseSharedWorkspace(SClothSharedWorkspace* workspace);

/// Collision sets one chain collides with at most.
inline constexpr std::uint32_t kMaxChainCollisionSets = 8;

/// One simulated chain.
class CClothChain {
public:
    /// On: clears the inactive bit, and restarts the chain when it was inactive and not held.
    /// Off: sets the inactive bit.
    void SetActive(bool on);
    bool IsActive() const { return (flags & kChainFlagInactive) == 0; }
    /// Sets the bound flag.
    void SetBound();
    /// Asks for a restart from the rest state at the next step (bone cloth restarts at once).
    void RequestReset();
    /// Adds a collision set (once); false when the chain's list is full.
    bool AttachCollisionSet(void* set);
    /// Removes a collision set; false when it was not attached.
    bool DetachCollisionSet(void* set);
    /// Copies the wind vector; all but bone cloth take w = 0.
    void SetWind(const float wind[4]);
    /// Installs (or, with a null query, removes) a wind query and its flag bit.
    void InstallWindQuery(ClothWindQuery query, void* context);
    /// Adds an external force for the next step (x, y, z).
    void ApplyForce(const float value[3]);
    /// Takes the shared workspace (one reference of its own; an earlier one is dropped).
    void SetSharedWorkspace(SClothSharedWorkspace* workspace);
    /// One step of `seconds` unless frozen, held or inactive; a pending reset and the external
    /// forces are consumed.
    /// Answers whether the chain stepped.
    bool Step(float seconds);
    /// Whether a step would run (not frozen, held or inactive).
    bool CanStep() const { return (flags & (kChainFlagFrozen | kChainFlagHeld | kChainFlagInactive)) == 0; }

    EClothChainKind kind = kChainCloth;
    std::uint32_t flags = 0;
    std::uint32_t boneClothFlags = 0;
    bool hasLock = false;                     ///< the chain steps on worker threads
    std::atomic<std::uint32_t> lockWord{0};
    std::int32_t rootJointId = -1;
    std::uint32_t group = 0;
    float softness = 0.0f;                    ///< the displayset's softness x 10
    float vividness = 0.0f;                   ///< the displayset's vividness x 1000
    float timeScaledParameter = 1.0f;         ///< divided by (step x 60) during a short step
    float wind[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float force[4] = {0.0f, 0.0f, 0.0f, 0.0f};  ///< external forces applied since the last step
    std::uint32_t forceCount = 0;
    ClothWindQuery windQuery = nullptr;
    void* windQueryContext = nullptr;
    const std::uint8_t* record = nullptr;
    IModelAttachment* attachment = nullptr;
    IMemoryAllocator* allocator = nullptr;
    float* points = nullptr;                  ///< the chain's own copy: pointCount x 4 floats
    std::uint32_t pointCount = 0;
    SClothPointRecord* pointRecords = nullptr;
    std::uint32_t pointRecordCount = 0;
    SPonytailNode* nodes = nullptr;           ///< ponytail chains
    std::uint32_t nodeCount = 0;              ///< ponytail and bone cloth
    void* collisionSets[kMaxChainCollisionSets] = {};
    std::uint32_t collisionSetCount = 0;
    SClothSharedWorkspace* workspace = nullptr;
    std::uint32_t stepCount = 0;
    std::uint32_t restartCount = 0;
    float lastStep = 0.0f;
    float lastStepParameter = 0.0f;           ///< timeScaledParameter as the last step saw it
    bool resetPending = false;
};

/// Makes a chain of `kind` from `source`, with copies of its points, point records and (ponytail)
/// nodes at the identity; null when memory is short. A bone-cloth chain starts empty here and
/// takes its record through InitBoneClothChain.
CClothChain* CreateClothChain(EClothChainKind kind, const SClothChainSource& source, IMemoryAllocator* allocator,
                              IModelAttachment* attachment);
/// Fills a bone-cloth chain from its record; false when memory is short.
bool InitBoneClothChain(CClothChain* chain, const SClothChainSource& source, IModelAttachment* attachment);
/// Gives the chain's copies, collision sets and workspace back and frees it. Null is ignored.
void ReleaseClothChain(CClothChain* chain);
/// Multiplies x, y, z (w kept) of every point, and of every point record's position and offset,
/// by `scale`.
void ScaleClothPoints(CClothChain* chain, float scale);

/// Copies the simulation state of `from` into `to` (same kind), point by point while both have
/// the point: the points (cloth, verlet, skinned cloth, second cloth, bone cloth) and, for
/// ponytails, each node's matrix and its first five solver vectors (the joint id stays).
void CopyChainState(CClothChain* to, const CClothChain& from);

/// An object made from one collision blob of the model data, updated once per dynamics step.
struct SCollisionBlobObject {
    const void* blob = nullptr;
    IModelAttachment* attachment = nullptr;
    IMemoryAllocator* allocator = nullptr;
    std::uint32_t updateCount = 0;
};
SCollisionBlobObject* CreateCollisionBlobObject(IMemoryAllocator* allocator, const void* blob, IModelAttachment* attachment);
void ReleaseCollisionBlobObject(SCollisionBlobObject* object);

} // namespace jxgl
