#!/usr/bin/env python3
"""Counts the X requests and round trips of the clients that connect through
it, for the window search benchmarks.

    count_requests.py LISTEN_NUMBER SERVER_NUMBER OUT_FILE

Listens on the socket file of display :LISTEN_NUMBER and hands every
connection on to display :SERVER_NUMBER, byte for byte. When a client goes,
appends "requests=N rounds=R" to OUT_FILE: N requests after the set-up, R the
times the client sent after the server had answered (its first request
included), that is the round trips it waited for. Prints "ready" once it
listens."""
import os
import select
import socket
import struct
import sys


class Counter:
    """Follows one client's side of the stream: the set-up, then requests."""

    def __init__(self):
        self.buffer = b""
        self.setup_done = False
        self.requests = 0
        self.rounds = 0
        self.answered = True  # the server spoke last (or nobody yet)
        self.order = "<"

    def client_sent(self, data):
        if self.answered and self.setup_done:
            self.rounds += 1
        self.answered = False
        self.buffer += data
        while True:
            if not self.setup_done:
                if len(self.buffer) < 12:
                    return
                self.order = "<" if self.buffer[0:1] == b"l" else ">"
                name, data_length = struct.unpack(self.order + "HH", self.buffer[6:10])
                size = 12 + (name + 3) // 4 * 4 + (data_length + 3) // 4 * 4
                if len(self.buffer) < size:
                    return
                self.buffer = self.buffer[size:]
                self.setup_done = True
                continue
            if len(self.buffer) < 4:
                return
            (length,) = struct.unpack(self.order + "H", self.buffer[2:4])
            size = length * 4
            if length == 0:  # BIG-REQUESTS: the length follows
                if len(self.buffer) < 8:
                    return
                (size,) = struct.unpack(self.order + "I", self.buffer[4:8])
                size *= 4
            if len(self.buffer) < size:
                return
            self.buffer = self.buffer[size:]
            self.requests += 1

    def server_sent(self):
        self.answered = True


def main():
    listen_number, server_number, out_file = sys.argv[1], sys.argv[2], sys.argv[3]
    path = "/tmp/.X11-unix/X" + listen_number
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    print("ready", flush=True)
    peers = {}  # socket -> (other socket, counter, is_client)
    try:
        while True:
            readable, _, _ = select.select([listener] + list(peers), [], [])
            for s in readable:
                if s is listener:
                    client, _ = listener.accept()
                    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    server.connect("/tmp/.X11-unix/X" + server_number)
                    counter = Counter()
                    peers[client] = (server, counter, True)
                    peers[server] = (client, counter, False)
                    continue
                if s not in peers:
                    continue
                other, counter, is_client = peers[s]
                data = s.recv(1 << 16)
                if not data:
                    for end in (s, other):
                        peers.pop(end, None)
                        end.close()
                    with open(out_file, "a", encoding="utf-8") as out:
                        out.write("requests=%d rounds=%d\n" % (counter.requests, counter.rounds))
                    continue
                if is_client:
                    counter.client_sent(data)
                else:
                    counter.server_sent()
                other.sendall(data)
    finally:
        os.unlink(path)


if __name__ == "__main__":
    main()
