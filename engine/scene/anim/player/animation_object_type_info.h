#pragma once
// The type info of one animation object class: creation (values read against the table, the
// instance allocated with its trailing storage and filled by the class), the stepwise set-up
// and destruction, all forwarded to the class. A class supplies:
//
//   static constexpr std::uint32_t kSetupSteps = 2;                 // steps left after creation
//   static std::size_t ExtraBytes(const quon::SAnimationValues&);   // trailing storage
//   explicit CMyObject(CObjectRecord* self, void* extra);
//   const char* Create(CTaskContext*, CQuonSystem*, const quon::SAnimationValues&);  // null: done
//   bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t* step, std::uint8_t* failed);
//   void ReleaseReferences(CTaskContext*, CQuonSystem*);
//
// `Model` types store the instance as its IModelAnimationDataObject pointer. A failed
// creation releases what the class took and leaves the record without instance.

#include "engine/core/object/object_record.h"
#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/player/animation_type_info.h"

#include <new>
#include <type_traits>

namespace quon {

/// Base of the type infos whose instances are not model animations.
struct SNotModelAnimationTypeInfo {};

template <class Object, bool Model>
class TAnimationObjectTypeInfo final
    : public CAnimationTypeInfo,
      public std::conditional_t<Model, IModelAnimationTypeInfo, SNotModelAnimationTypeInfo> {
public:
    using CAnimationTypeInfo::CAnimationTypeInfo;

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        const SAnimationValues read(values, Properties());
        const std::size_t head = (sizeof(Object) + 15u) & ~std::size_t{15};
        const std::size_t extra = Object::ExtraBytes(read);
        void* memory = AllocateInstance(system, record, head + extra);
        const char* name = nullptr;
        GetName(&name);
        if (memory == nullptr) return FailCreation(record, system, name, "no memory for the instance");
        auto* object = new (memory) Object(record, extra != 0 ? static_cast<char*>(memory) + head : nullptr);
        if (const char* why = object->Create(context, system, read)) {
            object->ReleaseReferences(context, system);
            object->~Object();
            FreeInstance(system, record, memory);
            return FailCreation(record, system, name, why);
        }
        Publish(record, ToInstance(object), Object::kSetupSteps);
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if (Object* object = FromInstance(record->instance)) {
            object->ReleaseReferences(context, system);
            object->~Object();
            FreeInstance(system, record, object);
        }
        FinishDestroy(record, system);
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        Object* object = FromInstance(record->instance);
        if (object == nullptr) {
            *failed = 1;
            return true;
        }
        return object->SetupStep(context, system, step, failed);
    }

    /// The instance of a record of this type.
    static Object* FromInstance(void* instance) {
        if (instance == nullptr) return nullptr;
        if constexpr (Model) {
            return static_cast<Object*>(static_cast<IModelAnimationDataObject*>(instance));
        } else {
            return static_cast<Object*>(instance);
        }
    }

private:
    static void* ToInstance(Object* object) {
        if constexpr (Model) {
            return static_cast<IModelAnimationDataObject*>(object);
        } else {
            return object;
        }
    }
};

} // namespace quon
