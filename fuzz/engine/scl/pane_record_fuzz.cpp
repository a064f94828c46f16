// Feeds arbitrary bytes to the pane record reader: the first four bytes pick a version word
// (folded into 0024..0059), the rest are a run of pane records read one after another the way
// chunk 1 is walked. Every accepted record must lie inside the bytes, and its texture map list
// reading must stay inside its record. The same bytes then go to every fixed record reader.

#include "engine/scl/file/layout_file_reader.h"
#include "engine/scl/file/layout_file_records.h"
#include "engine/scl/file/layout_pane_records.h"
#include "tools/scl/layout_pane_record_writer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::uint8_t> Seed(const char* version, std::initializer_list<std::uint8_t> kinds) {
    std::vector<std::uint8_t> bytes(version, version + 4);
    for (std::uint8_t kind : kinds) {
        tools::PaneRecordSpec spec;
        spec.kind = kind;
        spec.mapList = 0;
        spec.mapCount = 1;
        const std::vector<std::uint8_t> record = tools::BuildPaneRecord(version, spec);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    seeds->push_back(Seed("0026", {0, 1, 2, 3}));
    seeds->push_back(Seed("0038", {1, 2, 6, 8}));
    seeds->push_back(Seed("0051", {2, 3, 7, 10, 14}));
    seeds->push_back(Seed("0059", {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14}));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t digits = 0;
    for (int i = 0; i < 4; ++i) digits = digits << 8 | data[i];
    // Any word maps onto one of the supported versions.
    const std::uint32_t number = 24 + digits % 36;
    const std::uint32_t version = jxgl::scl::LayoutFileVersion("0000") + ((number / 10) << 8) + (number % 10);
    std::vector<std::uint8_t> body(data + 4, data + size);  // exactly the bytes given, for ASan
    std::uint32_t offset = 0;
    jxgl::scl::SPaneRecord record;
    while (offset < body.size()) {
        const std::uint32_t left = static_cast<std::uint32_t>(body.size()) - offset;
        if (!jxgl::scl::ReadPaneRecord(version, body.data() + offset, left, &record)) break;
        Check(record.fileSize <= left && record.size <= jxgl::scl::kMaxPaneRecordBytes);
        (void)record.Head();
        jxgl::scl::STextureMapEntry entries[3];
        std::uint32_t count = 0;
        const std::uint32_t listBytes = record.fileSize < 84 ? record.fileSize : 84;
        if (jxgl::scl::ReadTextureMapList(version, body.data() + offset, listBytes, entries, &count)) Check(count <= 3);
        offset += record.fileSize;
    }
    const std::uint32_t fixed = body.size() < 112 ? static_cast<std::uint32_t>(body.size()) : 112;
    const std::uint8_t* bytes = body.data();
    jxgl::scl::SAnimationRecord animation;
    if (jxgl::scl::ReadAnimationRecord(version, bytes, fixed, &animation)) {
        Check(animation.firstSubElement >= 0 && animation.lastSubElement >= 0);
    }
    jxgl::scl::SFrameEventRecord event;
    (void)jxgl::scl::ReadFrameEventRecord(version, bytes, fixed, &event);
    jxgl::scl::SCurveBindingRecord binding;
    (void)jxgl::scl::ReadCurveBindingRecord(version, bytes, fixed, &binding);
    jxgl::scl::SSubElementCurveRecord elementCurve;
    (void)jxgl::scl::ReadSubElementCurveRecord(version, bytes, fixed, &elementCurve);
    jxgl::scl::SSubElementRecord element;
    (void)jxgl::scl::ReadSubElementRecord(version, bytes, fixed, &element);
    jxgl::scl::SViewSettingsRecord view;
    (void)jxgl::scl::ReadViewSettingsRecord(version, bytes, fixed, &view);
    for (std::uint32_t k = 0; (k + 1) * jxgl::scl::kCurveKeyFileBytes <= body.size() && k < 4; ++k) {
        (void)jxgl::scl::ReadCurveKey(bytes, k);
    }
    return 0;
}
