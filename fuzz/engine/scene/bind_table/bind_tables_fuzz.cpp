// Feeds arbitrary bytes to the bind, stage and material table loads: the first byte chooses
// the kind (binary and CSV forms of every family), the rest is the file. A table that loads
// is looked up and released again, and every byte of the fuzz heap must come back.

#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/bind_table/bind_table_types.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/bind_table/material_tables.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/scene/bind_table_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bind_tables_fuzz {

constexpr const char* kKinds[] = {"OIDBindTableCSVFile", "OIDBindTableBinaryFile", "OIDBindTableCSVFileEx",
                                  "OIDBindTableBinaryFileEx", "ShaderBindTableCSVFile", "PartsModelGroupBindTableCSVFile",
                                  "PartsModelGroupBindTableBinaryFile", "MaterialGroupBindTableCSVFile",
                                  "MaterialGroupBindTableBinaryFile", "TexStageTableCSVFile", "TexStageTableBinaryFile",
                                  "GBufferMaterialIDTableCSVFile", "GroundMaterialTypeTableCSVFile"};

std::vector<std::uint8_t> Seed(std::uint8_t kind, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out{kind};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
std::vector<std::uint8_t> Seed(std::uint8_t kind, const std::string& text) {
    return Seed(kind, std::vector<std::uint8_t>(text.begin(), text.end()));
}

quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    return *system;
}

} // namespace bind_tables_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using bind_tables_fuzz::Seed;
    using tools::BuildCsvTable;
    seeds->push_back(Seed(0, BuildCsvTable({{"; id", "name"}, {"0", "Root"}, {"2", "ICE_Base"}})));
    seeds->push_back(Seed(1, tools::BuildOidBindTableBinary(3, {{0, 1}, {3, 2, 1}})));
    seeds->push_back(Seed(2, BuildCsvTable({{"3", "5", "1", "2"}, {"1", "2"}})));
    seeds->push_back(Seed(3, tools::BuildOidBindExTableBinary(5, {{3, 5, 1, 2}})));
    seeds->push_back(Seed(4, BuildCsvTable({{";Skin", "A"}, {"Hair", "B"}})));
    seeds->push_back(Seed(5, BuildCsvTable({{"Head", "0", "1", "2", "3", "4", "5", "6"}})));
    seeds->push_back(Seed(6, tools::BuildPartsModelGroupBindTableBinary({{1, {1, 2, 3}, {4, 5, 6}}, {2, {0, 0, 0}, {1, 1, 1}}})));
    seeds->push_back(Seed(7, BuildCsvTable({{"Skin", "1", "2"}, {"#"}, {"x", "3", "0"}, {"x", "4", "1"}})));
    seeds->push_back(Seed(8, tools::BuildMaterialGroupBindTableBinary({{1, {2, 3}}, {4, {5}}}, {6}, {7})));
    seeds->push_back(Seed(9, BuildCsvTable({{"2"}, {"#"}, {"1"}, {"#"}, {"2"}, {"#"}, {"1", "2", "3", "4", "5", "6"}})));
    seeds->push_back(Seed(10, tools::BuildTexStageTableBinary(std::vector<std::uint8_t>(92, 3))));
    seeds->push_back(Seed(11, BuildCsvTable({{"1", "2", "3"}, {"4", "5", "6", "7"}})));
    seeds->push_back(Seed(12, BuildCsvTable({{"; ground"}, {"2", "2"}, {"G", "", "a", "", "b", "", "c", "", "d"},
                                             {"H", "", "a", "", "b", "", "c", "", "d"}})));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bind_tables_fuzz;
    if (size < 1) return 0;
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    quon::CQuonSystem& system = System();  // made once, before the heap is measured
    const std::uint64_t before = heap.GetUsedSize();
    quon::CBindTableTypeInfo* type =
        quon::GetBindTableTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(kKinds[data[0] % std::size(kKinds)])));
    fuzz_heap::Check(type != nullptr);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data + 1, 0, size - 1);
    quon::SResourceLoadRequest request;
    request.system = &system;
    request.stream = &stream;
    request.unpackedSize = size - 1;
    if (void* table = type->Load(&request, &stream)) {
        if (type->Family() == quon::EBindTableFamily::PartsModelGroup)
            quon::FindPartsModelGroup(static_cast<quon::SPartsModelGroupTable*>(table), 1);
        if (type->Family() == quon::EBindTableFamily::ShaderBind)
            quon::FindShaderBindValue(static_cast<quon::SShaderBindTable*>(table), 1);
        if (type->Family() == quon::EBindTableFamily::GroundMaterialType)
            quon::FindGroundMaterialGroup(quon::GetCurrentGroundMaterialTypeTable(), 1);
        type->Release(&request, table);
    }
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}
