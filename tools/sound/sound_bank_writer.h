#pragma once
// Sound library resource files ("JXSR"): the container with its chunks, and the files the
// sound library reads built from short descriptions: configuration banks (output graph,
// voices, categories, stream pools, level rules), sound definition packages (definitions with
// their object trees, variants, switches, direct definitions, player templates, scrambled
// names) and asset packages (waves, effects, presets, alias tables, range records, group
// definitions), plus the broken files the readers must refuse.
//
//   tools::SoundResourceWriter file(tools::kSoundAssetPackage);
//   tools::BinaryWriter& w = file.BeginChunk(0x3cc43f64);   // head written, size patched later
//   w.U32(waveHash); ...
//   file.EndChunk();
//   std::vector<uint8_t> bytes = file.Build();
#include "tools/base/binary_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

inline constexpr uint32_t kSoundDefinitionPackage = 0x1a487b77u;
inline constexpr uint32_t kSoundAssetPackage = 0x9ee638c6u;
inline constexpr uint32_t kSoundStreamAssetPackage = 0x414cf273u;

/// One resource file being written.
class SoundResourceWriter {
public:
    explicit SoundResourceWriter(uint32_t packageKind, uint32_t seedWord = 0x00123456u);
    /// Header fields a test may spoil.
    uint16_t platform = 256;
    int16_t version = 1;
    std::vector<uint8_t> key; // wave cipher key, up to 56 bytes (beyond 31 they overlap the chunks)
    uint64_t configQword = 0;
    /// Starts a chunk: writes its head; the body follows at offset 8 of the chunk.
    BinaryWriter& BeginChunk(uint32_t kind);
    /// Ends the chunk (patches its size, pads it to 4 bytes).
    void EndChunk();
    /// A whole chunk from raw bytes after its head; `sizeOverride` stores another size.
    void RawChunk(uint32_t kind, const std::vector<uint8_t>& body, int64_t sizeOverride = -1);
    /// The file: header, chunks, a kind-0 terminator.
    std::vector<uint8_t> Build() const;
    uint32_t SeedWord() const { return m_seed; }

private:
    uint32_t m_package;
    uint32_t m_seed;
    BinaryWriter m_chunks;
    size_t m_chunkStart = 0;
};

/// Scrambles (or descrambles) a name with the seed word's low 24 bits.
std::vector<uint8_t> ScrambleSoundName(const std::string& name, uint32_t seedWord);

// ---- Configuration banks -------------------------------------------------------------------

struct SoundBusDesc {
    uint32_t id = 0;
    std::string name;
    uint32_t nodeClass = 7;
    uint32_t subtype = 0;
    uint32_t value = 1;
    std::vector<int32_t> outputs;   // node indices
    float volume = 1.0f;
    std::vector<uint32_t> categoryIds;
};

struct SoundCategoryDesc {
    uint32_t id = 0;
    float volume = 1.0f;
    float baseGain = 1.0f;
};

struct SoundStreamPoolDesc {
    uint32_t id = 0;
    uint32_t voices = 0;
    uint32_t channels = 2;
    uint32_t layers = 1;
};

struct SoundLevelRuleDesc {
    uint32_t id = 0;
    float firstSeconds = 0.0f;
    float secondSeconds = 0.0f;
    std::vector<uint32_t> busIds;
};

struct SoundConfigurationDesc {
    uint32_t masterChannels = 2;
    uint32_t voiceOutputChannels = 2;
    uint32_t sfxVoices = 32;
    uint32_t sfxEffectSlots = 0;
    uint32_t streamEffectSlots = 0;
    std::vector<SoundBusDesc> buses;
    std::vector<SoundCategoryDesc> categories;
    std::vector<SoundStreamPoolDesc> streamPools;
    std::vector<SoundLevelRuleDesc> levelRules;
    std::vector<uint32_t> initialEffects;
    float globalFactors[3] = {1.0f, 1.0f, 1.0f};
    uint32_t outputFormatWord = 0;
    bool withListenerValues = true;
    /// Chunk size to store instead of the real one (tests of short chunks); 0: the real one.
    uint32_t configChunkSizeOverride = 0;
    bool withConfigChunk = true;
    bool withOutputFormatChunk = true;
};

