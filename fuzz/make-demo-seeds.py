#!/usr/bin/env python3
"""Writes the DemoReader target's seeds into fuzz/corpus/DemoReader/: match
recordings made by the real Server (--record) from a scripted match on
loopback, and a cut and a damaged copy of one.

    python3 fuzz/make-demo-seeds.py build/asan/server/Server

Run it again after changing the recording format; the files are checked in.
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "DemoReader")
HELLO, DISCONNECT, POSITION = 1, 3, 5


def fnv1a(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def packet(client, kind, text, number, entity=0, uuid=0, x=0.0, y=0.0, record=b""):
    message = (text.encode() + b"\0" + record).ljust(1000, b"\0")
    body = struct.pack("<ff", x, y) + message + struct.pack("<QI", uuid, entity) + b"\0" * 4
    head = bytes([1]) + b"\0" * 7
    header = struct.pack("<QQB3xI", 0, client, kind, number)
    data = bytearray(head + header + body)
    data[8:16] = struct.pack("<Q", fnv1a(bytes(data)))
    return bytes(data)


def motion_record(send_time, vx, vy):
    # The extension record's frame with one Motion section (docs/PROTOCOL.md).
    section = bytes([1]) + struct.pack("<H", 12) + struct.pack("<Iff", send_time, vx, vy)
    return b"ZEXT" + bytes([1]) + struct.pack("<H", len(section)) + section


def play(server, port, folder, seconds, leave_at):
    """One match: two players greet, report three times a second, one leaves."""
    process = subprocess.Popen([server, "--port", str(port), "--quiet", "--record", folder],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, XDG_DATA_HOME=folder + "-logs"))
    time.sleep(1.0)
    address = ("127.0.0.1", port)
    players = []
    for client, name in ((0x1111, "Ada"), (0x2222, "hello")):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.settimeout(2.0)
        sock.sendto(packet(client, HELLO, name, 1), address)
        entity = 0
        while entity == 0:
            data = sock.recv(2048)
            if data[24] == 2:
                entity = struct.unpack("<I", data[1048:1052])[0]
        players.append([client, sock, entity, 1])
    start = time.time()
    left = False
    while time.time() - start < seconds:
        elapsed = time.time() - start
        for player in players:
            client, sock, entity, number = player
            if left and client == 0x2222:
                continue
            player[3] = number + 1
            x = float(number * 3)
            sock.sendto(packet(client, POSITION, "Player position update", number + 1, entity,
                               client, x, -x, motion_record(number * 100, 200.0, 0.0)), address)
        if not left and elapsed >= leave_at:
            client, sock, entity, number = players[1]
            sock.sendto(packet(client, DISCONNECT, "disconnect", number + 1, entity), address)
            left = True
        time.sleep(0.3)
    time.sleep(1.5)
    process.terminate()
    process.wait(timeout=10)
    for player in players:
        player[1].close()
    names = sorted(os.listdir(folder))
    with open(os.path.join(folder, names[-1]), "rb") as f:
        return f.read()


def main():
    server = sys.argv[1]
    os.makedirs(OUT, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        empty = play(server, 15391, os.path.join(work, "a"), 0, 99)
        match = play(server, 15392, os.path.join(work, "b"), 6.5, 5.5)
    finally:
        shutil.rmtree(work)
    seeds = {
        "no_players": empty,
        "two_players_one_leaves": match,
        # Cut in the middle of its last chunk, as by a kill.
        "cut": match[: len(match) - 40],
        # A byte of the second chunk's entries changed.
        "damaged": match[:200] + bytes([match[200] ^ 0x55]) + match[201:],
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print(name, len(data))


if __name__ == "__main__":
    main()
