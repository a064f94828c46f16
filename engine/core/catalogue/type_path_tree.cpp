// Path building and derivation over the registry and over the catalogue.

#include "engine/core/catalogue/type_path_tree.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_info.h"

#include <cstring>

namespace quon {

std::uint32_t BuildTypePath(ITypeInfo* type, CQuonSystem* system, char* out, std::uint32_t size) {
    if (type == nullptr || system == nullptr || out == nullptr || size == 0) return 0;
    // Collect the chain leaf-first, then write it root-first.
    ITypeInfo* chain[kMaxTypePathDepth];
    std::uint32_t depth = 0;
    for (ITypeInfo* at = type; at != nullptr;) {
        if (depth == kMaxTypePathDepth) return 0;
        chain[depth++] = at;
        if (at->GetParentCount() == 0) break;
        at = system->GetTypeInfo(at->GetParentHash(0));
        if (at == nullptr) return 0;
    }
    std::uint32_t length = 0;
    for (std::uint32_t i = depth; i-- > 0;) {
        const char* name = nullptr;
        chain[i]->GetName(&name);
        const std::size_t n = name != nullptr ? std::strlen(name) : 0;
        const std::size_t separator = i + 1 < depth ? 2 : 0;
        if (length + separator + n + 1 > size) return 0;
        if (separator != 0) {
            std::memcpy(out + length, "::", 2);
            length += 2;
        }
        std::memcpy(out + length, name, n);
        length += static_cast<std::uint32_t>(n);
    }
    out[length] = '\0';
    return length;
}

namespace {

struct SCatalogueNode {
    const char* name = nullptr;
    std::uint32_t parent = 0;
    bool found = false;
};

SCatalogueNode FindNode(std::uint32_t hash) {
    if (const STypeCatalogueStep* step = FindCatalogueStep(hash)) return {step->Name(), step->parents[0], true};
    if (const SShaderKindEntry* kind = FindShaderKind(hash)) return {kind->Name(), kShaderFolderTypeHash, true};
    return {};
}

bool AppendChain(std::uint32_t hash, STypePathHashState& state, std::uint32_t depth) {
    if (depth > kMaxTypePathDepth) return false;
    const SCatalogueNode node = FindNode(hash);
    if (!node.found) return false;
    if (node.parent != 0) {
        if (!AppendChain(node.parent, state, depth + 1)) return false;
        AppendTypePathHash(state, "::");
    }
    AppendTypePathHash(state, node.name);
    return true;
}

bool DerivedFrom(std::uint32_t hash, std::uint32_t ancestor, std::uint32_t depth) {
    if (depth > kMaxTypePathDepth) return false;
    std::uint32_t parents[3] = {};
    if (const STypeCatalogueStep* step = FindCatalogueStep(hash)) {
        std::memcpy(parents, step->parents, sizeof(parents));
    } else if (FindShaderKind(hash) != nullptr) {
        parents[0] = kShaderFolderTypeHash;
    } else {
        return false;
    }
    for (std::uint32_t parent : parents) {
        if (parent == 0) continue;
        if (parent == ancestor || DerivedFrom(parent, ancestor, depth + 1)) return true;
    }
    return false;
}

} // namespace

bool AppendCataloguePathHash(std::uint32_t hash, STypePathHashState& state) { return AppendChain(hash, state, 0); }

std::uint32_t CataloguePathHash(std::uint32_t hash) {
    STypePathHashState state;
    return AppendCataloguePathHash(hash, state) ? state.hash : 0;
}

bool IsCatalogueTypeDerivedFrom(std::uint32_t hash, std::uint32_t ancestor) { return DerivedFrom(hash, ancestor, 0); }

SCatalogueFolderCount CountCatalogueFolder(std::uint32_t hash) {
    SCatalogueFolderCount count;
    for (const STypeCatalogueStep& step : TypeCatalogue()) {
        if (step.kind == E_StepShaderKinds) {
            if (hash == kShaderFolderTypeHash) count.types += kShaderKindCount;
            continue;
        }
        if (step.parents[0] != hash) continue;
        if (step.kind == E_StepFolder) {
            ++count.subfolders;
        } else {
            ++count.types;
        }
    }
    return count;
}

} // namespace quon
