#include "tools/sound/sound_bank_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tools {
namespace sound_bank_writer {

constexpr uint32_t kConfiguration = 0xe0736214u;
constexpr uint32_t kOutputFormat = 0x1326cfa5u;
constexpr uint32_t kListenerValues = 0x3438be69u;

// Fixed sizes and child-table places of the object chunk kinds the builder writes.
struct SObjectLayout {
    uint32_t fixed;
    uint32_t countAt;    // 0: no children
    uint32_t tableAt;
    uint32_t waveAt;     // 0: no wave
    uint32_t templateAt; // 0: no template
    uint32_t stateAt;    // selection state word (seed word follows)
    uint32_t totalAt;    // total weight (weight offset follows)
    bool weightsInFlags; // groups: flags bit 3; variations: byte 112 bit 2
};

SObjectLayout LayoutOf(uint32_t kind) {
    switch (kind) {
    case 0x22c97bd2u: return {56, 16, 20, 0, 0, 40, 48, true};                        // first-family group
    case 0xe5d496c9u: return {48, 16, 20, 0, 0, 32, 40, true};                        // second-family group
    case 0x0bdc8302u: case 0xedba4ca1u: case 0x29feb963u: case 0x4820efc4u: case 0x562fc4b9u:
    case 0x03260199u: case 0x53cfdf9au: case 0x51d25082u: case 0x61d24597u: case 0xb27c2398u:
        return {132, 16, 20, 24, 0, 88, 124, false};                                   // variations
    case 0x3244e2dfu: case 0x80cbd2eau: return {76, 20, 24, 16, 0, 0, 0, false};      // containers
    case 0x8f51b89cu: case 0xd829c8b1u: return {68, 20, 24, 16, 0, 0, 0, false};
    default: return {32, 0, 0, 16, 20, 0, 0, false};                                  // players
    }
}

size_t WriteObject(BinaryWriter& w, const SoundObjectDesc& object) {
    const SObjectLayout layout = LayoutOf(object.kind);
    const size_t start = w.Size();
    std::vector<uint8_t> fixed(layout.fixed, 0);
    auto put = [&fixed](uint32_t at, uint32_t v) { std::memcpy(fixed.data() + at, &v, 4); };
    put(0, object.kind);
    put(8, object.nameHash);
    uint32_t flags = object.flags;
    const bool weighted = !object.weights.empty() && layout.totalAt != 0;
    if (weighted && layout.weightsInFlags) flags |= 1u << 3;
    put(12, flags);
    if (layout.waveAt != 0) put(layout.waveAt, object.waveHash);
    if (layout.templateAt != 0) put(layout.templateAt, object.templateHash);
    if (layout.stateAt != 0) {
        put(layout.stateAt, 0xFFFFFFFFu);
        put(layout.stateAt + 4, 0xFFFFFFFFu);
    }
    if (weighted && !layout.weightsInFlags) fixed[112] = static_cast<uint8_t>(fixed[112] | 4u);
    const auto count = static_cast<uint32_t>(layout.countAt != 0 ? object.children.size() : 0);
    uint32_t size = layout.fixed + 4 * count + (weighted ? 4 * static_cast<uint32_t>(object.weights.size()) : 0);
    if (layout.countAt != 0) {
        put(layout.countAt, count);
        put(layout.tableAt, layout.fixed);
    }
    if (weighted) {
        uint32_t total = 0;
        for (uint32_t weight : object.weights) total += weight;
        put(layout.totalAt, total);
        put(layout.totalAt + 4, layout.fixed + 4 * count);
    }
    put(4, size);
    w.Bytes(fixed);
    const size_t table = w.Size();
    for (uint32_t i = 0; i < count; ++i) w.U32(0);
    if (weighted) {
        for (uint32_t weight : object.weights) w.U32(weight);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t child = WriteObject(w, object.children[i]);
        w.PatchU32(table + 4 * i, static_cast<uint32_t>(child - start));
    }
    return start;
}

// Writes an object table owned by the record at `owner` and patches its count and offset words.
void WriteObjectList(BinaryWriter& w, size_t owner, size_t countAt, size_t tableAt,
                     const std::vector<SoundObjectDesc>& objects) {
    w.PatchU32(countAt, static_cast<uint32_t>(objects.size()));
    w.PatchU32(tableAt, static_cast<uint32_t>(w.Size() - owner));
    const size_t table = w.Size();
    for (size_t i = 0; i < objects.size(); ++i) w.U32(0);
    for (size_t i = 0; i < objects.size(); ++i) {
        const size_t object = WriteObject(w, objects[i]);
        w.PatchU32(table + 4 * i, static_cast<uint32_t>(object - owner));
    }
}

// Writes a name at the writer's end and stores its offset from `owner` at `offsetAt`.
void WriteName(BinaryWriter& w, size_t owner, size_t offsetAt, const std::string& name, bool scrambled, uint32_t seed) {
    if (name.empty()) return;
    w.PatchU32(offsetAt, static_cast<uint32_t>(w.Size() - owner));
    if (scrambled) {
        w.Bytes(ScrambleSoundName(name, seed));
    } else {
        w.Text(name, true);
    }
}

void Zeros(BinaryWriter& w, size_t count) {
    for (size_t i = 0; i < count; ++i) w.U8(0);
}

} // namespace sound_bank_writer

