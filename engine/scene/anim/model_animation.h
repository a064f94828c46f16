#pragma once
// The animation interface lives with the animation data objects in the object system's data
// types; this header keeps the animation runtime's include path.
#include "engine/core/data/animation/model_animation.h"
