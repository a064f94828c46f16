// The record layouts as the data builder knows them, and save images built from them.

#include "tools/save/save_image_writer.h"

#include <cstring>

namespace tools {

namespace save_image_writer {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t NameHash(const std::string& name) {
    uint64_t h = 1469598103934665603ull;
    for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

// The value of one element: a mix of where it stands, never 0, masked to its width.
uint64_t PatternOf(uint64_t nameHash, uint8_t width, int32_t id, int32_t category, uint32_t record, uint32_t element) {
    uint64_t h = Mix(Mix(Mix(Mix(nameHash, uint64_t(id)), uint64_t(category)), record), element);
    h = (h >> 7) | 1;
    return width >= 8 ? h : h & ((uint64_t{1} << (8 * width)) - 1);
}

} // namespace save_image_writer

SaveImageWriter::SaveImageWriter() {
    // Stored order, width, count, from version (and the first element of split fields).
    m_blocks = {
        {1, 1, true, false,
         {{"formatVersion", 4, 1, 0}, {"reserved0", 1, 1, 0}, {"reserved1", 1, 1, 0}, {"saveTime", 8, 1, 24},
          {"playTime", 4, 1, 28}, {"battleKind", 1, 1, 28}, {"routeAScenario", 2, 1, 28}, {"routeACleared", 1, 1, 29},
          {"routeBScenario", 2, 1, 28}, {"routeBCleared", 1, 1, 29}, {"shownScenario", 2, 1, 28}, {"inBattle", 1, 1, 28},
          {"player1Officer", 2, 1, 28}, {"player1CostumeRow", 2, 1, 29}, {"player2Officer", 2, 1, 28},
          {"player2CostumeRow", 2, 1, 29}, {"savedOption10", 1, 1, 28}, {"commonFlag", 1, 1, 32},
          {"snapshotLayoutIndex", 4, 1, 33}}},
        {2, 1, true, true,
         {{"options0to9", 1, 10, 0}, {"option10", 1, 1, 2}, {"option13", 1, 1, 8}, {"option11", 1, 1, 17},
          {"option12", 1, 1, 20}}},
        {3, 2, true, true,
         {{"buttonAssign", 4, 16, 0}, {"playerSwitch0", 1, 1, 0}, {"playerSwitch1", 1, 1, 0}, {"playerSwitch2", 1, 1, 0},
          {"playerOption3", 1, 1, 0}, {"playerOption4", 1, 1, 0}, {"playerLevelSetting", 1, 1, 19}}},
        {4, 1, true, true,
         {{"saveTime", 8, 1, 26}, {"playTime", 4, 1, 0}, {"money", 4, 1, 0}, {"moneySpent", 4, 1, 0},
          {"firstPoints", 4, 1, 0}, {"sharedPoints", 4, 1, 0}, {"secondCurrency", 4, 1, 0}, {"totalKoCount", 4, 1, 0},
          {"secondBattleTotal", 4, 1, 0}, {"reservedByte", 1, 1, 26}, {"newGameSetUp", 1, 1, 0},
          {"lastScenario", 2, 1, 0}, {"lastSubmode", 2, 1, 0}, {"thirdSelection", 2, 1, 0},
          {"legacyOfficerUnlockFlags", 4, 65, 0}, {"officerUnlockFlags", 4, 101, 35}, {"scenarioProgress", 4, 301, 0},
          {"submodeFlags", 4, 257, 0}, {"legacyTutorialFlags", 4, 102, 0}, {"tutorialFlags", 4, 151, 35},
          {"movieFlags", 4, 84, 0}, {"musicFlags", 4, 201, 0}, {"eventFlags", 4, 403, 0},
          {"selectedOfficer", 2, 2, 0}, {"corpsSlot", 1, 3, 13}, {"contentFlags", 4, 433, 21},
          {"contentSlotBought", 4, 433, 14}, {"legacyUseItemBought", 1, 65, 0}, {"useItemFlags", 4, 65, 37},
          {"useItemCount", 2, 65, 0}, {"weaponFlags", 4, 301, 0}, {"weaponTypeFlags", 4, 61, 0},
          {"horseTypeFlags", 4, 33, 16}, {"castleFeatureFlags", 4, 15, 0}, {"officerPlayableFlags", 4, 100, 0},
          {"rareWeaponFlags", 4, 40, 0}, {"rareWeaponConditions", 4, 40, 0}, {"unitTypeMet", 1, 2119, 10},
          {"extraCounters", 4, 5, 11}, {"conversionMarker", 1, 1, 27}, {"commonOption", 1, 1, 34},
          {"presetDropObtained", 1, 31, 35}}},
        {5, 300, true, true,
         {{"cleared", 1, 5, 0}, {"bestTime", 4, 5, 0}, {"missionResult", 1, 20, 2}, {"bestKoCount", 4, 5, 0},
          {"bestOfficerDefeats", 4, 5, 0}, {"bestValue4", 4, 5, 0}, {"bestCombo", 4, 5, 0},
          {"topGradeRewards", 1, 5, 0}, {"bestGrade", 1, 5, 31}}},
        {6, 256, true, true, {{"cleared", 1, 1, 0}, {"bestScore", 4, 1, 0}, {"gradeRewardTaken", 1, 6, 0}}},
        {7, 1680, true, true,
         {{"identity", 4, 1, 0}, {"weaponId", 2, 1, 0}, {"slotCount", 1, 1, 0}, {"skillId", 1, 8, 0},
          {"skillLevel", 1, 8, 0}, {"typeChanged", 1, 1, 0}, {"mainMark", 1, 1, 0}, {"locked", 1, 1, 7},
          {"inUse", 1, 1, 25}}},
        {8, 1000, true, true, {{"count", 1, 1, 0}}},
        {9, 1, false, true,
         {{"battleKind", 1, 1, 0}, {"flowFlags", 1, 5, 0}, {"playerCount", 1, 1, 0}, {"ctrlValueA", 1, 1, 0},
          {"ctrlValueB", 1, 1, 0}, {"scenario", 2, 1, 0}, {"subModeBattle", 2, 1, 0}, {"positionValue", 1, 1, 0},
          {"difficulty", 1, 1, 0}, {"battleRandom", 4, 1, 0}, {"battleTime", 4, 1, 0}, {"flowWord", 4, 1, 0}}},
        {10, 2, false, true,
         {{"officer", 2, 1, 0}, {"playerBytes", 1, 1, 0, 0}, {"playerBytes2", 1, 2, 0, 0}, {"secondValue", 2, 1, 0},
          {"playerBytes", 1, 2, 0, 1}, {"playerBytes2", 1, 8, 0, 2}, {"playerBytes", 1, 45, 0, 3},
          {"playerWord0", 4, 1, 0}, {"playerWord1", 4, 1, 23}, {"spareTrainingPoints", 4, 1, 23}}},
        {11, 100, true, true,
         {{"level", 1, 1, 0}, {"catchUpDone", 1, 1, 6}, {"levelPart", 2, 5, 0}, {"trainingPart", 2, 5, 0},
          {"growthPart", 2, 5, 0}, {"experience", 4, 1, 0}, {"skillPoints", 2, 1, 0}, {"trainingPoints", 4, 61, 0},
          {"equippedHorseSlot", 4, 1, 0}, {"equippedWeaponSlot", 4, 1, 0}, {"officerWord", 4, 1, 0},
          {"growthRank", 1, 1, 22}, {"weaponTypeBytes", 1, 61, 30}, {"skillNodeState", 4, 51, 0},
          {"skillFlags", 1, 101, 0}, {"skillLevel", 1, 101, 0}, {"skillLevel2", 1, 101, 0},
          {"shownCostumeVariant", 1, 1, 5}, {"baseCostumeFlags", 4, 17, 0}, {"shownCostumeSlot0", 1, 1, 0},
          {"colourVariantFlags", 4, 17, 3}, {"shownCostumeSlot1", 1, 1, 2}, {"itemSlot", 1, 8, 0},
          {"weaponArtFlags", 4, 256, 18}, {"weaponArtSlot", 2, 120, 0}, {"battleCount", 4, 1, 0},
          {"friendship", 1, 100, 0}, {"weaponSkillRoll", 1, 480, 0}, {"growthRank2", 1, 1, 22},
          {"allNodesLearned", 1, 1, 23}}},
        {12, 64, true, true,
         {{"level", 1, 1, 0}, {"seed", 4, 1, 0}, {"experience", 4, 1, 0}, {"stat0", 2, 1, 0}, {"stat1", 2, 1, 0},
          {"type", 1, 1, 0}, {"skill", 1, 3, 0}, {"skillLevel", 1, 3, 0}, {"learnable", 1, 3, 0},
          {"learnLevel", 1, 3, 0}, {"bound", 1, 1, 8}, {"flags", 4, 1, 12}, {"specialSlot", 1, 1, 25}}},
        {13, 1, true, true,
         {{"residenceLevel", 1, 1, 0}, {"itemShopLevel", 1, 1, 0}, {"itemShopStock", 2, 65, 4},
          {"itemShopRestockStreak", 1, 1, 0}, {"gemShopStock", 1, 64, 0}, {"weaponShopLevel", 1, 1, 0},
          {"stableLevel", 1, 1, 0}, {"trainingHallLevel", 1, 1, 0}}},
        {14, 32, true, true,
         {{"level", 1, 1, 11}, {"type", 1, 1, 0}, {"skill", 1, 3, 0}, {"skillLevel", 1, 3, 0},
          {"learnable", 1, 3, 0}, {"learnLevel", 1, 3, 0}}},
        {15, 64, true, true, {{"weaponId", 2, 1, 0}, {"level", 1, 1, 0}}},
        {16, 256, true, true,
         {{"claimable", 1, 1, 0}, {"itemId", 1, 1, 0}, {"source", 1, 1, 0}, {"quantity", 2, 1, 0},
          {"missionSlot", 1, 1, 0}, {"link", 4, 1, 0}, {"weaponId", 2, 1, 0}, {"weaponSkillCount", 1, 1, 0},
          {"weaponSkillId", 1, 8, 0}, {"weaponSkillLevel", 1, 8, 0}, {"presetWeaponRow", 1, 1, 36},
          {"gemSkillId", 1, 1, 0}, {"gemLevel", 1, 1, 0}, {"horseType", 1, 1, 0}, {"horseSkillIdA", 1, 3, 0},
          {"horseSkillLevelA", 1, 3, 0}, {"horseSkillIdB", 1, 3, 0}, {"horseSkillLevelB", 1, 3, 0},
          {"owner", 1, 1, 9}}},
        {17, 70, true, true,
         {{"flags", 4, 1, 0}, {"level", 1, 1, 0}, {"experience", 4, 1, 0}, {"selection", 1, 1, 0}}},
    };
}

uint32_t SaveImageWriter::RecordSize(int32_t id, int32_t version) const {
    for (const SaveBlockSpec& block : m_blocks) {
        if (block.id != id) continue;
        uint32_t size = 0;
        for (const SaveFieldSpec& field : block.fields) {
            if (version >= field.from) size += uint32_t(field.width) * field.count;
        }
        return size;
    }
    return 0;
}

uint64_t SaveImageWriter::Pattern(int32_t id, int32_t category, uint32_t record, const std::string& field,
                                  uint32_t element) const {
    using namespace save_image_writer;
    for (const SaveBlockSpec& block : m_blocks) {
        if (block.id != id) continue;
        for (const SaveFieldSpec& spec : block.fields) {
            if (field == spec.name) return PatternOf(NameHash(field), spec.width, id, category, record, element);
        }
    }
    return 0;
}

std::vector<uint8_t> SaveImageWriter::Image(int32_t version) const {
    using namespace save_image_writer;
    std::vector<uint8_t> image(4);
    image.reserve(1626011);
    std::memcpy(image.data(), &version, 4);
    for (int32_t category : {4, 1, 2, 3}) {
        for (const SaveBlockSpec& block : m_blocks) {
            if (category == 4 ? !block.category4 : !block.categories123) continue;
            std::vector<uint64_t> hashes;
            for (const SaveFieldSpec& field : block.fields) hashes.push_back(NameHash(field.name));
            for (uint32_t record = 0; record < block.records; ++record) {
                for (size_t f = 0; f < block.fields.size(); ++f) {
                    const SaveFieldSpec& field = block.fields[f];
                    if (version < field.from) continue;
                    for (uint32_t e = 0; e < field.count; ++e) {
                        const uint64_t value =
                            PatternOf(hashes[f], field.width, block.id, category, record, field.first + e);
                        const size_t at = image.size();
                        image.resize(at + field.width);
                        std::memcpy(image.data() + at, &value, field.width);  // little-endian host
                    }
                }
            }
        }
    }
    return image;
}

} // namespace tools
