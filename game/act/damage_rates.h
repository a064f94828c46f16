#pragma once
// The percent damage rate table of hits between two computer-controlled characters: a 3 x 3
// table of shares of the target's maximum health, rows by the attacker's class, columns by
// the target's class (unique officer 0, officer 1, soldier 2). It is rebuilt from the battle
// parameters (the second parameter word table) whenever they are loaded.
//
//   UpdatePercentDamageRates(battleParams, words);   // after the parameters are loaded
//   float share = GetPercentDamageRate(masterClass, targetClass);

#include <cstdint>

/// Classes of the rate table's rows and columns.
inline constexpr uint32_t kDamageClassCount = 3;
/// The battle parameter entry of rate[0][0]; rate[i][j] is entry (36 + 3i + j).
inline constexpr uint32_t kPercentDamageRateEntry = 36;

/// rate[i][j] = battle parameter (36 + 3i + j) / 100 * 0.01 for i, j in 0..2. Entries past
/// `words` (or all of them when `battleParams` is null) count as 0.
void UpdatePercentDamageRates(const int32_t* battleParams, uint32_t words);
/// rate[masterClass][targetClass]; 0 for a class outside 0..2.
float GetPercentDamageRate(uint32_t masterClass, uint32_t targetClass);
