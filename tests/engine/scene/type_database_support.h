#pragma once
// Test support for the scene and animation type families: a builder-made object database
// loaded into a system, whose entries the test creates one by one (each named in the system
// once created, so later entries find it), and the folder types the families' parents need.
//
//   test::TypeDatabase db(system, allocator, tools::AnimationTypesDatabase());
//   quon::CObjectRecord* record = db.Create(tools::animation_entries::kDefault);

#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/base/object_database_writer.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace test {

/// A loaded database and the objects created from it (released in reverse at the end).
class TypeDatabase {
public:
    TypeDatabase(quon::CQuonSystem* system, jxgl::IMemoryAllocator* allocator, const tools::ObjectDatabaseSpec& spec)
        : m_system(system), m_allocator(allocator), m_bytes(tools::BuildObjectDatabase(spec)) {
        jxgl::CMemoryInputStream stream;
        EXPECT_TRUE(jxgl::OpenMemoryInputStream(stream, m_bytes.data(), 0, m_bytes.size()));
        m_database = quon::CObjectDatabase::Load(stream, allocator, 0, false);
        EXPECT_NE(m_database, nullptr);
    }
    ~TypeDatabase() {
        for (auto it = m_named.rbegin(); it != m_named.rend(); ++it) {
            quon::UnregisterObjectName(m_system, nullptr, it->first, it->second);
        }
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) (*it)->Release(nullptr, m_system);
        quon::CObjectDatabase::Release(m_database, m_allocator);
    }
    TypeDatabase(const TypeDatabase&) = delete;
    TypeDatabase& operator=(const TypeDatabase&) = delete;

    /// Creates the object of entry `nameHash`, runs its set-up to the end and names it; null
    /// when the creation failed or the set-up left no instance.
    quon::CObjectRecord* Create(std::uint32_t nameHash) {
        const void* entry = m_database != nullptr ? m_database->FindEntry(nameHash) : nullptr;
        EXPECT_NE(entry, nullptr) << std::hex << nameHash;
        quon::CObjectRecord* record = quon::CreateObjectFromEntry(m_system, nullptr, entry, nullptr);
        if (record == nullptr) return nullptr;
        m_records.push_back(record);
        for (int i = 0; i < 16 && !record->ProceedSetup(nullptr, m_system); ++i) {
        }
        if (record->instance == nullptr) return nullptr;
        m_handles.emplace_back();
        m_handles.back().target = record;
        if (quon::RegisterObjectName(m_system, nullptr, nameHash, &m_handles.back())) {
            m_named.emplace_back(nameHash, &m_handles.back());
        }
        return record;
    }
    /// Name hashes of every entry, in file order.
    std::vector<std::uint32_t> Names() const {
        std::vector<std::uint32_t> names;
        for (std::uint32_t i = 0; m_database != nullptr && i < m_database->GetEntryCount(); ++i) {
            names.push_back(m_database->GetNameHashAt(i));
        }
        return names;
    }

private:
    quon::CQuonSystem* m_system;
    jxgl::IMemoryAllocator* m_allocator;
    std::vector<std::uint8_t> m_bytes;
    quon::CObjectDatabase* m_database = nullptr;
    std::vector<quon::CObjectRecord*> m_records;
    std::deque<quon::CObjectHandle> m_handles;
    std::vector<std::pair<std::uint32_t, quon::CObjectHandle*>> m_named;
};

} // namespace test
