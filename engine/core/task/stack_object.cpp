// The Stack object and its type info.

#include "engine/core/task/stack_object.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_container_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/services/spin_lock_scope.h"

#include <new>

namespace quon {

namespace {

constexpr SAllocTag kStackTag{12393, 0, nullptr};
constexpr std::uint32_t kDefaultDepth = 16;

// Takes both counts in one atomic step; a saturated count stays saturated (AddRef), so the
// hold always stands and the stack never releases a count it did not take.
void HoldStackElement(CObjectRecord* record) { record->AddRef(); }

void UnholdStackElement(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record != nullptr) record->ReleaseResolved(context, system);
}

const char kMaxDepthAnnotation[] =
    "<Comment>Slots the stack starts with</Comment><DefaultValues>0</DefaultValues><UInt32/>";
const char kExtendDepthAnnotation[] =
    "<Comment>Slots the stack grows by when full</Comment><DefaultValues>0</DefaultValues><UInt32/>";

const PropertyDescriptor kStackDescriptors[] = {
    {0x05000001u, kStackMaxDepthHash, "StackMaxDepth", reinterpret_cast<std::uintptr_t>(kMaxDepthAnnotation)},
    {0x05000001u, kStackExtendDepthHash, "StackExtendDepth", reinterpret_cast<std::uintptr_t>(kExtendDepthAnnotation)},
};

} // namespace

CStackObject::CStackObject(CObjectRecord** elements, std::uint32_t capacity, std::uint32_t extendStep,
                           jxgl::IMemoryAllocator* allocator) {
    m_array.elements = capacity != 0 ? elements : nullptr;
    m_array.capacity = m_array.elements != nullptr ? capacity : 0;
    m_array.extendStep = extendStep;
    m_array.allocator = allocator;
    for (std::uint32_t i = 0; i < m_array.capacity; ++i) m_array.elements[i] = nullptr;
}

CStackObject::~CStackObject() { m_array.FreeArray(); }

bool CStackObject::Push(CQuonSystem* /*system*/, CObjectRecord* record) {
    if (record == nullptr) return false;
    jxgl::CSpinLockScope lock(m_array.lock);
    if (m_array.count == m_array.capacity) {
        if (m_array.extendStep == 0 || !m_array.Grow(m_array.capacity + m_array.extendStep)) return false;
    }
    HoldStackElement(record);
    m_array.elements[m_array.count++] = record;
    return true;
}

CObjectRecord* CStackObject::Take(CTaskContext* /*context*/, CQuonSystem* /*system*/) {
    jxgl::CSpinLockScope lock(m_array.lock);
    if (m_array.count == 0) return nullptr;
    CObjectRecord* record = m_array.elements[--m_array.count];
    m_array.elements[m_array.count] = nullptr;
    return record;
}

CObjectRecord* CStackObject::Pop(CTaskContext* context, CQuonSystem* system) {
    jxgl::CSpinLockScope lock(m_array.lock);
    if (m_array.count == 0) return nullptr;
    CObjectRecord* record = m_array.elements[--m_array.count];
    UnholdStackElement(record, context, system);
    m_array.elements[m_array.count] = nullptr;
    return record;
}

CObjectRecord* CStackObject::Top() {
    // Under the lock, unlike a bare read: a concurrent push may move the array.
    jxgl::CSpinLockScope lock(m_array.lock);
    return m_array.count != 0 ? m_array.elements[m_array.count - 1] : nullptr;
}

bool CStackObject::Replace(CTaskContext* context, CQuonSystem* system, CObjectRecord* old, CObjectRecord* replacement) {
    jxgl::CSpinLockScope lock(m_array.lock);
    for (std::uint32_t i = m_array.count; i-- > 0;) {
        if (m_array.elements[i] != old) continue;
        if (replacement != nullptr) HoldStackElement(replacement);
        UnholdStackElement(old, context, system);
        m_array.elements[i] = replacement;
        return true;
    }
    return false;
}

void CStackObject::Clear(CTaskContext* context, CQuonSystem* system) {
    jxgl::CSpinLockScope lock(m_array.lock);
    for (std::uint32_t i = m_array.count; i-- > 0;) {
        UnholdStackElement(m_array.elements[i], context, system);
        m_array.elements[i] = nullptr;
    }
    m_array.count = 0;
}

std::uint32_t CStackObject::Count() {
    jxgl::CSpinLockScope lock(m_array.lock);
    return m_array.count;
}

std::uint32_t CStackObject::Capacity() {
    jxgl::CSpinLockScope lock(m_array.lock);
    return m_array.capacity;
}

CObjectRecord* CStackObject::At(std::uint32_t index) {
    jxgl::CSpinLockScope lock(m_array.lock);
    return index < m_array.count ? m_array.elements[index] : nullptr;
}

// --- type info ---------------------------------------------------------------------------

std::uint32_t CStackObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    std::uint32_t written = 0;
    constexpr std::uint32_t kCount = sizeof(kStackDescriptors) / sizeof(kStackDescriptors[0]);
    while (written < maxCount && first + written < kCount) {
        out[written] = kStackDescriptors[first + written];
        ++written;
    }
    return written;
}

const char** CStackObjectTypeInfo::GetName(const char** out) {
    *out = "Stack";
    return out;
}

jxgl::IMemoryAllocator* CStackObjectTypeInfo::GetInstanceAllocator(CQuonSystem* system) {
    if (system == nullptr) return nullptr;
    // A system set up without render-state heaps still gets stacks, from its main heap.
    jxgl::IMemoryAllocator* allocator = system->GetRenderStateAllocator();
    return allocator != nullptr ? allocator : system->GetMainAllocator();
}

bool CStackObjectTypeInfo::Create(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                  const PropertyValueList* values) {
    std::uint32_t maxDepth = kDefaultDepth;
    std::uint32_t extendStep = kDefaultDepth;
    void* const destinations[2] = {&maxDepth, &extendStep};
    const std::uint32_t sizes[2] = {4, 4};
    CopyPropertyValues(destinations, sizes, 2, values);

    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator == nullptr) return false;
    CObjectRecord** elements = nullptr;
    if (maxDepth != 0) {
        elements = static_cast<CObjectRecord**>(allocator->Allocate(std::uint64_t{maxDepth} * sizeof(CObjectRecord*), kStackTag));
        if (elements == nullptr) {
            record->instance = nullptr;
            return false;
        }
    }
    void* memory = allocator->Allocate(sizeof(CStackObject), kStackTag);
    if (memory == nullptr) {
        allocator->Free(elements);
        record->instance = nullptr;
        return false;
    }
    record->instance = ::new (memory) CStackObject(elements, maxDepth, extendStep, allocator);
    // Steps 1..7 done, step 0 left: the next ProceedSetup finishes it.
    std::uint32_t state = record->state.load(std::memory_order_relaxed);
    while (!record->state.compare_exchange_weak(state, (state | 0x0FE00000u) & ~0x00100000u, std::memory_order_acq_rel)) {
    }
    return true;
}

void CStackObjectTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* stack = static_cast<CStackObject*>(record->instance);
    if (stack == nullptr) return;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    stack->Clear(context, system);
    stack->~CStackObject();
    if (allocator != nullptr) allocator->Free(stack);
    record->instance = nullptr;
}

bool CStackObjectTypeInfo::ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) {
    *step = 8;
    return true;
}

CStackObjectTypeInfo* GetStackObjectTypeInfo() {
    static CStackObjectTypeInfo s_type;
    return &s_type;
}

} // namespace quon
