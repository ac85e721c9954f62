#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus into fuzz/corpus/<target>/.

Each seed is a short scenario in the targets' input encoding (see
DatagramDecoder.h and the targets): valid packets of every type, the worked
checksum example of the wire format, truncated, oversized and corrupted
datagrams, silences, a full table, and typing and clicking in the menu.
Run it again after changing the encoding; the files are checked in.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

HELLO, WELCOME, DISCONNECT, UNKNOWN, POSITION = 1, 2, 3, 4, 5
INFO_REQUEST, INFO_ANSWER = 6, 7


def u16(value):
    return struct.pack("<H", value)


def built(source, msg_type, sender, subject, entity=1, number=1, x=0, y=0,
          corrupt=False, length=None, token=None, long_lived=True):
    """token: 1 to 7 names the token the server drew in that order, 0 a wrong one."""
    form = (0x40 if corrupt else 0) | (0x20 if length is not None else 0) \
        | (0x10 if token is not None else 0)
    data = bytes([source, form, msg_type, sender, subject])
    data += bytes([entity]) if entity < 8 else bytes([8]) + struct.pack("<I", entity)
    data += u16(number) + struct.pack("<bb", x, y)
    if token is not None:
        data += bytes([token | (0x08 if long_lived else 0)])
    if length is not None:
        data += u16(length)
    return data


def raw(source, payload, fix_checksum=False):
    return bytes([source, 0x80 | (0x40 if fix_checksum else 0)]) + u16(len(payload)) + payload


def worked_example():
    """The wire format's worked example: hello from client 1, message 1."""
    packet = bytearray(1056)
    packet[0] = 1
    packet[16:24] = struct.pack("<Q", 1)
    packet[24] = HELLO
    packet[28:32] = struct.pack("<I", 1)
    packet[40:45] = b"hello"
    checksum = 0xcbf29ce484222325
    for byte in packet:
        checksum = ((checksum ^ byte) * 0x100000001b3) % (1 << 64)
    assert checksum == 0xe2025b8430b4fde9
    packet[8:16] = struct.pack("<Q", checksum)
    return bytes(packet)


