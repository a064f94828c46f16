#pragma once
// The functor through which a collision world calls its pair-filter and contact listeners.
// The world writes pointers into the functor's argument slots and invokes it; parallel
// callers invoke copies made with CopyInto. The objects that implement it belong to the
// layers above (battle set-up, physics); LambdaFunctionoid wraps any callable of two pointers.
//
//   auto filter = gp::MakeLambdaFunctionoid([](void* pair, void*) -> uint64_t { return 1; });
//   world->RegisterListener(0, 0, 1, &filter);

#include <cstdint>
#include <new>
#include <utility>

namespace gp {

/// A listener functor: argument slots of 8 bytes, an invoke, a copy.
class LazyFunctionoid {
public:
    virtual ~LazyFunctionoid() = default;
    /// Runs the listener with the arguments in its slots.
    virtual uint64_t Invoke() = 0;
    /// Address and size (8) of argument slot `index`'s storage.
    virtual std::pair<void*, uint64_t> ArgumentStorage(uint32_t index) = 0;
    /// Constructs a copy in `buffer` (ObjectSize() bytes, 16-byte aligned).
    virtual LazyFunctionoid* CopyInto(void* buffer) const = 0;
    /// Bytes a copy needs.
    virtual uint64_t ObjectSize() const = 0;

    /// Writes one pointer argument.
    void SetPointerArgument(uint32_t index, const void* value) {
        *static_cast<const void**>(ArgumentStorage(index).first) = value;
    }
};

/// A functor over a callable uint64_t(void* first, void* second).
template <class F>
class LambdaFunctionoid final : public LazyFunctionoid {
public:
    explicit LambdaFunctionoid(F f) : m_f(std::move(f)) {}
    uint64_t Invoke() override { return m_f(m_arguments[0], m_arguments[1]); }
    std::pair<void*, uint64_t> ArgumentStorage(uint32_t index) override { return {&m_arguments[index & 1], 8}; }
    LazyFunctionoid* CopyInto(void* buffer) const override { return new (buffer) LambdaFunctionoid(*this); }
    uint64_t ObjectSize() const override { return sizeof(LambdaFunctionoid); }

private:
    F m_f;
    void* m_arguments[2] = {nullptr, nullptr};
};

/// Wraps a callable as a functor.
template <class F>
LambdaFunctionoid<F> MakeLambdaFunctionoid(F f) {
    return LambdaFunctionoid<F>(std::move(f));
}

} // namespace gp
