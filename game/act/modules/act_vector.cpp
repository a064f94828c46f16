// Angle rules and constant vectors of the act modules (act_vector.h).

#include "game/act/modules/act_vector.h"

#include <cmath>

const SActVec4 kActHomePoint{0.0f, 0.0f, 0.0f, 1.0f};
const SActVec4 kActZero{0.0f, 0.0f, 0.0f, 0.0f};
const SActVec4 kActUnitScale{1.0f, 1.0f, 1.0f, 1.0f};
const SActVec4 kActUp{0.0f, 1.0f, 0.0f, 0.0f};
const float kActIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float WrapActAngle(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    const float turn = 2.0f * kActPi;
    angle = std::fmod(angle, turn);
    if (angle > kActPi) angle -= turn;
    if (angle <= -kActPi) angle += turn;
    return angle;
}

float AngleTo(const SActVec4& from, const SActVec4& to) {
    return WrapActAngle(std::atan2(to.x - from.x, to.z - from.z));
}