def server_seeds():
    """Each input: a mode byte (bit 0: a quiet server; bit 1: relay by
    nearness in a 1000x800 arena, bits 2-3 picking the radius 100, 600 or
    100000), then wake-ups."""
    d = lambda datagram: b"\x00" + datagram  # a wake-up with one datagram
    batch = lambda *datagrams: bytes([(len(datagrams) - 1) << 5]) + b"".join(datagrams)
    quiet = lambda tens_of_ms: b"\x03" + u16(tens_of_ms)
    closed = lambda source: b"\x02" + bytes([source])
    two_players = d(built(0, HELLO, 0, 0)) + d(built(4, HELLO, 1, 1))
    seeds = {
        "hello": d(built(0, HELLO, 0, 0)),
        "every_type": b"".join(d(built(0, t, 0, 0, number=n + 1))
                               for n, t in enumerate([HELLO, WELCOME, DISCONNECT, UNKNOWN, POSITION])),
        "two_players_move_and_leave": d(built(0, HELLO, 0, 0)) + d(built(4, HELLO, 1, 1))
        + d(built(0, POSITION, 0, 0, entity=3, number=2, x=5, y=-5))
        + d(built(4, POSITION, 1, 1, entity=4, number=2, x=-3, y=7))
        + d(built(0, DISCONNECT, 0, 0, number=3)) + d(built(4, POSITION, 1, 1, number=3)),
        "forged_sender": d(built(0, HELLO, 0, 0)) + d(built(8, POSITION, 0, 0, number=2))
        + d(built(8, DISCONNECT, 0, 0, number=3)) + d(built(1, HELLO, 0, 0, number=4)),
        "worked_checksum_example": d(raw(0, worked_example())),
        "truncated": d(built(0, HELLO, 0, 0, length=500)) + d(raw(1, b"\x01" * 10)),
        "oversized": d(built(0, HELLO, 0, 0, length=1300)) + d(raw(1, bytes(1400))),
        "corrupted": d(built(0, HELLO, 0, 0, corrupt=True)) + d(raw(0, bytes(1056))),
        "short_fixed_checksum": d(built(0, HELLO, 0, 0)) + d(raw(0, bytes(100), fix_checksum=True)),
        "silence": d(built(0, HELLO, 0, 0)) + d(built(4, HELLO, 1, 1)) + quiet(300)
        + d(built(4, POSITION, 1, 1, number=2)) + quiet(1000) + quiet(1000),
        "full_table": b"".join(d(built(s, HELLO, i, i)) for i, s in enumerate([0, 3, 4, 7, 8]))
        + b"".join(d(built(0, HELLO, 2, 2, number=n)) for n in range(2, 6)),
        "batched_reports": two_players + batch(*[built(s, POSITION, i % 2, i % 2, number=n + 2, x=n)
                                                 for n, (i, s) in enumerate([(0, 0), (1, 4)] * 4)]),
        "closed_port": two_players + d(built(8, HELLO, 2, 2)) + closed(4)
        + d(built(0, POSITION, 0, 0, number=2)) + closed(0) + quiet(10),
        "refused_port": d(built(8, HELLO, 2, 2)) + two_players + d(built(8, POSITION, 2, 2, number=2))
        + d(built(0, POSITION, 0, 0, number=3)),
        # The first player returns its token (the first drawn), is forged
        # without it and with a wrong one, moves with it from a new port and
        # reports from a temporary socket.
        "token_forged_and_moved": two_players + d(built(0, POSITION, 0, 0, number=2, token=1))
        + d(built(1, POSITION, 0, 0, number=3)) + d(built(1, DISCONNECT, 0, 0, number=4, token=0))
        + d(built(2, POSITION, 0, 0, number=5, token=1))
        + d(built(1, POSITION, 0, 0, number=6, token=1, long_lived=False))
        + d(built(2, DISCONNECT, 0, 0, number=7, token=1)),
        # Who is there: asked by a stranger, past its burst, by a player, with
        # a wrong checksum, and an answer sent to the server.
        "who_is_there": two_players + d(built(8, INFO_REQUEST, 2, 2, entity=7))
        + b"".join(batch(*[built(8, INFO_REQUEST, 2, 2, entity=9, number=n + 8 * k) for n in range(8)])
                   for k in range(3))
        + d(built(0, INFO_REQUEST, 0, 0, entity=8, number=2))
        + d(built(1, INFO_REQUEST, 0, 0, entity=8, corrupt=True)) + d(built(4, INFO_ANSWER, 1, 1)),
    }
    # By nearness with a radius of 600: a third player stands far from the
    # first two, they all keep still through far turns (a wake-up every
    # 300 ms, so a turn that came too soon would show), then it walks
    # near, one of them reports from outside the arena and one leaves.
    three_players = two_players + d(built(8, HELLO, 2, 2))
    nearby = three_players + d(built(0, POSITION, 0, 0, number=2, x=10, y=10)) \
        + d(built(4, POSITION, 1, 1, number=2, x=20, y=15)) \
        + d(built(8, POSITION, 2, 2, number=2, x=90, y=70)) \
        + quiet(30) * 5 + quiet(100) + quiet(30) * 3 \
        + batch(*[built(8, POSITION, 2, 2, number=n + 3, x=90 - 10 * n, y=70 - 8 * n) for n in range(6)]) \
        + d(built(4, POSITION, 1, 1, number=3, x=-120, y=127)) + quiet(100) \
        + d(built(0, DISCONNECT, 0, 0, number=3)) + quiet(100)
    modes = {name: b"\x00" + data for name, data in seeds.items()}
    modes["nearby_walk"] = b"\x06" + nearby
    modes["quiet_nearby_walk"] = b"\x07" + nearby
    for name in ["batched_reports", "closed_port", "refused_port", "two_players_move_and_leave",
                 "token_forged_and_moved"]:
        modes["quiet_" + name] = b"\x01" + seeds[name]
    return modes


