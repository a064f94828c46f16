#pragma once
// Null type infos: types without instances. Every folder of the type path tree, the script
// language's enums, structs and intrinsics, and the user-data type through which the
// application publishes its debug-log writer. A null type info answers the naming and
// derivation queries from constants of its instantiation and two constant texts; it writes
// no descriptors, creates nothing and never allocates.
//
//   static quon::CNullTypeInfo<0x286AD296u, quon::kRootTypeHash> s_resource("Resource", "");
//   quon::RegisterTypeInfo(system, s_resource.GetHash(), &s_resource);
//
// Parent arguments are filled from the first on; 0 means no parent, and the parent count is
// the number of non-zero arguments (the root TypeInfo has none).

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

/// A type without instances, named by `name` and described by `description` (both constant
/// texts that the type info neither owns nor copies).
template <std::uint32_t OwnHash, std::uint32_t Parent0 = 0, std::uint32_t Parent1 = 0, std::uint32_t Parent2 = 0>
class CNullTypeInfo : public ITypeInfo {
public:
    static constexpr std::uint32_t kParentCount =
        (Parent0 != 0 ? 1u : 0u) + (Parent1 != 0 ? 1u : 0u) + (Parent2 != 0 ? 1u : 0u);

    constexpr CNullTypeInfo(const char* name, const char* description)
        : m_name(name), m_description(description != nullptr ? description : "") {}

    bool Attach(CQuonSystem* /*system*/) override { return true; }
    void Detach(CQuonSystem* /*system*/) override {}
    std::uint32_t GetDescriptors(PropertyDescriptor* /*out*/, std::uint32_t /*maxCount*/,
                                 std::uint32_t /*first*/) override {
        return 0;
    }
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return OwnHash; }
    std::uint32_t GetParentCount() override { return kParentCount; }
    /// The index-th non-zero parent argument; 0 at or beyond the count.
    std::uint32_t GetParentHash(std::uint32_t index) override {
        constexpr std::uint32_t kParents[3] = {Parent0, Parent1, Parent2};
        std::uint32_t seen = 0;
        for (std::uint32_t parent : kParents) {
            if (parent == 0) continue;
            if (seen++ == index) return parent;
        }
        return 0;
    }
    /// Never null: a folder answers the empty text.
    const char** GetDescription(const char** out) override {
        *out = m_description;
        return out;
    }
    bool IsNullType() override { return true; }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem* /*system*/) override { return nullptr; }
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem* /*system*/) override { return nullptr; }

protected:
    const char* m_name;
    const char* m_description;
};

/// A null type info that also carries one untyped pointer, stored at construction and never
/// owned or read by the type info.
template <std::uint32_t OwnHash, std::uint32_t Parent0 = 0, std::uint32_t Parent1 = 0, std::uint32_t Parent2 = 0>
class CUserDataNullTypeInfo : public CNullTypeInfo<OwnHash, Parent0, Parent1, Parent2> {
public:
    constexpr CUserDataNullTypeInfo(const char* name, const char* description, void* userData)
        : CNullTypeInfo<OwnHash, Parent0, Parent1, Parent2>(name, description), m_userData(userData) {}

    /// The pointer given at construction.
    void* GetUserData() const { return m_userData; }

private:
    void* m_userData;
};

/// The user-data type "IDebugLogWriter" the application registers before every other type:
/// its own hash and its one parent (which names no registered type) are fixed constants.
inline constexpr std::uint32_t kDebugLogWriterTypeHash = 1884715864u;
inline constexpr std::uint32_t kDebugLogWriterParentHash = 1550030955u;
using CDebugLogWriterTypeInfo = CUserDataNullTypeInfo<kDebugLogWriterTypeHash, kDebugLogWriterParentHash>;

/// Builds (once) the "IDebugLogWriter" user-data type info around the debug-log writer
/// installed at that moment and registers it; the registry's verdict.
bool RegisterDebugLogWriterTypeInfo(CQuonSystem* system);

} // namespace quon
