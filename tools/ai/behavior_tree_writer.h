#pragma once
// Writes behaviour-tree data: tree section bodies ("JXBT", the bare form a tree resource
// holds), blackboard section bodies and whole tree files ("TB1G" in the section container).
//
//   tools::BehaviorTreeWriter tree(0x12);
//   const int32_t root = tree.Root();
//   const int32_t sel = tree.Node(jxgl::bt_kind::kSelector, root);
//   tree.Leaf(7, sel, {1, 2});                    // a leaf of the embedding program, kind 7
//   tools::BehaviorTreeFileWriter file;
//   file.Blackboard(tools::BlackboardSection({{0x10, tools::BtInt(5)}}));
//   file.Tree(tree.SectionBody());
//   std::vector<uint8_t> bytes = file.Bytes();
//
// Child counts are counted from the parents unless a record gives one. Fields a reader must
// refuse (negative counts, long names, another format word) can be written through the
// record's overrides and the file's options.

#include "engine/ai/bt/system/behavior_tree_node_kinds.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tools {

/// One node record.
struct BtRecord {
    bool leaf = false;                     ///< flag bit 0: a leaf of the embedding program
    uint32_t kind = 0;
    std::optional<uint32_t> nodeId;        ///< flag bit 2
    int32_t parent = -1;
    std::optional<int32_t> childCount;     ///< counted from the parents when not given
    std::vector<uint32_t> params;
    std::optional<std::string> name;       ///< flag bit 1
    std::optional<std::vector<uint32_t>> second;  ///< flag bit 3
    std::optional<int32_t> paramCountField;       ///< written instead of the true count
    std::optional<int32_t> secondCountField;      ///< written instead of the true count
    std::optional<uint32_t> nameLengthField;      ///< written instead of the true length
};

/// One condition record of a condition decorator's list.
struct BtCondition {
    BtCondition(uint8_t type_, uint8_t negate_, uint32_t id_, int8_t groupSize_ = 0, std::vector<uint32_t> params_ = {})
        : type(type_), negate(negate_), id(id_), groupSize(groupSize_), params(std::move(params_)) {}

    uint8_t type;    ///< 0 all-of group, 1 any-of group, 2 single
    uint8_t negate;  ///< nonzero inverts this condition
    uint32_t id;
    int8_t groupSize;  ///< for a group: the records after it that belong to it
    std::vector<uint32_t> params;
};

/// The parameters of a condition decorator: negate-result, require-all, mode, then the list.
std::vector<uint32_t> ConditionParams(bool negateResult, bool requireAll, uint8_t mode,
                                      const std::vector<BtCondition>& conditions);

/// The bits of a float as a parameter word (the interval decorator's interval).
uint32_t FloatBits(float value);

/// A tree: its records in file order, record 0 the root.
class BehaviorTreeWriter {
public:
    explicit BehaviorTreeWriter(uint32_t treeId) : m_treeId(treeId) {}

    /// Appends a record and answers its index.
    int32_t Add(const BtRecord& record);
    /// The root record (normally first).
    int32_t Root() { return Node(jxgl::bt_kind::kRoot, -1); }
    /// An engine node under `parent`.
    int32_t Node(uint32_t kind, int32_t parent, std::vector<uint32_t> params = {},
                 std::optional<std::vector<uint32_t>> second = std::nullopt);
    /// A leaf of the embedding program under `parent`.
    int32_t Leaf(uint32_t kind, int32_t parent, std::vector<uint32_t> params = {});
    BtRecord& operator[](int32_t index) { return m_records[size_t(index)]; }
    int32_t Count() const { return int32_t(m_records.size()); }

    /// The tree section body; `nodeCountField` is written instead of the record count when given.
    std::vector<uint8_t> SectionBody(std::optional<int32_t> nodeCountField = std::nullopt,
                                     const char* magic = "JXBT") const;

private:
    uint32_t m_treeId;
    std::vector<BtRecord> m_records;
};

/// A blackboard value: its key, type and 16 value bytes.
struct BtValue {
    uint32_t key = 0;
    uint32_t type = 2;
    uint8_t value[16] = {};
    uint32_t extra = 0;
};
/// Values of each type.
BtValue BtInt(uint32_t key, int32_t value);
BtValue BtFloat(uint32_t key, float value);
BtValue Bt64(uint32_t key, uint64_t value);
BtValue BtVector(uint32_t key, float x, float y, float z, float w);

/// A blackboard section body: 32 bytes, the 20-byte block with its format word, the 24-byte
/// header (unique-keys flag, initial capacity, growth mode, entry count) and 32-byte entries.
std::vector<uint8_t> BlackboardSection(const std::vector<BtValue>& values, uint8_t uniqueKeys = 1,
                                       int8_t initialCapacity = 4, int8_t growthMode = 0, uint32_t formatWord = 1);

/// A tree file: the header, the 24-byte size-information section, then the sections in order.
class BehaviorTreeFileWriter {
public:
    /// A blackboard section ("IBBG").
    void Blackboard(std::span<const uint8_t> body) { Section("IBBG", body); }
    /// A tree section ("ITBG").
    void Tree(std::span<const uint8_t> body) { Section("ITBG", body); }
    /// Any section: the head and the body.
    void Section(const std::string& tag, std::span<const uint8_t> body);
    /// File header magic, size-information tag and version (for damaged files).
    void SetMagic(const std::string& magic) { m_magic = magic; }
    void SetSizeInfo(const std::string& tag, const std::string& version) {
        m_sizeTag = tag;
        m_sizeVersion = version;
    }
    /// The section count field (the real count unless set).
    void SetSectionCount(uint32_t count) { m_sectionCount = count; }
    std::vector<uint8_t> Bytes() const;

private:
    std::string m_magic = "TB1G";
    std::string m_sizeTag = "IZSG";
    std::string m_sizeVersion = "0000";
    std::optional<uint32_t> m_sectionCount;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_sections;
};

} // namespace tools