/// The configuration the demo data and the smoke tests use: a mastering node (class 7) fed by
/// a music and an effects submix (class 2), two categories, 32 effect voices, one stream pool.
SoundConfigurationDesc DefaultSoundConfiguration();
/// The configuration bank of `desc` (an asset package holding the configuration chunk).
std::vector<uint8_t> BuildSoundConfigurationBank(const SoundConfigurationDesc& desc);

/// Broken configurations the set-up must refuse, by name: "no-chunk", "short-chunk",
/// "17-nodes", "9-channels", "class-8", "cycle", "no-output-format", "no-buses".
std::vector<std::string> BrokenSoundConfigurationNames();
std::vector<uint8_t> BuildBrokenSoundConfiguration(const std::string& name);

// ---- Definition packages -------------------------------------------------------------------

/// One object chunk of a definition's tree.
struct SoundObjectDesc {
    uint32_t kind = 0x82a1d288u; // a first-family player
    uint32_t nameHash = 0;
    uint32_t flags = 0;          // selection mode in bits 16..19 of selecting kinds
    uint32_t waveHash = 0;
    uint32_t templateHash = 0;
    std::vector<uint32_t> weights; // selecting kinds: weights present when not empty
    std::vector<SoundObjectDesc> children;
};

struct SoundVariantDesc {
    uint32_t key = 0;
    uint32_t flags = 0;          // bit 0 disabled
    std::string name;
    std::vector<SoundObjectDesc> objects;
};

struct SoundDefinitionDesc {
    enum class Kind { Plain, Variant, Switch, Direct } kind = Kind::Plain;
    uint32_t nameHash = 0;
    uint32_t flags = 0;          // plain: family in bits 16..19; switch: 0x10000 etc.
    std::string name;
    bool scrambled = false;
    uint32_t groupHash = 0;
    uint32_t reportValue = 0;
    std::vector<SoundObjectDesc> objects;  // plain: top-level objects; variant: the default's
    bool noDefault = false;                // variant: default variant absent
    std::vector<SoundVariantDesc> variants;
    struct Entry {
        uint32_t key = 0;
        uint32_t target = 0;
        uint32_t targetKey = 0;
        std::string name;
    };
    Entry defaultEntry;                    // switch
    std::vector<Entry> entries;            // switch
};

struct SoundTemplateDesc {
    uint32_t nameHash = 0;
    uint32_t flags = 0;                    // bits 16..19: family
};

/// A definition package of `definitions` and `templates`.
std::vector<uint8_t> BuildSoundDefinitionPackage(const std::vector<SoundDefinitionDesc>& definitions,
                                                 const std::vector<SoundTemplateDesc>& templates,
                                                 uint32_t seedWord = 0x00123456u);

// ---- Asset packages ------------------------------------------------------------------------

struct SoundAliasTableDesc {
    uint32_t indexWord = 0x820741afu;      // which index (sounds, presets, waves, ...)
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

struct SoundAssetDesc {
    struct Wave {
        uint32_t nameHash = 0;
        std::vector<uint32_t> categoryIds;
        std::vector<uint32_t> levelRuleIds; // non-empty: the second wave kind
    };
    struct Effect {
        uint32_t nameHash = 0;
        uint32_t busId = 0;
        std::vector<uint32_t> moreBusIds;   // non-empty: the multi-bus kind
    };
    std::vector<Wave> waves;
    std::vector<Effect> effects;
    std::vector<uint32_t> presets;          // name hashes
    std::vector<SoundAliasTableDesc> aliases;
    std::vector<std::pair<uint32_t, float>> rangeRecords; // name hash, seconds
    std::vector<uint32_t> groupDefinitions; // name hashes
    uint32_t recordListEntries = 0;
};

std::vector<uint8_t> BuildSoundAssetPackage(const SoundAssetDesc& desc, uint32_t seedWord = 0x00123456u);

/// Definition and asset packages with every chunk kind: the fixtures and fuzz seeds.
std::vector<uint8_t> SampleSoundDefinitionPackage();
std::vector<uint8_t> SampleSoundAssetPackage();

/// Broken files registration must refuse, by name: "zero-size-chunk", "chunk-past-end",
/// "short-definition", "object-table-past-chunk", "object-cycle", "alias-count-past-chunk",
/// "wave-categories-past-chunk", "variant-table-past-chunk", "switch-entries-past-chunk",
/// "key-past-file", "bad-magic", "bad-version", "bad-platform", "end-past-file".
std::vector<std::string> BrokenSoundBankNames();
std::vector<uint8_t> BuildBrokenSoundBank(const std::string& name);

} // namespace tools
