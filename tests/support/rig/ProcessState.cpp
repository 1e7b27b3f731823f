/*
 * Resets the sender's global state, ports, timings and input limits on construction and again on
 * destruction; construction first releases receiver sockets that an earlier test may have left.
 */
#include "rig/ProcessState.h"

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"

namespace kavora::test {
namespace {

void reset() {
    KavoraGlobal::resetForTesting();
    NetworkPorts::reset();
    Timings::reset();
    InputLimits::reset();
}

}  // namespace

FreshProcessState::FreshProcessState() {
    KavoraGlobal::releaseSockets();
    reset();
}

FreshProcessState::~FreshProcessState() {
    reset();
}

}  // namespace kavora::test
