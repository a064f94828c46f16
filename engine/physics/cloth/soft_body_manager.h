#pragma once
// The soft-body manager of one model: its entities (one per soft-body mesh of the model data)
// with their step parameters, the joints it drives, and the step's phases. This build keeps
// the entities' parameters and counts the phases; the solver moves nothing yet, so the manager
// drives no joints and gives no bone outputs.
//
//   jxgl::CSoftBodyManager* manager = jxgl::CreateSoftBodyManager(allocator, 2);
//   manager->BeginStep(); manager->SetJointMatrices(current, rest, reset); manager->Solve(); manager->EndStep();
//   jxgl::DestroySoftBodyManager(manager);

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;
struct S_FLOAT_MATRIX44;

/// The step parameters of one entity.
struct SSoftBodyEntity {
    float timeStep = 1.0f / 60.0f;
    float value = 0.0f;
    std::uint8_t flagByte = 1;
    std::uint32_t flags = 0;
    std::uint32_t solves = 0;
};

class CSoftBodyManager {
public:
    std::uint32_t EntityCount() const { return m_entityCount; }
    SSoftBodyEntity* Entity(std::uint32_t i) { return i < m_entityCount ? &m_entities[i] : nullptr; }
    /// Joints the manager drives (none in this build).
    std::uint32_t JointCount() const { return 0; }
    const std::uint32_t* Joints() const { return nullptr; }
    void BeginStep() { ++begun; }
    /// Takes the current and rest joint matrices; `reset` restarts the bodies from them.
    void SetJointMatrices(const S_FLOAT_MATRIX44* current, const S_FLOAT_MATRIX44* rest, bool reset);
    /// Every entity solves once.
    void Solve();
    void EndStep() { ++ended; }

    std::uint32_t flags = 0;
    std::uint32_t begun = 0, ended = 0, resets = 0;
    const S_FLOAT_MATRIX44* current = nullptr;
    const S_FLOAT_MATRIX44* rest = nullptr;

private:
    friend CSoftBodyManager* CreateSoftBodyManager(IMemoryAllocator*, std::uint32_t);
    friend void DestroySoftBodyManager(CSoftBodyManager*);
    IMemoryAllocator* m_allocator = nullptr;
    SSoftBodyEntity* m_entities = nullptr;
    std::uint32_t m_entityCount = 0;
};

/// A manager of `entities` entities; null when memory is short.
CSoftBodyManager* CreateSoftBodyManager(IMemoryAllocator* allocator, std::uint32_t entities);
void DestroySoftBodyManager(CSoftBodyManager* manager);

} // namespace jxgl
