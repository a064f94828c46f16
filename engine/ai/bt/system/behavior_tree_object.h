#pragma once
// CBehaviorTreeObject: the root of everything the behaviour-tree system makes (nodes, node
// states, instances, registry entries, blackboards, condition records). Its objects live in
// the system's node allocator: `new` takes the memory from there and answers null when the
// allocator cannot serve it (the constructor then does not run), `delete` gives it back.
//
//   CBehaviorTreeSelectorNode* node = new CBehaviorTreeSelectorNode;   // null when out of memory
//   delete node;

#include <cstddef>

namespace jxgl {

/// Root base of the behaviour-tree system's objects; memory from the node allocator.
class CBehaviorTreeObject {
public:
    CBehaviorTreeObject() = default;
    CBehaviorTreeObject(const CBehaviorTreeObject&) = delete;
    CBehaviorTreeObject& operator=(const CBehaviorTreeObject&) = delete;
    virtual ~CBehaviorTreeObject() = default;

    /// A block of the node allocator, or null.
    static void* operator new(std::size_t size) noexcept;
    /// Back to the node allocator.
    static void operator delete(void* address) noexcept;
};

} // namespace jxgl

using jxgl::CBehaviorTreeObject;
