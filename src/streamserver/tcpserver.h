#pragma once
// The mirror-stream server: one thread accepts IPv4 TCP connections on its port (up to
// TCPSERVER_MAX_CONNECTIONS at once; later peers wait in the backlog), cuts each connection's
// stream into packets (mirror_stream_buffer) and hands them to the callback record's
// video_process_data on that thread.
#include <cstdint>

#include "streamserver/mirror_stream_buffer.h"
#include "streamserver/raop_callbacks.h"

inline constexpr int TCPSERVER_MAX_CONNECTIONS = 8;

struct tag_tcpserver;

// Whether a peer (dotted-decimal IPv4) may stream to us; runs on the server's thread.
typedef int (*tcpserver_peer_filter_t)(void* context, const char* sender_ip);

// An idle server for port (0: an ephemeral port, chosen at start) with empty slots; none when
// memory runs out. The record must outlive the server.
tag_tcpserver* tcpserverCreate(uint16_t port, const raop_callbacks_t* callbacks);
// Frees an idle server (stopping it first when it runs). None does nothing.
void tcpserverDestroy(tag_tcpserver* server);
// Packets go to sink(opaque, ...) instead of the record's video_process_data. Set while idle.
void tcpserverSetPacketSink(tag_tcpserver* server, mirror_packet_sink_t sink, void* opaque);
// Only peers the filter admits are served; without one every peer is. Set while idle.
void tcpserverSetPeerFilter(tag_tcpserver* server, tcpserver_peer_filter_t filter, void* context);

// Listens and starts the thread: 0 when running, -1 when the socket could not be made or bound,
// -2 when listen failed, -3 when the thread could not start. Running already: 0.
int tcpserverStart(tag_tcpserver* server);
// Ends the thread and every connection and waits for the thread; an idle server returns at once.
void tcpserverStop(tag_tcpserver* server);
// The port listened on (the bound one after a start on port 0).
uint16_t tcpserverGetPort(const tag_tcpserver* server);
// Connections open right now.
int tcpserverOpenConnections(const tag_tcpserver* server);