SoundResourceWriter::SoundResourceWriter(uint32_t packageKind, uint32_t seedWord) : m_package(packageKind), m_seed(seedWord) {}

BinaryWriter& SoundResourceWriter::BeginChunk(uint32_t kind) {
    m_chunkStart = m_chunks.Size();
    m_chunks.U32(kind);
    m_chunks.U32(0);
    return m_chunks;
}

void SoundResourceWriter::EndChunk() {
    m_chunks.Align(4);
    m_chunks.PatchU32(m_chunkStart + 4, static_cast<uint32_t>(m_chunks.Size() - m_chunkStart));
}

void SoundResourceWriter::RawChunk(uint32_t kind, const std::vector<uint8_t>& body, int64_t sizeOverride) {
    const size_t start = m_chunks.Size();
    m_chunks.U32(kind);
    m_chunks.U32(0);
    m_chunks.Bytes(body);
    m_chunks.PatchU32(start + 4, sizeOverride >= 0 ? static_cast<uint32_t>(sizeOverride)
                                                   : static_cast<uint32_t>(m_chunks.Size() - start));
}

std::vector<uint8_t> SoundResourceWriter::Build() const {
    BinaryWriter w;
    w.FourCC("JXSR");
    w.U32(m_package);
    w.U16(static_cast<uint16_t>(version));
    w.U16(platform);
    w.U32(m_seed);
    w.U64(configQword);
    const size_t totalAt = w.U32(0);
    const size_t endAt = w.U32(0);
    w.U8(static_cast<uint8_t>(key.size()));
    const size_t inHeader = std::min<size_t>(key.size(), 31);
    w.Bytes(std::span<const uint8_t>(key.data(), inHeader));
    while (w.Size() < 64) w.U8(0);
    std::vector<uint8_t> chunks = m_chunks.Data();
    // Key bytes beyond the header's room overlap the first chunk's bytes.
    for (size_t i = inHeader; i < key.size() && i - inHeader < chunks.size(); ++i) chunks[i - inHeader] = key[i];
    w.Bytes(chunks);
    w.U32(0);
    w.U32(8);
    w.PatchU32(endAt, static_cast<uint32_t>(w.Size()));
    w.PatchU32(totalAt, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

std::vector<uint8_t> ScrambleSoundName(const std::string& name, uint32_t seedWord) {
    std::vector<uint8_t> out;
    uint32_t state = seedWord & 0xFFFFFFu;
    for (size_t i = 0; i <= name.size(); ++i) {
        const uint8_t plain = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        state = state * 214013u + 2531011u;
        out.push_back(static_cast<uint8_t>(plain ^ ((state >> 16) & 0xFFu)));
    }
    return out;
}

SoundConfigurationDesc DefaultSoundConfiguration() {
    SoundConfigurationDesc desc;
    desc.categories = {{0x1001, 1.0f, 1.0f}, {0x1002, 0.8f, 0.5f}};
    desc.buses = {
        {0xB0, "Mastering", 7, 0, 1, {}, 1.0f, {}},
        {0xB1, "Music", 2, 0, 0, {0}, 0.9f, {0x1001}},
        {0xB2, "Effects", 2, 0, 0, {0}, 1.0f, {0x1002}},
    };
    desc.streamPools = {{0x5001, 2, 2, 1}};
    desc.levelRules = {{0x7001, 0.5f, 1.0f, {0xB1}}};
    return desc;
}

std::vector<uint8_t> BuildSoundConfigurationBank(const SoundConfigurationDesc& desc) {
    using namespace sound_bank_writer;
    SoundResourceWriter file(kSoundAssetPackage);
    if (desc.withConfigChunk) {
        BinaryWriter& w = file.BeginChunk(kConfiguration);
        const size_t c = 0;
        std::vector<uint8_t> head(88, 0);
        w.Bytes(head); // offsets 8..95, patched below
        const size_t base = w.Size() - 96;
        auto patch = [&w, base](uint32_t at, uint32_t v) { w.PatchU32(base + at, v); };
        auto patchF = [&patch](uint32_t at, float v) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            patch(at, bits);
        };
        (void)c;
        patch(8, desc.masterChannels);
        patch(12, static_cast<uint32_t>(desc.buses.size()));
        patch(20, desc.voiceOutputChannels);
        patch(24, desc.sfxVoices);
        patch(28, desc.sfxEffectSlots);
        patch(56, desc.streamEffectSlots);
        patchF(68, desc.globalFactors[0]);
        patchF(72, desc.globalFactors[1]);
        patchF(84, desc.globalFactors[2]);
        // Categories.
        patch(32, static_cast<uint32_t>(desc.categories.size()));
        patch(36, static_cast<uint32_t>(w.Size() - base));
        for (const SoundCategoryDesc& category : desc.categories) {
            w.U32(category.id);
            w.F32(category.volume);
            w.F32(category.baseGain);
        }
        // Stream pools, 16-byte records.
        patch(60, static_cast<uint32_t>(desc.streamPools.size()));
        patch(64, static_cast<uint32_t>(w.Size() - base));
        for (const SoundStreamPoolDesc& pool : desc.streamPools) {
            w.U32(pool.id);
            w.U32(pool.voices);
            w.U32(pool.channels);
            w.U32(pool.layers);
        }
        // Initial effects.
        patch(76, static_cast<uint32_t>(desc.initialEffects.size()));
        patch(80, static_cast<uint32_t>(w.Size() - base));
        for (uint32_t id : desc.initialEffects) w.U32(id);
        // Buses: a table of offsets, then the 80-byte records with their category ids.
        patch(16, static_cast<uint32_t>(w.Size() - base));
        const size_t busTable = w.Size();
        for (size_t i = 0; i < desc.buses.size(); ++i) w.U32(0);
        for (size_t i = 0; i < desc.buses.size(); ++i) {
            const SoundBusDesc& bus = desc.buses[i];
            const size_t record = w.Size();
            w.PatchU32(busTable + 4 * i, static_cast<uint32_t>(record - base));
            w.U32(bus.id);
            std::string name = bus.name.substr(0, 31);
            w.Text(name, false);
            Zeros(w, 32 - name.size());
            w.U32(bus.nodeClass);
            w.U32(bus.subtype);
            w.U32(bus.value);
            w.U32(static_cast<uint32_t>(bus.outputs.size()));
            for (size_t k = 0; k < 4; ++k) w.I32(k < bus.outputs.size() ? bus.outputs[k] : -1);
            w.F32(bus.volume);
            w.U32(static_cast<uint32_t>(bus.categoryIds.size()));
            w.U32(80);
            for (uint32_t id : bus.categoryIds) w.U32(id);
        }
        // Level rules: a table of offsets, then 24-byte records with their bus ids.
        patch(88, static_cast<uint32_t>(desc.levelRules.size()));
        patch(92, static_cast<uint32_t>(w.Size() - base));
        const size_t ruleTable = w.Size();
        for (size_t i = 0; i < desc.levelRules.size(); ++i) w.U32(0);
        for (size_t i = 0; i < desc.levelRules.size(); ++i) {
            const SoundLevelRuleDesc& rule = desc.levelRules[i];
            w.PatchU32(ruleTable + 4 * i, static_cast<uint32_t>(w.Size() - base));
            w.U32(rule.id);
            w.F32(rule.firstSeconds);
            w.F32(rule.secondSeconds);
            w.U32(0);
            w.U32(static_cast<uint32_t>(rule.busIds.size()));
            w.U32(24);
            for (uint32_t id : rule.busIds) w.U32(id);
        }
        file.EndChunk();
        if (desc.configChunkSizeOverride != 0) w.PatchU32(base + 4, desc.configChunkSizeOverride);
    }
    if (desc.withOutputFormatChunk) {
        BinaryWriter& w = file.BeginChunk(kOutputFormat);
        w.U32(desc.outputFormatWord);
        w.U32(0);
        file.EndChunk();
    }
    if (desc.withListenerValues) {
        BinaryWriter& w = file.BeginChunk(kListenerValues);
        w.U32(0);
        w.F32(1.0f);   // 12
        w.F32(0.5f);   // 16
        w.F32(1.0f);   // 20
        w.F32(-1.0f);  // 24
        file.EndChunk();
    }
    return file.Build();
}

std::vector<std::string> BrokenSoundConfigurationNames() {
    return {"no-chunk", "short-chunk", "17-nodes", "9-channels", "class-8", "cycle", "no-output-format", "no-buses"};
}

std::vector<uint8_t> BuildBrokenSoundConfiguration(const std::string& name) {
    SoundConfigurationDesc desc = DefaultSoundConfiguration();
    if (name == "no-chunk") {
        desc.withConfigChunk = false;
    } else if (name == "short-chunk") {
        // Rebuild with a chunk that claims 88 bytes: the walk then reads its rest as chunks.
        desc.buses.clear();
        desc.categories.clear();
        desc.streamPools.clear();
        desc.levelRules.clear();
        std::vector<uint8_t> bytes = BuildSoundConfigurationBank(desc);
        // The configuration chunk is the first: shrink its size to 88 and close the sequence there.
        std::memcpy(bytes.data() + 64 + 4, "\x58\x00\x00\x00", 4);
        std::memset(bytes.data() + 64 + 88, 0, 8);
        return bytes;
    } else if (name == "17-nodes") {
        while (desc.buses.size() < 17) {
            desc.buses.push_back({0xC0 + static_cast<uint32_t>(desc.buses.size()), "Extra", 2, 0, 0, {0}, 1.0f, {}});
        }
    } else if (name == "9-channels") {
        desc.masterChannels = 9;
    } else if (name == "class-8") {
        desc.buses[1].nodeClass = 8;
    } else if (name == "cycle") {
        desc.buses[1].outputs = {2};
        desc.buses[2].outputs = {1};
    } else if (name == "no-output-format") {
        desc.withOutputFormatChunk = false;
    } else if (name == "no-buses") {
        desc.buses.clear();
    } else {
        throw std::invalid_argument("no broken configuration named " + name);
    }
    return BuildSoundConfigurationBank(desc);
}

std::vector<uint8_t> BuildSoundDefinitionPackage(const std::vector<SoundDefinitionDesc>& definitions,
                                                 const std::vector<SoundTemplateDesc>& templates, uint32_t seedWord) {
    using namespace sound_bank_writer;
    SoundResourceWriter file(kSoundDefinitionPackage, seedWord);
    for (const SoundDefinitionDesc& d : definitions) {
        switch (d.kind) {
        case SoundDefinitionDesc::Kind::Plain: {
            BinaryWriter& w = file.BeginChunk(0x368c88bdu);
            const size_t c = w.Size() - 8;
            w.U32(d.nameHash);
            w.U32(d.flags | (d.scrambled ? 1u << 9 : 0u));
            w.U32(0);
            w.U32(0);
            w.U32(d.groupHash);
            w.U32(0);
            w.U32(0);            // 32 count
            w.U32(0);            // 36 table
            w.U32(0);            // 40 name
            w.U32(d.reportValue);
            WriteObjectList(w, c, c + 32, c + 36, d.objects);
            WriteName(w, c, c + 40, d.name, d.scrambled, seedWord);
            file.EndChunk();
            break;
        }
        case SoundDefinitionDesc::Kind::Variant: {
            BinaryWriter& w = file.BeginChunk(0xc18ec4c9u);
            const size_t c = w.Size() - 8;
            w.U32(d.nameHash);
            w.U32(0);                                                         // 12 default key
            w.U32(d.flags | (d.noDefault ? 1u : 0u) | (d.scrambled ? 1u << 10 : 0u)); // 16
            for (int i = 0; i < 5; ++i) w.U32(0);                             // 20..39
            w.U32(0);                                                         // 40 default table
            w.U32(d.reportValue);                                             // 44
            w.U32(static_cast<uint32_t>(d.variants.size()));                  // 48
            w.U32(0);                                                         // 52
            w.U32(0);                                                         // 56
            WriteObjectList(w, c + 12, c + 36, c + 40, d.objects);
            WriteName(w, c, c + 56, d.name, d.scrambled, seedWord);
            w.Align(4);
            w.PatchU32(c + 52, static_cast<uint32_t>(w.Size() - c));
            const size_t table = w.Size();
            for (size_t i = 0; i < d.variants.size(); ++i) w.U32(0);
            for (size_t i = 0; i < d.variants.size(); ++i) {
                const SoundVariantDesc& v = d.variants[i];
                w.Align(4);
                const size_t r = w.Size();
                w.PatchU32(table + 4 * i, static_cast<uint32_t>(r - c));
                w.U32(v.key);
                w.U32(v.flags | (v.name.empty() ? 0u : 1u << 8) | (d.scrambled ? 1u << 10 : 0u));
                for (int k = 0; k < 8; ++k) w.U32(0); // 8..39
                WriteObjectList(w, r, r + 24, r + 28, v.objects);
                WriteName(w, r, r + 36, v.name, d.scrambled, seedWord);
            }
            file.EndChunk();
            break;
        }
        case SoundDefinitionDesc::Kind::Switch: {
            BinaryWriter& w = file.BeginChunk(0xcabe6f83u);
            const size_t c = w.Size() - 8;
            bool named = false;
            for (const auto& e : d.entries) named = named || !e.name.empty();
            w.U32(d.nameHash);
            w.U32(d.flags | (named ? 1u << 8 : 0u) | (d.scrambled ? 1u << 10 : 0u));
            w.U32(d.defaultEntry.key);
            w.U32(d.defaultEntry.target);
            w.U32(d.defaultEntry.targetKey);
            w.U32(static_cast<uint32_t>(d.entries.size())); // 28
            w.U32(44);                                       // 32 entries
            w.U32(0);                                        // 36 name
            w.U32(0);                                        // 40 entry names
            for (const auto& e : d.entries) {
                w.U32(e.key);
                w.U32(e.target);
                w.U32(e.targetKey);
            }
            WriteName(w, c, c + 36, d.name, d.scrambled, seedWord);
            if (named) {
                w.Align(4);
                w.PatchU32(c + 40, static_cast<uint32_t>(w.Size() - c));
                const size_t table = w.Size();
                for (size_t i = 0; i < d.entries.size(); ++i) w.U32(0);
                for (size_t i = 0; i < d.entries.size(); ++i) {
                    if (d.entries[i].name.empty()) continue;
                    w.PatchU32(table + 4 * i, static_cast<uint32_t>(w.Size() - c));
                    WriteName(w, c, table + 4 * i, d.entries[i].name, d.scrambled, seedWord);
                }
            }
            file.EndChunk();
            break;
        }
        case SoundDefinitionDesc::Kind::Direct: {
            BinaryWriter& w = file.BeginChunk(0xf13bd2a9u);
            const size_t c = w.Size() - 8;
            w.U32(d.nameHash);
            w.U32(d.flags | (d.scrambled ? 1u << 6 : 0u));
            w.U32(0);
            w.U32(d.reportValue); // 20
            w.U32(1);             // 24: must be non-zero
            for (int i = 0; i < 6; ++i) w.U32(0); // 28..51
            w.U32(0);             // 52 name
            WriteName(w, c, c + 52, d.name, d.scrambled, seedWord);
            file.EndChunk();
            break;
        }
        }
    }
    for (const SoundTemplateDesc& t : templates) {
        BinaryWriter& w = file.BeginChunk(0x70cbccc5u);
        w.U32(t.nameHash);
        w.U32(t.flags);
        w.U32(0);
        w.U32(0);
        w.U32(0);
        file.EndChunk();
    }
    return file.Build();
}

std::vector<uint8_t> BuildSoundAssetPackage(const SoundAssetDesc& desc, uint32_t seedWord) {
    using namespace sound_bank_writer;
    SoundResourceWriter file(kSoundAssetPackage, seedWord);
    for (const auto& wave : desc.waves) {
        const bool second = !wave.levelRuleIds.empty();
        BinaryWriter& w = file.BeginChunk(second ? 0xf96787edu : 0x3cc43f64u);
        const size_t c = w.Size() - 8;
        w.U32(wave.nameHash);
        w.U32(0); // 12 entry count
        for (int i = 0; i < 3; ++i) w.U32(0);
        w.U32(static_cast<uint32_t>(wave.categoryIds.size())); // 28
        w.U32(0);                                              // 32
        w.U32(0);                                              // 36
        if (second) {
            w.U32(0);
            w.U32(static_cast<uint32_t>(wave.levelRuleIds.size())); // 44
            w.U32(0);                                               // 48
        }
        w.PatchU32(c + 32, static_cast<uint32_t>(w.Size() - c));
        for (uint32_t id : wave.categoryIds) w.U32(id);
        if (second) {
            w.PatchU32(c + 48, static_cast<uint32_t>(w.Size() - c));
            for (uint32_t id : wave.levelRuleIds) w.U32(id);
        }
        file.EndChunk();
    }
    for (const auto& effect : desc.effects) {
        const bool multi = !effect.moreBusIds.empty();
        BinaryWriter& w = file.BeginChunk(multi ? 0xae4741deu : 0x6d8c8f46u);
        w.U32(effect.nameHash);
        w.U32(effect.busId);
        for (int i = 0; i < 4; ++i) w.U32(0); // 16..31
        if (multi) {
            w.U32(static_cast<uint32_t>(effect.moreBusIds.size())); // 32
            for (uint32_t id : effect.moreBusIds) w.U32(id);       // 36..
        }
        file.EndChunk();
    }
    for (uint32_t preset : desc.presets) {
        BinaryWriter& w = file.BeginChunk(0x3839ee60u);
        w.U32(0);
        w.U32(preset);
        Zeros(w, 28);
        file.EndChunk();
    }
    for (const auto& alias : desc.aliases) {
        BinaryWriter& w = file.BeginChunk(0x250fda33u);
        w.U32(alias.indexWord);
        w.U32(static_cast<uint32_t>(alias.pairs.size()));
        w.U32(20);
        for (const auto& [from, to] : alias.pairs) {
            w.U32(from);
            w.U32(to);
        }
        file.EndChunk();
    }
    for (const auto& [hash, seconds] : desc.rangeRecords) {
        BinaryWriter& w = file.BeginChunk(0x7f174b1bu);
        w.U32(1);
        w.U32(hash);
        w.F32(seconds);
        w.U32(0);
        file.EndChunk();
    }
    for (uint32_t group : desc.groupDefinitions) {
        BinaryWriter& w = file.BeginChunk(0xfdbc6fe2u);
        w.U32(0);
        w.U32(group);
        w.U32(4);
        w.U32(0);
        file.EndChunk();
    }
    for (uint32_t i = 0; i < desc.recordListEntries; ++i) {
        BinaryWriter& w = file.BeginChunk(0xb4043521u);
        Zeros(w, 24);
        file.EndChunk();
    }
    return file.Build();
}

std::vector<uint8_t> SampleSoundDefinitionPackage() {
    using Kind = SoundDefinitionDesc::Kind;
    SoundObjectDesc player{.kind = 0x82a1d288u, .waveHash = 0xA001, .templateHash = 0x7E01};
    SoundObjectDesc strPlayer{.kind = 0x6282ca29u, .waveHash = 0xA002, .templateHash = 0x7E02};
    auto selecting = [&](uint32_t kind, uint32_t mode, std::vector<uint32_t> weights, const SoundObjectDesc& leaf) {
        SoundObjectDesc node{.kind = kind, .flags = mode << 16, .weights = std::move(weights)};
        node.children = {leaf, leaf, leaf};
        return node;
    };
    std::vector<SoundDefinitionDesc> defs;
    // One plain definition per selection mode 0..4, the random ones weighted.
    for (uint32_t mode = 0; mode <= 4; ++mode) {
        SoundDefinitionDesc d;
        d.kind = Kind::Plain;
        d.nameHash = 0x5000 + mode;
        d.name = "mode" + std::to_string(mode);
        d.objects = {selecting(0x0bdc8302u, mode, mode == 1 || mode == 4 ? std::vector<uint32_t>{0, 5, 0} : std::vector<uint32_t>{}, player)};
        defs.push_back(d);
    }
    // A group holding a container of players.
    SoundDefinitionDesc grouped{.kind = Kind::Plain, .nameHash = 0x5100, .name = "grouped", .scrambled = true};
    SoundObjectDesc container{.kind = 0x3244e2dfu, .waveHash = 0xA001};
    container.children = {SoundObjectDesc{.kind = 0x308e2d83u, .waveHash = 0xA001, .templateHash = 0x7E01}};
    SoundObjectDesc group{.kind = 0x22c97bd2u, .flags = 0};
    group.children = {container, player};
    grouped.objects = {group};
    defs.push_back(grouped);
    // A second-family definition.
    SoundDefinitionDesc stream{.kind = Kind::Plain, .nameHash = 0x5200, .flags = 0x10000, .name = "stream"};
    stream.objects = {selecting(0x03260199u, 2, {}, strPlayer)};
    defs.push_back(stream);
    // Variants: a default, an enabled keyed one and a disabled one.
    SoundDefinitionDesc variant{.kind = Kind::Variant, .nameHash = 0x5300, .name = "variant", .scrambled = true};
    variant.objects = {player};
    variant.variants = {{0x11, 0, "first", {selecting(0x0bdc8302u, 1, {}, player), player}}, {0x22, 1, "off", {player}}};
    defs.push_back(variant);
    // A switch onto the variant definition and onto the plain one.
    SoundDefinitionDesc sw{.kind = Kind::Switch, .nameHash = 0x5400, .flags = 0x10000, .name = "switch"};
    sw.defaultEntry = {0, 0x5000, 0, ""};
    sw.entries = {{0x1, 0x5300, 0x11, "one"}, {0x2, 0x5001, 0, "two"}};
    defs.push_back(sw);
    defs.push_back({.kind = Kind::Direct, .nameHash = 0x5500, .name = "direct", .scrambled = true, .reportValue = 9});
    std::vector<SoundTemplateDesc> templates = {{0x7E01, 0x00001}, {0x7E02, 0x10001}, {0x7E03, 0x20000}};
    return BuildSoundDefinitionPackage(defs, templates);
}

std::vector<uint8_t> SampleSoundAssetPackage() {
    SoundAssetDesc desc;
    desc.waves = {{0xA001, {0x1001}, {}}, {0xA002, {0x1002, 0x9999}, {0x7001}}};
    desc.effects = {{0xE001, 0xB1, {}}, {0xE002, 0xB2, {0xB1, 0xEEEE}}};
    desc.presets = {0xF001};
    desc.aliases = {
        {0x820741afu, {{0x6000, 0x5000}, {0x6001, 0}}}, {0x883ef856u, {{0xA00F, 0xA001}}},
        {0x9f1bcb94u, {{0xE00F, 0xE001}}}, {0x83b4a752u, {{0xF00F, 0xF001}}},
        {0xabc83b0du, {{0xD00F, 0xD001}}}, {0xfe14bd54u, {{0xC00F, 0xC001}}},
    };
    desc.rangeRecords = {{0xD001, 2.5f}};
    desc.groupDefinitions = {0xC001, 0xC001};
    desc.recordListEntries = 1;
    return BuildSoundAssetPackage(desc);
}

std::vector<std::string> BrokenSoundBankNames() {
    return {"zero-size-chunk", "chunk-past-end", "short-definition", "object-table-past-chunk", "object-cycle",
            "alias-count-past-chunk", "wave-categories-past-chunk", "variant-table-past-chunk",
            "switch-entries-past-chunk", "key-past-file", "bad-magic", "bad-version", "bad-platform", "end-past-file"};
}

std::vector<uint8_t> BuildBrokenSoundBank(const std::string& name) {
    auto word = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // The first chunk of each sample package starts at 64.
    if (name == "zero-size-chunk" || name == "chunk-past-end" || name == "short-definition" ||
        name == "object-table-past-chunk" || name == "object-cycle") {
        SoundObjectDesc player{.kind = 0x82a1d288u, .waveHash = 0xA001};
        SoundObjectDesc group{.kind = 0x22c97bd2u};
        group.children = {player};
        SoundDefinitionDesc d{.kind = SoundDefinitionDesc::Kind::Plain, .nameHash = 0x5000};
        d.objects = {group};
        std::vector<uint8_t> b = BuildSoundDefinitionPackage({d, d}, {});
        if (name == "zero-size-chunk") word(b, 68, 0);
        if (name == "chunk-past-end") word(b, 68, 0x100000);
        if (name == "short-definition") word(b, 68, 40);
        if (name == "object-table-past-chunk") word(b, 64 + 32, 5000);
        if (name == "object-cycle") {
            // The group's only child points back at the group itself.
            const uint32_t groupAt = 64 + 48 + 4; // behind the definition's head and its one-entry table
            word(b, groupAt + 56, 0);
        }
        return b;
    }
    if (name == "alias-count-past-chunk") {
        SoundAssetDesc desc;
        desc.aliases = {{0x820741afu, {{1, 2}}}};
        std::vector<uint8_t> b = BuildSoundAssetPackage(desc);
        word(b, 64 + 12, 1000);
        return b;
    }
    if (name == "wave-categories-past-chunk") {
        SoundAssetDesc desc;
        desc.waves = {{0xA001, {0x1001}, {}}};
        std::vector<uint8_t> b = BuildSoundAssetPackage(desc);
        word(b, 64 + 28, 0x40000000u);
        return b;
    }
    if (name == "variant-table-past-chunk") {
        SoundDefinitionDesc d{.kind = SoundDefinitionDesc::Kind::Variant, .nameHash = 0x5300};
        d.variants = {{0x11, 0, "", {}}};
        std::vector<uint8_t> b = BuildSoundDefinitionPackage({d}, {});
        word(b, 64 + 52, 0xFFFFFFF0u);
        return b;
    }
    if (name == "switch-entries-past-chunk") {
        SoundDefinitionDesc d{.kind = SoundDefinitionDesc::Kind::Switch, .nameHash = 0x5400};
        d.entries = {{1, 2, 0, ""}};
        std::vector<uint8_t> b = BuildSoundDefinitionPackage({d}, {});
        word(b, 64 + 28, 0x20000000u);
        return b;
    }
    if (name == "key-past-file") {
        SoundResourceWriter file(kSoundAssetPackage);
        file.key.assign(56, 0x5A);
        std::vector<uint8_t> b = file.Build(); // 72 bytes: the key would run to byte 89
        return b;
    }
    std::vector<uint8_t> b = SampleSoundAssetPackage();
    if (name == "bad-magic") b[0] = 'X';
    else if (name == "bad-version") b[8] = 2;
    else if (name == "bad-platform") b[10] = 1; // 257
    else if (name == "end-past-file") word(b, 28, static_cast<uint32_t>(b.size() + 4));
    else throw std::invalid_argument("no broken sound bank named " + name);
    return b;
}

} // namespace tools
