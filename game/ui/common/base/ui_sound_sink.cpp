// The UI's sound effects by id (ui_sound_sink.h).

#include "game/ui/common/base/ui_sound_sink.h"

namespace ui_sound_sink {
UISoundSink g_sink = nullptr;
} // namespace ui_sound_sink

void SetUISoundSink(UISoundSink sink) { ui_sound_sink::g_sink = sink; }

void PlayUISe(int32_t id) {
    if (ui_sound_sink::g_sink != nullptr) ui_sound_sink::g_sink(id);
}
