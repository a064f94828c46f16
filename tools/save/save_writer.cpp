// Save and key-binding files for the data builder (save_writer.h).

#include "tools/save/save_writer.h"

#include "platform/crypto/aes_cbc.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tools {
namespace save_writer {

constexpr uint64_t kSnapshotBytes = 1433600;

uint32_t MixSlot(int32_t slot, double bias, double scale) {
    const int32_t s = slot >= 0 && slot < 5 ? slot : -1;
    double mixed = std::fmod((s + bias) * scale, 4294967296.0);
    if (mixed < 0) mixed += 4294967296.0;
    return static_cast<uint32_t>(static_cast<int64_t>(mixed));
}

} // namespace save_writer

uint32_t SaveKeySeed(const SaveFileSpec& spec) {
    const SSaveCipherSettings& c = spec.settings;
    if (spec.fallbackKey) return save_writer::MixSlot(spec.slot, c.fallbackBias, c.fallbackScale);
    return save_writer::MixSlot(spec.slot, c.primaryBias, c.primaryScale) ^ static_cast<uint32_t>(spec.userId);
}

std::vector<uint8_t> SaveFile(const SaveFileSpec& spec) {
    if (spec.snapshotA.size() > save_writer::kSnapshotBytes || spec.snapshotB.size() > save_writer::kSnapshotBytes) {
        throw std::invalid_argument("save file: snapshot larger than 1433600 bytes");
    }
    const SSaveCipherSettings& c = spec.settings;
    const uint64_t payload = spec.image.size() + 2 * save_writer::kSnapshotBytes;
    const uint64_t plainSize = ((payload + 15) & ~uint64_t{15}) + 16;
    std::vector<uint8_t> plain(plainSize, 0);
    std::copy(spec.image.begin(), spec.image.end(), plain.begin());
    std::copy(spec.snapshotA.begin(), spec.snapshotA.end(), plain.begin() + static_cast<long>(spec.image.size()));
    std::copy(spec.snapshotB.begin(), spec.snapshotB.end(),
              plain.begin() + static_cast<long>(spec.image.size() + save_writer::kSnapshotBytes));
    std::memcpy(plain.data() + plainSize - 16, c.marker, 16);

    const uint32_t seed = SaveKeySeed(spec);
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>((seed * c.keyMultipliers[i] + c.keyAddends[i]) >> 24);
    uint8_t iv[16];
    uint32_t state = spec.ivSeed;
    for (int i = 0; i < 16; ++i) {
        state = state * c.ivMultiplier + c.ivIncrement;
        iv[i] = static_cast<uint8_t>(state >> 16);
    }
    std::vector<uint8_t> file(plainSize + 4);
    if (!platform::crypto::EncryptAes128Cbc(key, iv, plain.data(), file.data(), plainSize)) {
        throw std::runtime_error("save file: encryption failed");
    }
    for (int i = 0; i < 4; ++i) file[plainSize + i] = static_cast<uint8_t>(spec.ivSeed >> (8 * i));
    return file;
}

std::vector<uint8_t> KeyBindingFile(const std::vector<std::vector<uint8_t>>& groups) {
    if (groups.size() != 6) throw std::invalid_argument("key-binding file: six groups");
    std::vector<uint8_t> bytes;
    for (const auto& group : groups) {
        if (group.size() != 27) throw std::invalid_argument("key-binding file: 27 codes per group");
        bytes.insert(bytes.end(), group.begin(), group.end());
    }
    return bytes;
}

} // namespace tools
