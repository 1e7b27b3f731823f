#pragma once
// How fake pieces cut the byte stream of a connection into messages. A framer looks at what a
// connection has sent and not yet been cut, and returns the length of the first complete
// message at its start, or 0 while more bytes are needed.
#include <QByteArray>
#include <QHash>
#include <functional>

namespace kavora::fake {

using Framer = std::function<qsizetype(const QByteArray& pending)>;

// A message ends with the terminator (which belongs to it).
Framer terminatorFramer(const QByteArray& terminator);
// One line, ended by a line feed.
Framer lineFramer();
// An RTSP-style request or answer: header lines up to the empty line, then as many bytes of
// body as "Content-Length" says.
Framer rtspFramer();

// Text commands: a command word and its fields, each ended by CR LF. A command listed in
// fieldCounts has that many fields; unless it is marked as ending after its last field, an empty
// line follows them. Any other command ends at its first empty line.
struct TextCommandShape {
    int fields = 1;
    bool endsAfterLastField = false;
};
Framer textCommandFramer(const QHash<QByteArray, TextCommandShape>& shapes);

}  // namespace kavora::fake
