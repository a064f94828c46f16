#pragma once
// The screen-layout system's job context: the object system that screen-layout work started
// from task-graph jobs runs for. Frame jobs that may drive layouts (the model-animation
// children of the frame synchronisation job) hand it their system before they start; a
// renderer that owns a screen-layout system offers the context through
// IScreenLayoutJobContextSource.
//
//   if (auto* source = dynamic_cast<jxgl::scl::IScreenLayoutJobContextSource*>(renderer))
//       if (jxgl::scl::ScreenLayoutJobContext* context = source->GetScreenLayoutJobContext())
//           context->SetSystem(system);

#include <atomic>

namespace quon {
class CQuonSystem;
}

namespace jxgl::scl {

/// What screen-layout jobs run for. Several jobs may set it at once (always to the same
/// system); readers take whichever store came last.
struct ScreenLayoutJobContext {
    std::atomic<quon::CQuonSystem*> system{nullptr};

    void SetSystem(quon::CQuonSystem* value) { system.store(value, std::memory_order_release); }
    quon::CQuonSystem* GetSystem() const { return system.load(std::memory_order_acquire); }
};

/// What holds a screen-layout system offers frame jobs: the system's job context.
class IScreenLayoutJobContextSource {
public:
    /// The job context, or none when there is no screen-layout system.
    virtual ScreenLayoutJobContext* GetScreenLayoutJobContext() = 0;

protected:
    ~IScreenLayoutJobContextSource() = default;
};

} // namespace jxgl::scl
