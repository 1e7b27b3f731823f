/*
 * Speaks RTSP to the sender's inbound server and pushes pictures and sound to the ports it answers
 * with. request() writes one message, waits for its answer and keeps surplus bytes in buffer_; the
 * setup calls build property-list bodies and read the ports out of the answers. connect() has to
 * come first, since it opens the RTSP socket and sets the host that openMirror() and sendAudio()
 * use. The sockets block and the counters and buffer have no lock, so one pusher belongs to one
 * thread at a time.
 */
#include "fakereceiver/FakeStreamPusher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <plist/plist.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "streamserver/mirror_packet_header.h"

namespace kavora::fake {
namespace {

// Limits one wait for data, not a whole answer: an answer that arrives in pieces starts the time
// again with each piece.
constexpr int kAnswerTimeoutMs = 5000;

// Binding before connecting makes the server see `from` as the peer address; the local port stays
// 0, so the system picks one. Both addresses must be dotted IPv4, as inet_pton resolves no names.
// Returns -1 on failure, with the socket closed; otherwise the caller owns the descriptor.
int connectFrom(const std::string& from, const std::string& host, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    if (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        ::inet_pton(AF_INET, host.c_str(), &remote.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send() may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// closed peer into an error return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// Reads into buffer until it holds `wanted` bytes or a terminator; false on an end or time-out.
bool readMore(int fd, std::string& buffer) {
    // One wait and one recv of at most 4096 bytes; the callers loop until they have what they
    // need.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kAnswerTimeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, size_t(n));
    return true;
}

// Finds the name in a lower-case copy but cuts the value from the original, so its case survives;
// both have the same length and offsets agree. The line break in the key keeps a name from
// matching inside another line. An absent header gives an empty string.
std::string headerValue(const std::string& headers, const std::string& name) {
    std::string lower = headers;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string key = "\r\n" + name + ":";
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(key);
    if (at == std::string::npos) return {};
    size_t start = at + key.size();
    while (start < headers.size() && headers[start] == ' ')
        ++start;
    return headers.substr(start, headers.find("\r\n", start) - start);
}

// Builds a binary property list of the form {streams: [{type, ...}]}. The dictionaries and the
// array take ownership of what is put into them, so freeing root frees the whole tree.
std::string streamBody(std::uint64_t type, std::optional<std::uint64_t> audioFormat) {
    plist_t root = plist_new_dict();
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(type));
    if (audioFormat) plist_dict_set_item(stream, "audioFormat", plist_new_uint(*audioFormat));
    if (type == 110) {
        plist_dict_set_item(stream, "machine_name", plist_new_string("Fake receiver"));
        plist_dict_set_item(stream, "windowStream", plist_new_uint(0));
    }
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root, "streams", streams);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The bytes are copied before the library's buffer is released.
    std::string body = bytes ? std::string(bytes, length) : std::string();
    plist_to_bin_free(bytes);
    plist_free(root);
    return body;
}

// The first stream's unsigned integer `key` in an answer body, or nothing.
std::optional<std::uint64_t> answeredNumber(const std::string& body, const char* key) {
    plist_t root = nullptr;
    // A body that cannot be decoded leaves root null, and the result is then nothing.
    plist_from_bin(body.data(), uint32_t(body.size()), &root);
    std::optional<std::uint64_t> value;
    if (root && plist_get_node_type(root) == PLIST_DICT) {
        // The types are checked on the way down, so an answer of another shape gives nothing. The
        // items fetched here are borrowed from root; only root is freed, after the number has been
        // copied out.
        plist_t streams = plist_dict_get_item(root, "streams");
        plist_t first = streams && plist_get_node_type(streams) == PLIST_ARRAY
                            ? plist_array_get_item(streams, 0)
                            : nullptr;
        plist_t node = first && plist_get_node_type(first) == PLIST_DICT
                           ? plist_dict_get_item(first, key)
                           : nullptr;
        if (node && plist_get_node_type(node) == PLIST_UINT) {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            value = v;
        }
    }
    if (root) plist_free(root);
    return value;
}

}  // namespace

// Cuts the stream at its start codes and sorts the units by type. For example, units of types 7,
// 8, 6, 5, 1 give a config of 7+8 and two frames, 6+5 and 1. Units after the last picture are
// dropped.
H264Clip splitAnnexB(const std::string& stream) {
    // Where each unit's start code begins, and where its type byte is.
    std::vector<std::pair<size_t, size_t>> units;
    for (size_t i = 0; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            // A start code may have a fourth, leading zero. It is counted to the unit it
            // introduces, not to the end of the one before: 00 00 00 01 matches at index 1 and
            // begins at 0.
            const size_t begin = (i > 0 && stream[i - 1] == 0) ? i - 1 : i;
            units.push_back({begin, i + 3});
            i += 2;
        }
    }
    H264Clip clip;
    std::string pending;  // units that precede the next picture
    for (size_t u = 0; u < units.size(); ++u) {
        const size_t end = u + 1 < units.size() ? units[u + 1].first : stream.size();
        const std::string unit = stream.substr(units[u].first, end - units[u].first);
        // The type is the low five bits of the byte after the start code: 0x67 gives 7 and 0x65
        // gives 5. A start code at the very end has no such byte and counts as 0.
        const int type = units[u].second < stream.size() ? (stream[units[u].second] & 0x1f) : 0;
        if (type == 7 || type == 8) {
            // Only the sets before the first picture are kept; later repeats are left out.
            if (clip.frames.empty()) clip.config += unit;
        } else if (type == 1 || type == 5) {
            // A slice unit closes a buffer, so a picture in several slices would be torn apart.
            // encodeTestClip() therefore asks for one slice per picture.
            clip.frames.push_back(pending + unit);
            pending.clear();
        } else {
            pending += unit;
        }
    }
    return clip;
}

// Blocks for as long as ffmpeg runs. The file lives in a temporary directory that is removed on
// return, so its content is read into memory first.
std::optional<std::string> encodeTestClip(int frames, int width, int height) {
    QTemporaryDir dir;
    const QString out = dir.filePath("clip.h264");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // The zerolatency tuning makes x264 split pictures into one slice per thread, so a single
    // thread is what keeps one slice per picture. Without B-frames the coded order is also the
    // display order.
    ffmpeg.start("ffmpeg", {"-hide_banner",
                            "-nostdin",
                            "-loglevel",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            QStringLiteral("testsrc=size=%1x%2:rate=25").arg(width).arg(height),
                            "-frames:v",
                            QString::number(frames),
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-tune",
                            "zerolatency",
                            "-threads",
                            "1",
                            "-bf",
                            "0",
                            "-pix_fmt",
                            "yuv420p",
                            "-f",
                            "h264",
                            out});
    // False when ffmpeg cannot be started as well as after 60 s.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return std::nullopt;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

// audio_ reads from_, not the moved-from parameter; this works because from_ is declared before
// it.
FakeStreamPusher::FakeStreamPusher(std::string from) : from_(std::move(from)), audio_(from_) {}

FakeStreamPusher::~FakeStreamPusher() {
    closeMirror();
    if (rtsp_ >= 0) ::close(rtsp_);
}

bool FakeStreamPusher::connect(const std::string& host, std::uint16_t rtspPort) {
    host_ = host;
    rtsp_ = connectFrom(from_, host, rtspPort);
    return rtsp_ >= 0;
}

// Sends one request and reads exactly one answer. With the blank line found at end = 40 and a
// Content-Length of 10, it waits for 54 bytes, takes the body from 44 and leaves the remainder for
// the next answer. True only for status 200; lastAnswer_ keeps the status line of a refusal too.
bool FakeStreamPusher::request(const std::string& method, const std::string& body,
                               std::string* answerBody, std::string* headers) {
    if (rtsp_ < 0) return false;
    std::string message = method + " rtsp://" + host_ +
                          "/stream RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) + "\r\n";
    if (!body.empty())
        message += "Content-Type: application/x-apple-binary-plist\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    message += "\r\n" + body;
    if (!sendAll(rtsp_, message)) return false;
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(rtsp_, buffer_)) return false;
    // Keeps the last header's line break, so headerValue() finds an end for that line as well.
    const std::string head = buffer_.substr(0, end + 2);
    const std::string lengthText = headerValue(head, "Content-Length");
    const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    while (buffer_.size() < end + 4 + length)
        if (!readMore(rtsp_, buffer_)) return false;
    const std::string answer = buffer_.substr(end + 4, length);
    buffer_.erase(0, end + 4 + length);
    lastAnswer_ = head.substr(0, head.find("\r\n"));
    if (headers) *headers = head;
    if (answerBody) *answerBody = answer;
    return head.rfind("RTSP/1.0 200", 0) == 0;
}

bool FakeStreamPusher::options() {
    return request("OPTIONS", {}, nullptr, nullptr);
}

std::optional<std::uint16_t> FakeStreamPusher::setupScreen() {
    std::string answer;
    if (!request("SETUP", streamBody(110, std::nullopt), &answer, nullptr)) return std::nullopt;
    const auto port = answeredNumber(answer, "dataPort");
    // Checked before the cast, which would otherwise turn 65537 into port 1.
    if (!port || *port == 0 || *port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

std::optional<AudioPorts> FakeStreamPusher::setupAudio(std::optional<std::uint64_t> audioFormat) {
    std::string answer;
    if (!request("SETUP", streamBody(96, audioFormat), &answer, nullptr)) return std::nullopt;
    const auto data = answeredNumber(answer, "dataPort");
    const auto control = answeredNumber(answer, "controlPort");
    // The control port may be 0, the data port may not.
    if (!data || !control || *data == 0 || *data > 65535 || *control > 65535) return std::nullopt;
    // Sequence numbers restart with a new audio stream, while the timestamp runs on.
    sequence_ = 0;
    return AudioPorts{static_cast<std::uint16_t>(*data), static_cast<std::uint16_t>(*control)};
}

bool FakeStreamPusher::teardown(std::uint64_t type) {
    std::string headers;
    if (!request("TEARDOWN", streamBody(type, std::nullopt), nullptr, &headers)) return false;
    // Without this header the call fails and the RTSP connection stays open for further requests.
    if (headerValue(headers, "Connection") != "close") return false;
    std::string rest;
    while (readMore(rtsp_, rest)) {
    }
    ::close(rtsp_);
    rtsp_ = -1;
    return true;
}

// Replaces a mirror connection that is still open.
bool FakeStreamPusher::openMirror(std::uint16_t port) {
    closeMirror();
    mirror_ = connectFrom(from_, host_, port);
    if (mirror_ < 0) return false;
    // Small packets leave at once instead of waiting to be joined with later ones.
    const int one = 1;
    ::setsockopt(mirror_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// The header is serialised by its own writer and sent in one buffer with the payload. An empty
// payload sends the header alone.
bool FakeStreamPusher::pushPacket(std::uint16_t type, const std::string& payload) {
    if (mirror_ < 0) return false;
    mirror_packet_header header;
    header.payload_size = static_cast<std::uint32_t>(payload.size());
    header.type = type;
    std::uint8_t bytes[MIRROR_PACKET_HEADER_SIZE];
    mirror_packet_header_write(&header, bytes);
    return sendAll(mirror_,
                   std::string(reinterpret_cast<const char*>(bytes), sizeof bytes) + payload);
}

void FakeStreamPusher::closeMirror() {
    if (mirror_ >= 0) ::close(mirror_);
    mirror_ = -1;
}

// The sequence number wraps from 65535 to 0. Both counters advance even when the send fails, so a
// lost packet shows as a gap and later sound keeps its place in time.
bool FakeStreamPusher::sendAudio(std::uint16_t dataPort, const std::string& payload) {
    const bool sent =
        audio_.send(host_, dataPort, rtpPacket(sequence_++, timestamp_, 0x4b415641, payload));
    timestamp_ += kEldFrameSamples;
    return sent;
}

}  // namespace kavora::fake
