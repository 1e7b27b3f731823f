#!/usr/bin/env python3
"""Talks to the stream server's RTSP port as a receiver would and checks every answer.

Usage: rtsp_requests.py PORT MIRROR_PORT CHALLENGE EXPECTED_RESPONSE
Prints one line per check ("ok ..." or "FAIL ..."); exits 1 when a check failed. It leaves an
audio stream set up and sends one RTP packet (payload b"python-pcm") to its data port, then
ends the connection with a TEARDOWN of stream type 119.
"""
import plistlib
import socket
import time
import sys

port, mirror_port, challenge, expected_response = (
    int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4])
failures = 0


def check(name, condition, detail=""):
    global failures
    print(("ok " if condition else "FAIL ") + name + ("" if condition else ": " + str(detail)))
    if not condition:
        failures += 1


class Rtsp:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buffer = b""
        self.cseq = 0

    def send(self, method, url="rtsp://127.0.0.1/stream", headers=None, body=b"", cseq=True):
        self.cseq += 1
        lines = [f"{method} {url} RTSP/1.0"]
        if cseq:
            lines.append(f"CSeq: {self.cseq}")
        for name, value in (headers or {}).items():
            lines.append(f"{name}: {value}")
        if body:
            lines.append(f"Content-Length: {len(body)}")
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)

    def answer(self, timeout=5):
        self.sock.settimeout(timeout)
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        lines = head.decode().split("\r\n")
        status = lines[0]
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0"))
        while len(self.buffer) < length:
            chunk = self.sock.recv(65536)
            if not chunk:
                break
            self.buffer += chunk
        body, self.buffer = self.buffer[:length], self.buffer[length:]
        return status, headers, body

    def request(self, *args, **kwargs):
        self.send(*args, **kwargs)
        return self.answer()

    def closed(self):
        self.sock.settimeout(5)
        try:
            return self.sock.recv(1) == b""
        except (ConnectionResetError, socket.timeout):
            return False


def stream_body(entry):
    return plistlib.dumps({"streams": [entry]}, fmt=plistlib.FMT_BINARY)


rtsp = Rtsp()
public = ("ANNOUNCE, SETUP, RECORD, PAUSE, FLUSH, TEARDOWN, OPTIONS, GET_PARAMETER, "
          "SET_PARAMETER")

status, headers, body = rtsp.request("OPTIONS", "*")
check("OPTIONS answers 200 OK", status == "RTSP/1.0 200 OK", status)
check("OPTIONS echoes CSeq", headers.get("cseq") == str(rtsp.cseq), headers)
check("OPTIONS carries Apple-Jack-Status",
      headers.get("apple-jack-status") == "connected; type=analog", headers)
check("OPTIONS lists the nine methods", headers.get("public") == public, headers)
check("OPTIONS has no body", body == b"", body)

status, headers, body = rtsp.request("OPTIONS", "*", {"Apple-Challenge": challenge})
check("a challenge is answered", headers.get("apple-response") == expected_response, headers)
check("a challenge's answer lists no methods", "public" not in headers, headers)

rtsp.send("OPTIONS", "*", cseq=False)
rtsp.sock.settimeout(0.3)
try:
    silent = rtsp.sock.recv(1) == b""
    check("a request without CSeq gets no answer", False, "answered or closed")
except socket.timeout:
    check("a request without CSeq gets no answer", True)

status, headers, body = rtsp.request("SETUP", body=stream_body({
    "type": 110, "windowStream": 1, "machine_name": "receiver", "machine_ip": "127.0.0.1"}))
check("SETUP 110 answers 200 OK", status == "RTSP/1.0 200 OK", status)
check("SETUP 110 opens a session", headers.get("session") == "DEADBEEF", headers)
answer = plistlib.loads(body)
check("SETUP 110 announces the mirror port",
      answer == {"streams": [{"type": 110, "dataPort": mirror_port}]}, answer)

