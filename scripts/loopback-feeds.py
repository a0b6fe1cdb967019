#!/usr/bin/env python3
"""Serves a capture's packets on loopback as an APRS-IS server and a KISS TNC over TCP, for
trying rwatch's live feeds (and for scripts/desktop-screenshots.sh) without a network.

The capture's lines with a q construct go out on the APRS-IS port (after the server's banner
and login answer), the others as KISS frames on the TNC port, at --rate packets a second each,
round and round. Listens on 127.0.0.1 only; the ports are printed, one "NAME PORT" a line.
"""
import argparse
import re
import socket
import sys
import threading
import time

PREFIX = re.compile(rb"^(\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\dZ? )?(\[[^\]]*\] )?")


def packets(path):
    internet, radio = [], []
    with open(path, "rb") as capture:
        for line in capture:
            line = PREFIX.sub(b"", line.rstrip(b"\r\n"))
            if not line or line.startswith(b"#") or b">" not in line or b":" not in line:
                continue
            header = line.split(b":", 1)[0]
            (internet if b",qA" in header else radio).append(line)
    return internet, radio


def address(text, last):
    call, _, ssid = text.rstrip(b"*").partition(b"-")
    field = bytes(c << 1 for c in call.ljust(6, b" ")[:6])
    byte = 0x60 | ((int(ssid) if ssid else 0) & 0x0F) << 1
    if text.endswith(b"*"):
        byte |= 0x80
    return field + bytes([byte | (1 if last else 0)])


def kiss_frame(line):
    header, info = line.split(b":", 1)
    source, _, path = header.partition(b">")
    hops = path.split(b",")
    names = [hops[0], source] + hops[1:]
    frame = b"".join(address(n, i == len(names) - 1) for i, n in enumerate(names))
    frame += b"\x03\xf0" + info
    frame = frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc")
    return b"\xc0\x00" + frame + b"\xc0"


def serve(server, lines, rate, greet, encode):
    while True:
        client, _ = server.accept()
        try:
            if greet:
                client.sendall(b"# loopback-feeds 1.0\r\n")
                login = client.recv(512).split(b"\r\n")[0].split(b" ")
                call = login[1] if len(login) > 1 else b"N0CALL"
                client.sendall(b"# logresp " + call + b" unverified, server LOOPBACK\r\n")
            for n in range(10**9):
                client.sendall(encode(lines[n % len(lines)]))
                time.sleep(1 / rate)
        except OSError:
            client.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("capture")
    parser.add_argument("--rate", type=float, default=2)
    args = parser.parse_args()
    internet, radio = packets(args.capture)
    feeds = [("aprs-is", internet, True, lambda l: l + b"\r\n"), ("kiss", radio, False, kiss_frame)]
    for name, lines, greet, encode in feeds:
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen()
        print(name, server.getsockname()[1], flush=True)
        threading.Thread(target=serve, args=(server, lines, args.rate, greet, encode),
                         daemon=True).start()
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()
