// Motion cartridge files and the shared motion sets (motion_cartridge_writer.h).

#include "tools/anim/motion_cartridge_writer.h"

#include "tools/base/binary_writer.h"

#include <cstring>

namespace tools {

namespace motion_cartridge_writer {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
void Put64(uint8_t* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

template <size_t N>
void WriteAll(BinaryWriter& w, const std::vector<std::array<uint8_t, N>>& records) {
    for (const auto& record : records) w.Bytes(record);
}

} // namespace motion_cartridge_writer

using namespace motion_cartridge_writer;

std::array<uint8_t, 224> ShotRecord(int16_t effectId, uint64_t ownerMotion, bool animated) {
    std::array<uint8_t, 224> record{};
    Put16(record.data() + 18, static_cast<uint16_t>(effectId));
    Put64(record.data() + 24, ownerMotion);
    Put32(record.data() + 48, animated ? 1u << 25 : 0u);
    return record;
}

std::array<uint8_t, 48> ExtensionRecord(uint16_t a, uint16_t b, uint16_t c, uint32_t flags) {
    std::array<uint8_t, 48> record{};
    Put16(record.data(), a);
    Put16(record.data() + 2, b);
    Put16(record.data() + 4, c);
    Put32(record.data() + 28, flags);
    return record;
}

std::array<uint8_t, 80> SharedRule(std::array<uint8_t, 48> extension, uint16_t motionId, uint64_t match1,
                                   uint64_t match2, uint64_t mask1, uint64_t mask2) {
    std::array<uint8_t, 80> rule{};
    std::memcpy(rule.data(), extension.data(), 48);
    Put16(rule.data() + 36, motionId);
    Put64(rule.data() + 48, match1);
    Put64(rule.data() + 56, match2);
    Put64(rule.data() + 64, mask1);
    Put64(rule.data() + 72, mask2);
    return rule;
}

std::vector<uint8_t> BuildMotionCartridge(const MotionCartridgeSpec& spec) {
    BinaryWriter w;
    for (uint32_t i = 0; i < 25; ++i) w.U32(0);  // the 100-byte header, patched below
    w.PatchU32(0, spec.format);
    const auto n = static_cast<uint16_t>(spec.motions.size());
    const auto k = static_cast<uint16_t>(spec.shots.size());
    uint32_t g = 0;
    for (const CartridgeMotion& motion : spec.motions) g += static_cast<uint32_t>(motion.extensionRefs.size());

    // Count block, variant counts, block lengths, motion blocks.
    w.Align(16);
    w.PatchU32(4, static_cast<uint32_t>(w.Size()));
    std::array<uint8_t, 32> counts{};
    Put16(counts.data() + 4, n);
    Put16(counts.data() + 8, k);
    Put16(counts.data() + 12, static_cast<uint16_t>(spec.subA.size()));
    Put16(counts.data() + 16, static_cast<uint16_t>(spec.subB.size()));
    Put16(counts.data() + 20, static_cast<uint16_t>(spec.extensions.size()));
    Put16(counts.data() + 22, static_cast<uint16_t>(g));
    Put16(counts.data() + 26, static_cast<uint16_t>(spec.variants.size()));
    w.Bytes(counts);
    for (uint16_t i = 0; i < k; ++i) w.U16(i < spec.shotVariantCounts.size() ? spec.shotVariantCounts[i] : 0);
    w.Align(16);
    std::vector<std::vector<uint16_t>> blocks;
    for (const CartridgeMotion& motion : spec.motions) {
        std::vector<uint16_t> block;
        for (uint16_t count : {motion.shotCount, motion.subACount, motion.subBCount}) {
            block.push_back(count);
            block.insert(block.end(), count, 0);
        }
        block.push_back(static_cast<uint16_t>(motion.extensionRefs.size()));
        block.insert(block.end(), motion.extensionRefs.begin(), motion.extensionRefs.end());
        w.U16(static_cast<uint16_t>(block.size() * 2));
        blocks.push_back(std::move(block));
    }
    w.Align(16);
    for (const auto& block : blocks) {
        for (uint16_t value : block) w.U16(value);
    }

    auto section = [&w](size_t headerOffset) {
        w.Align(16);
        w.PatchU32(headerOffset, static_cast<uint32_t>(w.Size()));
    };
    section(12);
    for (const CartridgeMotion& motion : spec.motions) {
        std::array<uint8_t, 48> entry{};
        Put64(entry.data(), motion.word0);
        Put16(entry.data() + 12, motion.id);
        Put16(entry.data() + 20, motion.baseId);
        Put16(entry.data() + 22, motion.secondId);
        Put64(entry.data() + 24, motion.word24);
        w.Bytes(entry);
    }
    section(20);
    WriteAll(w, spec.shots);
    section(28);
    WriteAll(w, spec.subA);
    section(36);
    WriteAll(w, spec.subB);
    section(44);
    WriteAll(w, spec.extensions);
    section(52);
    for (const CartridgeMotion& motion : spec.motions) {
        for (int32_t value : motion.params) w.I32(value);
    }
    section(60);
    WriteAll(w, spec.variants);
    section(68);
    for (const CartridgeMotion& motion : spec.motions) {
        w.U32(motion.key);
        w.U32(0);
        if (spec.wideKeys) w.U32(0);
    }
    w.PatchU32(72, static_cast<uint32_t>(spec.motions.size() * (spec.wideKeys ? 12 : 8)));
    section(76);
    for (const CartridgeLink& link : spec.links) {
        w.U16(link.ownerKey);
        w.U16(link.targetKey);
        w.U16(link.value);
    }
    w.PatchU32(80, static_cast<uint32_t>(spec.links.size() * 6));
    const size_t rawOffset = spec.format == 11 ? 84 : 92;
    w.Align(16);
    const size_t rawStart = w.Size();
    if (spec.withRaw) {
        w.U32(static_cast<uint32_t>(spec.rawTable.size()));
        for (uint16_t value : spec.rawTable) w.U16(value);
        // The data part starts at (2 N + 21) rounded down to 16 from the raw start.
        const size_t dataStart = rawStart + ((2 * spec.rawTable.size() + 21) & ~size_t{15});
        while (w.Size() < dataStart) w.U8(0);
        w.Bytes(spec.rawPayload);
    }
    w.PatchU32(rawOffset, static_cast<uint32_t>(rawStart));
    w.PatchU32(rawOffset + 4, static_cast<uint32_t>(w.Size() - rawStart));
    return w.Data();
}

std::vector<uint8_t> BuildSharedShots(const std::vector<std::array<uint8_t, 224>>& shots) {
    BinaryWriter w;
    WriteAll(w, shots);
    return w.Data();
}

std::vector<uint8_t> BuildSharedShotVariants(const std::vector<uint8_t>& counts,
                                             const std::vector<std::array<uint8_t, 32>>& variants) {
    BinaryWriter w;
    w.Bytes(counts);
    WriteAll(w, variants);
    return w.Data();
}

std::vector<uint8_t> BuildSharedRules(const std::vector<std::array<uint8_t, 80>>& rules) {
    BinaryWriter w;
    WriteAll(w, rules);
    return w.Data();
}

} // namespace tools
