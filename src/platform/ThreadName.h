#pragma once
// Names the calling thread for debuggers and process listings (the system keeps at most 15
// characters).

namespace kavora {

void setCurrentThreadName(const char* name);

}  // namespace kavora