def client_seeds():
    d = lambda datagram: b"\x00" + datagram
    frame = b"\x07"
    regreet = b"\x06"
    # Ids: 0 this client, 1 and 2 other players, 3 the id 0.
    welcome = d(built(1, WELCOME, 3, 3, entity=5))
    return {
        "welcome": welcome,
        "every_type": welcome + b"".join(
            d(built(1, t, 1, 1, entity=6, number=n + 2))
            for n, t in enumerate([HELLO, WELCOME, DISCONNECT, UNKNOWN, POSITION])),
        "player_joins_moves_leaves": welcome + d(built(1, HELLO, 1, 1, entity=6, number=2))
        + frame + d(built(2, POSITION, 1, 1, entity=6, number=3, x=20, y=-20)) + frame
        + d(built(0, DISCONNECT, 3, 1, entity=6, number=4)) + frame,
        "new_entity_for_player": welcome + d(built(1, HELLO, 1, 1, entity=6, number=2))
        + d(built(1, POSITION, 1, 1, entity=7, number=3)) + d(built(1, HELLO, 2, 2, entity=6, number=4)),
        "own_relay_and_stranger": welcome + d(built(1, HELLO, 0, 0, entity=5, number=2))
        + d(built(3, HELLO, 1, 1, entity=6, number=3)),
        "regreet": welcome + d(built(1, HELLO, 1, 1, entity=6, number=9)) + regreet
        + d(built(1, WELCOME, 3, 3, entity=5, number=1)) + d(built(1, POSITION, 1, 1, entity=6, number=2)),
        "worked_checksum_example": d(raw(0, worked_example())),
        "truncated": welcome + d(built(1, HELLO, 1, 1, entity=6, length=700)) + d(raw(0, b"\x02" * 24)),
        "oversized": welcome + d(built(1, HELLO, 1, 1, entity=6, length=1400)),
        "corrupted": welcome + d(built(1, HELLO, 1, 1, entity=6, corrupt=True)),
    }


def menu_seeds():
    text = lambda s: b"".join(b"\x00" + bytes([ord(c)]) for c in s)
    click = lambda x, y: b"\x01\x00" + bytes([x - 150, 0]) + u16(y - 80)
    enter = b"\x02" + bytes([sf_enter() + 1])
    return {
        "type_address_and_enter": click(250, 210) + text("127.0.0.1") + enter,
        "every_box": click(210, 110) + text("Pseudo") + click(210, 310) + text("15000")
        + click(399, 229) + text("::1\b\b\b") + enter,
        "edges_and_outside": click(200, 100) + text("a") + click(400, 130) + text("b")
        + click(199, 99) + text("c"),
        "backspace_on_empty": click(250, 300) + text("\b\bx\b\b"),
        "non_ascii_and_close": click(250, 110) + b"\x00\xe9\x00\x80\x00\xf0\x00\x01\x00\x00" + b"\x03",
    }


def record_seeds():
    """Each input: the text's length, then the bytes after its NUL."""
    def record(*sections, version=1):
        body = b"".join(bytes([kind]) + u16(len(payload)) + payload for kind, payload in sections)
        return b"ZEXT" + bytes([version]) + u16(len(body)) + body
    token = lambda value, flags=1: (4, struct.pack("<QB", value, flags))
    motion = (1, struct.pack("<Iff", 1000, 1.5, -2.0))
    hits = (3, struct.pack("<IHHB", 2, 1, 0, 1) + struct.pack("<QI", 7, 3))
    return {
        "token": b"\x16" + record(token(0x1122334455667788)),
        "motion_and_token": b"\x16" + record(motion, token(5, 0)),
        "hits_unknown_and_token": b"\x03" + record(hits, (99, b"xyz"), token(9)),
        "two_tokens": b"\x00" + record(token(1), token(2)),
        "short_token": b"\x00" + record((4, b"\x01\x02")),
        "length_past_end": b"\x00" + b"ZEXT\x01" + u16(900) + bytes([4]) + u16(9),
        "other_version": b"\x05" + record(token(3), version=2),
        "arena_and_token": b"\x07" + record(token(4, 0), (5, struct.pack("<II", 2000, 1500))),
        "arena_out_of_bounds": b"\x07" + record((5, struct.pack("<II", 199, 1500)), token(6, 0)),
        "arena_short_and_twice": b"\x07" + record((5, b"\x01\x02"), (5, struct.pack("<II", 300, 300))),
    }


def sf_enter():
    return 58  # sf::Keyboard::Enter


def main():
    for target, seeds in [("ServerDatagrams", server_seeds()), ("ClientDatagrams", client_seeds()),
                          ("ConnectionMenu", menu_seeds()), ("ExtensionRecord", record_seeds())]:
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as seed:
                seed.write(data)


if __name__ == "__main__":
    main()
