// The process-wide pad input manager pointer.

#include "app/pad_input_manager.h"

CPadInputManager* g_padInputManager = nullptr;
