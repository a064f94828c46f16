// The process-wide application state record of the online layer.

#include "game/online/network_app_state.h"

NetworkAppState g_networkAppState;