status, headers, body = rtsp.request("SETUP", body=b"not a property list")
check("SETUP with another body opens a session only",
      headers.get("session") == "DEADBEEF" and body == b"", (headers, body))
status, headers, body = rtsp.request("SETUP", body=stream_body({"type": "96"}))
check("SETUP whose type is no number sets nothing up",
      headers.get("session") == "DEADBEEF" and body == b"", (headers, body))
status, headers, body = rtsp.request("SETUP")
check("SETUP without a body answers no session", "session" not in headers and body == b"",
      (headers, body))

status, headers, body = rtsp.request("SETUP", body=stream_body({"type": 96, "audioFormat": 0x1000}))
check("SETUP 96 opens a session", headers.get("session") == "DEADBEEF", headers)
answer = plistlib.loads(body)["streams"][0]
check("SETUP 96 answers its type", answer.get("type") == 96, answer)
data_port, control_port = answer.get("dataPort", 0), answer.get("controlPort", 0)
check("SETUP 96 answers two ports", 0 < data_port < 65536 and 0 < control_port < 65536
      and data_port != control_port, answer)
for name, number in (("data", data_port), ("control", control_port)):
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind(("127.0.0.1", number))
        check(f"the {name} port is bound", False, "we could bind it ourselves")
    except OSError:
        check(f"the {name} port is bound", True)
    probe.close()

status, headers, body = rtsp.request("GET_PARAMETER", headers={"Content-Type": "text/parameters"},
                                     body=b"volume\r\n")
check("GET_PARAMETER answers the volume",
      body == b"Volume 1.000000" and headers.get("content-length") == "15"
      and headers.get("content-type") == "text/parameters", (headers, body))

status, headers, body = rtsp.request("SET_PARAMETER", headers={"Content-Type": "text/parameters"},
                                     body=b"volume: -20.500000\r\n")
check("SET_PARAMETER volume answers 200 OK", status == "RTSP/1.0 200 OK" and body == b"",
      (status, body))
status, headers, body = rtsp.request("SET_PARAMETER", headers={"Content-Type": "text/parameters"},
                                     body=b"volume: nan\r\n")
check("SET_PARAMETER of a volume that is no number answers 200 OK", status == "RTSP/1.0 200 OK")

status, headers, body = rtsp.request("FLUSH", headers={"RTP-Info": "seq=1234;rtptime=0"})
check("FLUSH answers 200 OK", status == "RTSP/1.0 200 OK", status)
time.sleep(0.5)  # the audio stream takes its events every 5 ms; a TEARDOWN would end it first
status, headers, body = rtsp.request("RECORD")
check("RECORD answers its latency", headers.get("audio-latency") == "3750", headers)
status, headers, body = rtsp.request("POST", "/auth-setup", body=b"\x01\x02abc")
check("POST /auth-setup echoes its body", body == b"\x01\x02abc", body)
status, headers, body = rtsp.request("POST", "/fp-setup", body=b"\x01\x02abc")
check("POST /fp-setup answers no body", body == b"" and status == "RTSP/1.0 200 OK", body)
status, headers, body = rtsp.request("PAUSE")
check("another method answers 200 OK without a body", status == "RTSP/1.0 200 OK" and body == b"")

udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 0))
packet = bytes([0x80, 0x60, 0x04, 0xd2, 0, 0, 0, 0, 0, 0, 0, 1]) + b"python-pcm"
udp.sendto(packet, ("127.0.0.1", data_port))
udp.close()

status, headers, body = rtsp.request("TEARDOWN", body=stream_body({"type": 119}))
check("TEARDOWN answers close", headers.get("connection") == "close", headers)
check("TEARDOWN ends the connection", rtsp.closed())

second = Rtsp()
status, headers, body = second.request("TEARDOWN", body=stream_body({"type": 110}))
check("TEARDOWN 110 answers close", headers.get("connection") == "close", headers)
check("TEARDOWN 110 ends the connection", second.closed())

sys.exit(1 if failures else 0)
