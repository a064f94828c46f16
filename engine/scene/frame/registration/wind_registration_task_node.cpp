// The wind registration node (see wind_registration_task_node.h).

#include "engine/scene/frame/registration/wind_registration_task_node.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/render_job.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/render/frame_view.h"
#include "engine/scene/frame/registration/view_registration_task_nodes.h"
#include "engine/scene/frame/wind/particle_wind_hook.h"
#include "engine/scene/placeable/placeable.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>

namespace quon {

namespace wind_registration_task_node {

constexpr STaskNodeProperty kProperties[] = {
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"OctreeManagerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
};
// Octree query results gathered per call.
constexpr std::uint32_t kQueryBatch = 256;

bool Overlaps(const jxgl::S_FLOAT_VECTOR4& aMin, const jxgl::S_FLOAT_VECTOR4& aMax, const jxgl::S_FLOAT_VECTOR4& bMin,
              const jxgl::S_FLOAT_VECTOR4& bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}

// What one frame's filling needs.
struct SWindFill {
    CWindGrid* grid = nullptr;
    CQuonSystem* system = nullptr;
    std::uint32_t cameraFlags = 0;
    jxgl::S_FLOAT_VECTOR4 boxMin{}, boxMax{};
    std::uint32_t inserted = 0;

    // Files `record` when it is a wind of an admitted kind inside the wind box.
    void Offer(CObjectRecord* record) {
        if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr) return;
        ITypeInfo* type = record->typeInfo;
        if (!IsOrDerivesFromTypeHash(type, system, kWindTypeHash)) return;
        if ((IsOrDerivesFromTypeHash(type, system, kPointWindTypeHash) && (cameraFlags & kCameraPointWinds) == 0) ||
            (IsOrDerivesFromTypeHash(type, system, kSpotWindTypeHash) && (cameraFlags & kCameraSpotWinds) == 0) ||
            (IsOrDerivesFromTypeHash(type, system, kAreaWindTypeHash) && (cameraFlags & kCameraAreaWinds) == 0)) {
            return;
        }
        auto* placeable = static_cast<IPlaceable*>(record->instance);
        Vector4 min{}, max{};
        if (!placeable->GetWorldBounds(system, &min, &max, -1) || !Overlaps(min, max, boxMin, boxMax)) return;
        auto* source = dynamic_cast<IWindMaskSource*>(placeable);
        const std::int32_t mask = source != nullptr ? source->GetWindGridMask() : -1;
        if (mask == -1) return;
        const jxgl::S_FLOAT_VECTOR4 ones{1.0f, 1.0f, 1.0f, 1.0f};
        record->AddRef();
        SWindGridItem* item = nullptr;
        if (grid->Insert(&item, record, min, max, ones, ones, ~static_cast<std::uint32_t>(mask))) {
            ++inserted;
        } else {
            ReleaseNamedObject(record, nullptr, system);
        }
    }
};

class CRegisterWindByOctreeManagerTaskNode final : public CTaskNodeBase {
public:
    explicit CRegisterWindByOctreeManagerTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}

    void Run(CTaskGraphTask* task) override {
        auto* view = static_cast<CFrameView*>(Instance(0));
        CWindOctreeManager* manager = view != nullptr ? view->windOctreeManager : nullptr;
        if (manager == nullptr) return;
        jxgl::S_FLOAT_VECTOR4 corners[8];
        SWindFill fill;
        if (!view->GetMainCameraCorners(corners) || !view->GetCameraRecordFlags(&fill.cameraFlags)) return;
        fill.boxMin = fill.boxMax = corners[0];
        for (const jxgl::S_FLOAT_VECTOR4& corner : corners) {
            fill.boxMin = {std::min(fill.boxMin.x, corner.x), std::min(fill.boxMin.y, corner.y),
                           std::min(fill.boxMin.z, corner.z), 0.0f};
            fill.boxMax = {std::max(fill.boxMax.x, corner.x), std::max(fill.boxMax.y, corner.y),
                           std::max(fill.boxMax.z, corner.z), 0.0f};
        }
        fill.grid = &manager->grid;
        fill.system = SystemFor(task);
        // Last frame's winds go back whatever the box; a degenerate box leaves the grid empty.
        manager->grid.Empty(task, fill.system);
        const bool degenerate = !(fill.boxMin.x < fill.boxMax.x && fill.boxMin.y < fill.boxMax.y &&
                                  fill.boxMin.z < fill.boxMax.z);
        if (!degenerate) {
            manager->grid.Reset(fill.boxMin, fill.boxMax);
            for (std::uint32_t o = 0; o < manager->octreeCount; ++o) {
                IWindOctree* octree = manager->octrees[o];
                if (octree == nullptr) continue;
                CObjectRecord* results[kQueryBatch];
                const std::uint32_t n = octree->QueryBox(fill.boxMin, fill.boxMax, 0x10000u, results, kQueryBatch);
                for (std::uint32_t i = 0; i < n && i < kQueryBatch; ++i) fill.Offer(results[i]);
            }
            if (auto* list = static_cast<IListContainer*>(Instance(2))) {
                const std::uint32_t count = list->Count();
                for (std::uint32_t i = 0; i < count; ++i) fill.Offer(list->AtLocked(i));
            }
        }
        manager->windCount = fill.inserted;
        CFrameRendererBase* renderer = GetFrameRenderer(fill.system);
        if (renderer != nullptr && renderer->GetWindMember() != nullptr) {
            InstallParticleWindCallback(&SampleWindGrid, manager);
        }
    }
};

} // namespace wind_registration_task_node


CWindOctreeManager::CWindOctreeManager(std::uint16_t capacity, std::uint32_t nodeCount) : grid(capacity, nodeCount) {}

CWindOctreeManager::~CWindOctreeManager() { UninstallParticleWindCallback(this); }

bool SampleWindGrid(void* context, CQuonSystem*, const float position[3], float out[3]) {
    const auto* manager = static_cast<const CWindOctreeManager*>(context);
    out[0] = out[1] = out[2] = 0.0f;
    if (manager == nullptr) return false;
    for (std::uint32_t n = 0; n < CWindGrid::kNodeCount; ++n) {
        for (std::uint16_t slot = manager->grid.Node(n).firstItem; slot < SWindGridNode::kNoItem;
             slot = manager->grid.Item(slot).next) {
            const SWindGridItem& item = manager->grid.Item(slot);
            if (position[0] >= item.expandedMin.x && position[0] <= item.expandedMax.x &&
                position[1] >= item.expandedMin.y && position[1] <= item.expandedMax.y &&
                position[2] >= item.expandedMin.z && position[2] <= item.expandedMax.z) {
                return true;
            }
        }
    }
    return false;
}

CTaskNodeTypeInfo* GetRegisterWindByOctreeManagerTypeInfo() {
    static TTaskNodeTypeInfo<wind_registration_task_node::CRegisterWindByOctreeManagerTaskNode> s_type(
        "RegisterWindByOctreeManager", kRegisterWindByOctreeManagerTypeHash, kView3DTaskNodeFolderTypeHash, wind_registration_task_node::kProperties);
    return &s_type;
}

} // namespace quon
