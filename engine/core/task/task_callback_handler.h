#pragma once
// ITaskCallbackHandler: the application's hooks into the frame task graph, held by the
// renderer (CFrameRendererBase::GetTaskCallbackHandler; none when the application gave no
// handler, and every caller then skips its call). The application-callback node calls the
// first two every frame; the frame synchronisation job asks for the screen-layout object and
// the placeable registration node may have its split parameters adjusted.
//
//   class CGameHooks final : public quon::ITaskCallbackHandler { ... };
//   renderer.SetTaskCallbackHandler(&hooks);

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// How a registration node spreads its list over the workers.
struct SParallelAdjust {
    std::int32_t mode = 0;        ///< distribution mode (1: sorted)
    std::uint32_t threshold = 0;  ///< split threshold
    std::uint32_t workers = 1;    ///< scheduler workers to spread over
};

class ITaskCallbackHandler {
public:
    /// The untimed application-callback node, before light registration; `view` points at the
    /// view record the node holds (the pointer or the record may be none).
    virtual void ExecuteOnPreBeginRegisterLight(CTaskContext* task, CQuonSystem* system, CObjectRecord** view) = 0;
    /// An application-callback node whose timing value is not 0.
    virtual void ExecuteTimed(CTaskContext* task, CQuonSystem* system, std::uint32_t timing) = 0;
    /// The screen-layout object for this frame into `*out` (left as it is: none).
    virtual void GetScreenLayoutObject(CQuonSystem* system, CObjectRecord** out, void* camera) {
        (void)system, (void)out, (void)camera;
    }
    /// May rewrite the split parameters of a registration node (left as they are by default).
    virtual void AdjustParallelParam(CQuonSystem* system, SParallelAdjust* parameters, std::int32_t mode) {
        (void)system, (void)parameters, (void)mode;
    }

protected:
    ~ITaskCallbackHandler() = default;
};

} // namespace quon
