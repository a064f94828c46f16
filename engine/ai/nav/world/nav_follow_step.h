#pragma once
// One step of path following as the world performs it: from the agent's position toward the
// path point after the cursor, by at most the step length, around the dynamic obstacles of
// the polygon the agent is in; across port crossings in one jump.

#include "engine/ai/nav/mesh/nav_geometry.h"

#include <cstdint>

namespace jxgl {

struct NavPathPoint;

/// Result codes of NavWorld::FollowStep.
inline constexpr int32_t kNavStepNoLength = 1;
inline constexpr int32_t kNavStepAtEnd = 2;
inline constexpr int32_t kNavStepJumped = 3;
inline constexpr int32_t kNavStepMoved = 4;
inline constexpr int32_t kNavStepMovedAround = 5;
inline constexpr int32_t kNavStepBlocked = -2;

/// What the follower hands the step and what it gets back.
struct NavFollowStep {
    int32_t result = 0;                 ///< output
    NavPoint2 newPosition;              ///< output
    NavPathPoint* reached = nullptr;    ///< output: the cursor after the step
    const NavPoint2* position = nullptr;
    NavPathPoint* cursor = nullptr;
    float step = 0.0f;
    float radius = 0.0f;
    uint8_t avoid = 0;                  ///< plan detours around obstacles
    uint8_t searched = 0;               ///< the path's searched flag
    uint16_t mask = 0;                  ///< obstacle group mask, 0 = every obstacle
};

} // namespace jxgl
