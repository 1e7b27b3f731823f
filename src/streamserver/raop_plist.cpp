#include "streamserver/raop_plist.h"

#include <plist/plist.h>

#include <memory>

namespace {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

plist_t childOfType(plist_t dict, const char* key, plist_type type) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    return node && plist_get_node_type(node) == type ? node : nullptr;
}

}  // namespace

raop_stream_request raop_plist_read_stream(const char* body, int length) {
    raop_stream_request request;
    if (!body || length <= 8) return request;
    plist_t root = nullptr;
    plist_from_bin(body, static_cast<uint32_t>(length), &root);
    const Plist owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return request;
    plist_t streams = childOfType(root, "streams", PLIST_ARRAY);
    if (!streams || plist_array_get_size(streams) == 0) return request;
    plist_t stream = plist_array_get_item(streams, 0);
    if (!stream || plist_get_node_type(stream) != PLIST_DICT) return request;
    if (plist_t type = childOfType(stream, "type", PLIST_UINT))
        plist_get_uint_val(type, &request.type);
    if (plist_t format = childOfType(stream, "audioFormat", PLIST_UINT)) {
        plist_get_uint_val(format, &request.audio_format);
        request.has_audio_format = true;
    }
    return request;
}

std::string raop_plist_stream_answer(uint64_t type, uint64_t data_port, bool with_control_port,
                                     uint64_t control_port) {
    const Plist root(plist_new_dict());
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(type));
    plist_dict_set_item(stream, "dataPort", plist_new_uint(data_port));
    if (with_control_port) plist_dict_set_item(stream, "controlPort", plist_new_uint(control_port));
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    plist_dict_set_item(static_cast<plist_t>(root.get()), "streams", streams);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(root.get()), &bytes, &length);
    if (!bytes) return {};
    std::string answer(bytes, length);
    plist_to_bin_free(bytes);
    return answer;
}
