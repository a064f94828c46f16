#pragma once
// The engine-wide mesh name registry: which name each mesh name hash stands for, filled by
// the G1M reader as models load (first name of a hash wins, up to the capacity) and asked by
// tools and debug displays. It exists only while the engine has created it; every access
// holds the engine services' global lock.
//
//   jxgl::CreateMeshNameRegistry(4096);
//   ... load models ...
//   const char* name = jxgl::FindMeshName(hash);   // null when unknown
//   jxgl::DestroyMeshNameRegistry();

#include <cstdint>

namespace jxgl {

/// Creates the registry with room for `capacity` names (replacing none: false when one exists
/// or there is no memory).
bool CreateMeshNameRegistry(uint32_t capacity);
/// Frees the registry (nothing when there is none).
void DestroyMeshNameRegistry();
/// Adds {hash, name cut to 31 characters} unless the hash is known or the registry is full or
/// absent.
void RegisterMeshName(uint32_t nameHash, const char* name);
/// The name registered for a hash, or null. The text stays valid until the registry goes.
const char* FindMeshName(uint32_t nameHash);
/// Names held now (0 without a registry).
uint32_t MeshNameCount();

} // namespace jxgl
