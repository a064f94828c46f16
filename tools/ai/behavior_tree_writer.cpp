// Behaviour-tree data for tests and tools (see behavior_tree_writer.h).

#include "tools/ai/behavior_tree_writer.h"

#include "tools/base/binary_writer.h"
#include "tools/ai/section_container_writer.h"

#include <cstring>

namespace tools {

std::vector<uint32_t> ConditionParams(bool negateResult, bool requireAll, uint8_t mode,
                                      const std::vector<BtCondition>& conditions) {
    std::vector<uint32_t> words = {negateResult ? 1u : 0u, requireAll ? 1u : 0u, mode,
                                   uint32_t(conditions.size())};
    for (const BtCondition& c : conditions) {
        words.insert(words.end(), {c.type, c.negate, c.id, uint32_t(uint8_t(c.groupSize)), uint32_t(c.params.size())});
        words.insert(words.end(), c.params.begin(), c.params.end());
    }
    return words;
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

int32_t BehaviorTreeWriter::Add(const BtRecord& record) {
    m_records.push_back(record);
    return int32_t(m_records.size()) - 1;
}

int32_t BehaviorTreeWriter::Node(uint32_t kind, int32_t parent, std::vector<uint32_t> params,
                                 std::optional<std::vector<uint32_t>> second) {
    BtRecord record;
    record.kind = kind;
    record.parent = parent;
    record.params = std::move(params);
    record.second = std::move(second);
    return Add(record);
}

int32_t BehaviorTreeWriter::Leaf(uint32_t kind, int32_t parent, std::vector<uint32_t> params) {
    BtRecord record;
    record.leaf = true;
    record.kind = kind;
    record.parent = parent;
    record.params = std::move(params);
    return Add(record);
}

std::vector<uint8_t> BehaviorTreeWriter::SectionBody(std::optional<int32_t> nodeCountField, const char* magic) const {
    std::vector<int32_t> children(m_records.size(), 0);
    for (const BtRecord& r : m_records) {
        if (r.parent >= 0 && size_t(r.parent) < m_records.size()) ++children[size_t(r.parent)];
    }
    BinaryWriter w;
    w.FourCC(magic);
    w.U32(0);
    w.U32(m_treeId);
    w.U32(0);
    w.I32(nodeCountField.value_or(int32_t(m_records.size())));
    for (size_t i = 0; i < m_records.size(); ++i) {
        const BtRecord& r = m_records[i];
        uint32_t flags = 0;
        if (r.leaf) flags |= jxgl::bt_kind::kRecordLeaf;
        if (r.name) flags |= jxgl::bt_kind::kRecordName;
        if (r.nodeId) flags |= jxgl::bt_kind::kRecordNodeId;
        if (r.second) flags |= jxgl::bt_kind::kRecordSecondList;
        w.U32(flags);
        w.U32(r.kind);
        if (r.nodeId) w.U32(*r.nodeId);
        w.I32(r.parent);
        w.I32(r.childCount.value_or(children[i]));
        w.I32(r.paramCountField.value_or(int32_t(r.params.size())));
        for (uint32_t p : r.params) w.U32(p);
        if (r.name) {
            w.U32(r.nameLengthField.value_or(uint32_t(r.name->size())));
            w.Text(*r.name, false);
        }
        if (r.second) {
            w.I32(r.secondCountField.value_or(int32_t(r.second->size())));
            for (uint32_t v : *r.second) w.U32(v);
        }
    }
    return w.Data();
}

namespace behavior_tree_writer {

BtValue MakeValue(uint32_t key, uint32_t type, const void* value, size_t bytes) {
    BtValue v;
    v.key = key;
    v.type = type;
    std::memcpy(v.value, value, bytes);
    return v;
}

} // namespace behavior_tree_writer

BtValue BtInt(uint32_t key, int32_t value) { return behavior_tree_writer::MakeValue(key, 2, &value, 4); }

BtValue BtFloat(uint32_t key, float value) { return behavior_tree_writer::MakeValue(key, 3, &value, 4); }

BtValue Bt64(uint32_t key, uint64_t value) { return behavior_tree_writer::MakeValue(key, 1, &value, 8); }

BtValue BtVector(uint32_t key, float x, float y, float z, float w) {
    const float values[4] = {x, y, z, w};
    return behavior_tree_writer::MakeValue(key, 0, values, 16);
}

std::vector<uint8_t> BlackboardSection(const std::vector<BtValue>& values, uint8_t uniqueKeys, int8_t initialCapacity,
                                       int8_t growthMode, uint32_t formatWord) {
    BinaryWriter w;
    for (int i = 0; i < 32; ++i) w.U8(0);
    for (int i = 0; i < 16; ++i) w.U8(0);
    w.U32(formatWord);
    for (int i = 0; i < 16; ++i) w.U8(0);
    w.U8(uniqueKeys);
    w.U8(uint8_t(initialCapacity));
    w.U8(uint8_t(growthMode));
    w.U8(0);
    w.U32(uint32_t(values.size()));
    for (const BtValue& v : values) {
        w.Bytes(v.value);
        w.U32(v.key);
        w.U32(v.type);
        w.U32(v.extra);
        w.U32(0);
    }
    return w.Data();
}

void BehaviorTreeFileWriter::Section(const std::string& tag, std::span<const uint8_t> body) {
    m_sections.push_back({tag, std::vector<uint8_t>(body.begin(), body.end())});
}

std::vector<uint8_t> BehaviorTreeFileWriter::Bytes() const {
    SectionContainerWriter file(m_magic, "0001");
    file.SizeInfo(m_sizeVersion, {0, 0});  // two words the loader does not read: 24 bytes in all
    for (const auto& [tag, body] : m_sections) file.Section(tag, "0000", body);
    if (m_sectionCount) file.SetSectionCount(*m_sectionCount);
    std::vector<uint8_t> bytes = file.Bytes();
    for (size_t i = 0; i < 4 && i < m_sizeTag.size(); ++i) bytes[32 + i] = uint8_t(m_sizeTag[i]);
    return bytes;
}

} // namespace tools
