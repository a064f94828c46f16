// The material feature registry: a list sorted by name hash.

#include "engine/gfx/shader/shader_feature_factory.h"
#include "engine/gfx/shader/shader_package.h"

#include <cstring>

namespace jxgl {

namespace shader_feature_factory {

ShaderFeatureFactory*& Head() {
    static ShaderFeatureFactory* head = nullptr;
    return head;
}

} // namespace shader_feature_factory

using shader_feature_factory::Head;

ShaderFeatureFactory::ShaderFeatureFactory(const char* name)
    : m_hash(ShaderFeatureNameHash(name != nullptr ? name : "")), m_name(name != nullptr ? name : "") {
    ShaderFeatureFactory*& head = Head();
    if (head == nullptr || !(head->m_hash < m_hash)) {
        m_next = head;
        head = this;
        return;
    }
    ShaderFeatureFactory* before = head;
    while (before->m_next != nullptr && before->m_next->m_hash < m_hash) before = before->m_next;
    m_next = before->m_next;
    before->m_next = this;
}

ShaderFeatureFactory::~ShaderFeatureFactory() { Unregister(); }

ShaderFeatureFactory* ShaderFeatureFactory::Destroy(uint32_t flags) {
    Unregister();
    if ((flags & 1u) != 0) delete this;
    return this;
}

void ShaderFeatureFactory::Unregister() {
    for (ShaderFeatureFactory** link = &Head(); *link != nullptr; link = &(*link)->m_next) {
        if (*link != this) continue;
        *link = m_next;
        m_next = nullptr;
        return;
    }
}

const ShaderFeatureFactory* ShaderFeatureFactory::First() { return Head(); }

const ShaderFeatureFactory* FindShaderFeatureFactory(const SShaderFeatureRecord* record) {
    if (record == nullptr) return nullptr;
    const uint32_t hash = record->nameHash;
    const char* name = record->Name();
    for (const ShaderFeatureFactory* f = Head(); f != nullptr; f = f->Next()) {
        if (hash < f->Hash()) return nullptr;
        if (hash == f->Hash() && std::strcmp(f->Name(), name) == 0) return f;
    }
    return nullptr;
}

bool CShaderPackage::ComputeParameterSizes(uint32_t* chainBytes, uint32_t* rows) const {
    uint32_t bytes = 0, count = 0;
    for (uint32_t i = 0; i < Word(shader_package_word::kFeatureCount); ++i) {
        const SShaderFeatureRecord* record = FeatureRecord(i);
        const ShaderFeatureFactory* factory = record != nullptr ? FindShaderFeatureFactory(record) : nullptr;
        if (factory == nullptr) {
            if (record != nullptr && (record->flags & SShaderFeatureRecord::kRequired) != 0) return false;
            continue;
        }
        count += factory->GetParameterCount(record);
        bytes += (factory->GetInstanceSize(record) + 15u) & ~15u;
    }
    if (chainBytes != nullptr) *chainBytes = bytes;
    if (rows != nullptr) *rows = count;
    return true;
}

} // namespace jxgl
