// WaitForObjectSetup (see object_setup_wait.h).

#include "engine/core/object/object_setup_wait.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/object/object_record.h"

namespace quon {

void WaitForObjectSetup(CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr) return;
    while (!record->ProceedSetup(nullptr, system)) YieldThread();
}

} // namespace quon
