#pragma once
// The binary property lists of SETUP and TEARDOWN bodies: {"streams": [{"type": n, ...}]}.
// Every node is checked for its kind before its value is read.
#include <cstdint>
#include <string>

struct raop_stream_request {
    uint64_t type = 0;  // 0 when the body is not such a list
    bool has_audio_format = false;
    uint64_t audio_format = 0;
};

raop_stream_request raop_plist_read_stream(const char* body, int length);

// {"streams": [{"type": type, "dataPort": data_port[, "controlPort": control_port]}]} as a
// binary property list; empty when it cannot be built.
std::string raop_plist_stream_answer(uint64_t type, uint64_t data_port, bool with_control_port,
                                     uint64_t control_port);
