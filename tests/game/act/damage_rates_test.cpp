// Tests of the percent damage rate table: which battle parameters fill which cell, and what a
// short or missing parameter table leaves.

#include "game/act/damage_rates.h"

#include <gtest/gtest.h>

#include <vector>

namespace damage_rates_test {

// A battle parameter table of 203 words whose entries 36..44 are 100 * (cell + 1) * 10.
std::vector<int32_t> Params() {
    std::vector<int32_t> words(203, 7);
    for (uint32_t k = 0; k < 9; ++k) words[36 + k] = int32_t(1000 * (k + 1));
    return words;
}

TEST(DamageRatesTest, EachCellIsItsParameterInHundredthsOfAPercent) {
    const std::vector<int32_t> params = Params();
    UpdatePercentDamageRates(params.data(), uint32_t(params.size()));
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            // entry 36 + 3i + j holds 1000 (3i + j + 1): a share of 0.1 (3i + j + 1).
            EXPECT_FLOAT_EQ(GetPercentDamageRate(i, j), 0.1f * float(3 * i + j + 1)) << i << "," << j;
        }
    }
    EXPECT_EQ(GetPercentDamageRate(3, 0), 0.0f);
    EXPECT_EQ(GetPercentDamageRate(0, 3), 0.0f);
}

TEST(DamageRatesTest, MissingParametersRebuildTheTableAsZero) {
    const std::vector<int32_t> params = Params();
    UpdatePercentDamageRates(params.data(), uint32_t(params.size()));
    // A table that ends inside the rate entries: 36..40 are read, 41..44 count as 0.
    UpdatePercentDamageRates(params.data(), 41);
    EXPECT_FLOAT_EQ(GetPercentDamageRate(1, 1), 0.5f);
    EXPECT_EQ(GetPercentDamageRate(1, 2), 0.0f);
    EXPECT_EQ(GetPercentDamageRate(2, 2), 0.0f);
    UpdatePercentDamageRates(nullptr, 203);
    EXPECT_EQ(GetPercentDamageRate(0, 0), 0.0f);
}

} // namespace damage_rates_test
