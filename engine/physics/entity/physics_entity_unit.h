#pragma once
// The instance of a physics entity unit (TypeInfo::Object::Physics::EntityUnit) as far as the
// objects that own entities use it: the rigid body it drives, the 32-bit key the body is
// filed under, and the one object record the entity holds on to (a model hands its physics
// scene over, so the scene stays alive while the entity runs).
//
//   quon::CPhysicsEntityUnit* entity = static_cast<quon::CPhysicsEntityUnit*>(record->instance);
//   if (entity->HasBody()) list.Insert(record, static_cast<int32_t>(entity->bodyKey));
//   entity->SetHeldRecord(sceneRecord, context, system);  // one reference of its own
//   entity->SetHeldRecord(nullptr, context, system);      // gives it back (the destroy path)

#include "engine/core/object/object_record.h"

#include <cstdint>

namespace quon {

class CPhysicsEntityUnit {
public:
    /// Whether the entity drives a rigid body.
    bool HasBody() const { return body != nullptr; }

    /// Holds `record` (both counts) in place of the record held before, which is given back.
    void SetHeldRecord(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
        if (record == heldRecord) return;
        if (record != nullptr) record->AddRef();
        CObjectRecord* previous = heldRecord;
        heldRecord = record;
        if (previous != nullptr) previous->Release(context, system);
    }

    void* body = nullptr;                 ///< the rigid body, none for an entity without one
    std::uint32_t bodyKey = 0;            ///< the body's key in the lists that file entities
    CObjectRecord* heldRecord = nullptr;  ///< one reference and one user
};

} // namespace quon
