// Placeholder until the composite lands.
#include "platform/compose.h"
void compose_frame(uint32_t*) {}
