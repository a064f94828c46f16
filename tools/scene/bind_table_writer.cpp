// Bind and stage table writers; see bind_table_writer.h.

#include "tools/scene/bind_table_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

std::string BuildCsvTable(const std::vector<std::vector<std::string>>& rows, bool crlf) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c != 0) text += ',';
            text += row[c];
        }
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}

std::vector<uint8_t> BuildOidBindTableBinary(uint32_t largestId, const std::vector<OidBindRecord>& records) {
    BinaryWriter w;
    w.U32(largestId);
    for (const OidBindRecord& r : records) {
        w.U32(r.nodeId);
        w.U32(r.nameHash);
        w.U32(r.flags);
    }
    return w.Data();
}

std::vector<uint8_t> BuildOidBindExTableBinary(uint32_t largestId, const std::vector<OidBindExRecord>& records) {
    BinaryWriter w;
    w.U32(largestId);
    for (const OidBindExRecord& r : records) {
        w.U32(r.a);
        w.U32(r.b);
        w.U16(r.second);
        w.U16(r.first);
    }
    return w.Data();
}

std::vector<uint8_t> BuildMaterialGroupBindTableBinary(const std::vector<MaterialGroup>& groups,
                                                       const std::vector<uint32_t>& listA,
                                                       const std::vector<uint32_t>& listB, int64_t totalOverride) {
    BinaryWriter w;
    uint32_t total = 0;
    for (const MaterialGroup& g : groups) total += static_cast<uint32_t>(g.values.size());
    w.U32(static_cast<uint32_t>(groups.size()));
    w.U32(totalOverride >= 0 ? static_cast<uint32_t>(totalOverride) : total);
    w.U32(static_cast<uint32_t>(listA.size()));
    w.U32(static_cast<uint32_t>(listB.size()));
    for (const MaterialGroup& g : groups) {
        w.U32(g.nameHash);
        w.U32(static_cast<uint32_t>(g.values.size()));
        for (uint32_t v : g.values) w.U32(v);
    }
    for (const auto* list : {&listA, &listB}) {
        for (uint32_t v : *list) {
            w.U32(0);
            w.U32(v);
        }
    }
    return w.Data();
}

std::vector<uint8_t> BuildPartsModelGroupBindTableBinary(const std::vector<PartsModelGroup>& groups) {
    BinaryWriter w;
    for (const PartsModelGroup& g : groups) {
        w.U32(g.nameHash);
        w.U32(0);
        for (uint32_t s : g.starts) w.U32(s);
        for (uint32_t c : g.counts) w.U32(c);
    }
    return w.Data();
}

std::vector<uint8_t> BuildTexStageTableBinary(const std::vector<uint8_t>& table, uint32_t second) {
    BinaryWriter w;
    w.FourCC("GSXJ");
    w.U32(second);
    w.Bytes(table);
    return w.Data();
}

} // namespace tools
