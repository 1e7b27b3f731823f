#pragma once
// The sender's process-wide state as a new process has it, when made and again when gone: the
// state with its receiver sockets, and the port and timing tables, so that no test sees what
// another left.

namespace kavora::test {

class FreshProcessState {
public:
    FreshProcessState();
    ~FreshProcessState();
    FreshProcessState(const FreshProcessState&) = delete;
    FreshProcessState& operator=(const FreshProcessState&) = delete;
};

}  // namespace kavora::test
