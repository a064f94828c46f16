// The percent damage rate table (damage_rates.h).

#include "game/act/damage_rates.h"

namespace damage_rates {

float g_rates[kDamageClassCount][kDamageClassCount] = {};

} // namespace damage_rates

void UpdatePercentDamageRates(const int32_t* battleParams, uint32_t words) {
    for (uint32_t i = 0; i < kDamageClassCount; ++i) {
        for (uint32_t j = 0; j < kDamageClassCount; ++j) {
            const uint32_t entry = kPercentDamageRateEntry + 3 * i + j;
            const int32_t word = battleParams != nullptr && entry < words ? battleParams[entry] : 0;
            damage_rates::g_rates[i][j] = static_cast<float>(word) / 100.0f * 0.01f;
        }
    }
}

float GetPercentDamageRate(uint32_t masterClass, uint32_t targetClass) {
    if (masterClass >= kDamageClassCount || targetClass >= kDamageClassCount) return 0.0f;
    return damage_rates::g_rates[masterClass][targetClass];
}
