/*
 * Names the calling thread; beyond 15 bytes Linux keeps the old name.
 */
#include "platform/ThreadName.h"

#include <pthread.h>

namespace kavora {

void setCurrentThreadName(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

}  // namespace kavora
