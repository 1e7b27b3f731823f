#pragma once
// The process's one file server and its document root: made on first use from the settings and
// the port table, started by each session and stopped when it ends, so that every session has a
// server. It serves the process-wide shared file to the connected receiver and is announced by
// DNS-SD while it runs. Main thread only.
#include "fileshare/FilrEdoreDocumentRoot.h"
#include "fileshare/FilrEdoreServer.h"

namespace kavora::SharedFileServer {

FilrEdoreDocumentRoot& documentRoot();
// Refreshes the document root and starts the server (nothing when it serves already).
bool start();
void stop();
FilrEdoreServer& server();

}  // namespace kavora::SharedFileServer
