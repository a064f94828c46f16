#pragma once
// quon::impl_jxgl::IApplication: what the renderer asks of the application that owns it. The
// renderer calls the frame hooks once its graphics frame has begun and before it ends, and
// forwards one renderer request to the application for approval.
//
//   class CGame : public quon::impl_jxgl::IApplication { ... };
//   renderer.SetApplication(&game);

#include <cstdint>

namespace quon::impl_jxgl {

class IApplication {
public:
    /// Whether the renderer may carry out a request (three request values); the answer's
    /// byte is read as a bool.
    virtual bool AllowRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB) = 0;
    /// The graphics frame has begun.
    virtual void OnRenderFrameBegin() = 0;
    /// The graphics frame is about to end.
    virtual void OnRenderFrameEnd() = 0;

protected:
    ~IApplication() = default;
};

} // namespace quon::impl_jxgl
