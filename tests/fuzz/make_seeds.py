#!/usr/bin/env python3
"""Writes the seed corpora of the decoder fuzz targets.

Each seed is one switch byte (bit 0: tracing on; bit 1, trigger target
only: a trigger data string rather than a message), the claimed length as a
little-endian 32-bit integer, then the message bytes.  Run from anywhere:
    python3 tests/fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def le32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def field(text, width):
    return text.encode().ljust(width, b" ")[:width]


def seed(switches, message, claimed=None):
    return bytes([switches]) + le32(len(message) if claimed is None else claimed) + message


def dead_letter(data=b""):
    return (b"DLH " + le32(1, 2053) + field("TARGET.Q", 48) + field("REMOTE.QM", 48)
            + le32(546, 1208) + field("KXSTR", 8) + le32(6) + field("putter", 28)
            + field("20260102", 8) + field("13450000", 8) + data)


def descriptor():
    return (b"MD  " + le32(1, 0, 8, -1, 0, 546, 1208) + field("KXSTR", 8) + le32(4, 1)
            + b"M" * 24 + b"\0" * 24 + le32(0) + field("REPLY.Q", 48) + field("REPLY.QM", 48)
            + field("user", 12) + b"\0" * 32 + field("", 32) + le32(6) + field("sender", 28)
            + field("20260102", 8) + field("13450000", 8) + field("", 4))


def transmission(data=b""):
    return b"XQH " + le32(1) + field("FINAL.Q", 48) + field("FINAL.QM", 48) + descriptor() + data


def event(command, reason, records, count=None):
    body = b"".join(records)
    return le32(7, 36, 1, command, 1, 1, 1, reason, len(records) if count is None else count) + body


def integer(ident, value):
    return le32(3, 16, ident, value)


def string(ident, text):
    raw = text.encode()
    pad = (-len(raw)) % 4
    return le32(4, 20 + len(raw) + pad, ident, 1208, len(raw)) + raw + b"\0" * pad


def integer_list(ident, values):
    return le32(5, 16 + 4 * len(values), ident, len(values)) + le32(*values)


def string_list(ident, width, items):
    raw = b"".join(field(i, width) for i in items)
    pad = (-len(raw)) % 4
    return le32(6, 24 + len(raw) + pad, ident, 1208, len(items), width) + raw + b"\0" * pad


def trigger_message():
    return (b"TM  " + le32(1) + field("APP.Q", 48) + field("APP.P", 48) + field("TDATA", 64)
            + le32(6) + field("/usr/bin/app", 256) + field("ENV", 128) + field("USER", 128))


def trigger_data():
    return (b"TMC    2" + field("APP.Q", 48) + field("APP.P", 48) + field("TDATA", 64) + b"   6"
            + field("/usr/bin/app", 256) + field("ENV", 128) + field("USER", 128)
            + field("TRIG.QM", 48))


def write(target, seeds):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


write("header_fuzz", {
    "dlh": seed(1, dead_letter(b"data")),
    "dlh_exact": seed(0, dead_letter()),
    "dlh_claims_more": seed(0, dead_letter(b"abc"), 5000),
    "dlh_short": seed(0, dead_letter()[:171]),
    "xqh": seed(1, transmission(b"payload")),
    "xqh_short": seed(0, transmission()[:300], 428),
    "unknown": seed(0, b"dlh " + b"x" * 20),
})

write("event_fuzz", {
    "queue_full": seed(1, event(45, 2053, [string(2015, "QM1"), string(2016, "FULL.Q"),
                                           integer(1, 0)])),
    "lists": seed(1, event(44, 2085, [integer_list(1001, [1, -1, 3]),
                                      string_list(3011, 6, ["A", "BB"]),
                                      integer_list(1013, [255]), integer_list(3, [])])),
    "skipped": seed(0, event(46, 2282, [le32(9, 20, 2016) + b"skip-me!", integer(1525, 16),
                                        string(9999, "")])),
    "count_beyond": seed(0, event(45, 2053, [integer(3, 5)], count=3)),
    "short_claim": seed(0, event(45, 2053, [integer(3, 5)]), 44),
    "empty_strings": seed(0, event(45, 2053, [le32(6, 24, 3011, 0, 5, 0)])),
})

write("trigger_fuzz", {
    "message": seed(1, trigger_message()),
    "message_short": seed(0, trigger_message()[:600], 684),
    "message_tmc": seed(0, trigger_data()),
    "data": seed(3, trigger_data()),
    "data_tm": seed(2, b"TM     2" + trigger_data()[8:]),
    "data_short": seed(2, trigger_data()[:731]),
})


# The live board fuzz target: a switch byte, the live board's bytes and the
# wake board's (each after a little-endian 16-bit length), then operations
# of three bytes (see live_board_fuzz.cpp).
def chunk(data):
    return struct.pack("<H", len(data)) + data


def live_header(slots_used, epoch=0x1234567):
    # magic, layout, boot id (stamped by the target), lock, slots in use,
    # epoch, removals: 112 bytes.
    return (struct.pack("<II", 0x4b584c42, 2) + b"\0" * 48 + b"\0" * 40
            + struct.pack("<iIQ", slots_used, epoch, 7))


def live_slot(connection, pid, queues=(), claims=()):
    work = b"".join(struct.pack("<qii", q, r, u) for q, r, u in queues)
    work = work.ljust(8 * 16, b"\0")
    taken = b"".join(struct.pack("<q", c) for c in claims).ljust(32 * 8, b"\0")
    return (struct.pack("<qqq", connection, pid, 99) + b"boot".ljust(40, b"\0")
            + b"host".ljust(72, b"\0") + work + struct.pack("<ii", len(claims), 0) + taken)


def ops(*triples):
    return b"".join(bytes(t) for t in triples)


CONNECTION_OPS = ops((0, 1, 5), (4, 0, 3), (6, 0, 9), (2, 0, 3), (3, 1, 3), (8, 0, 9), (10, 0, 9),
                     (5, 0, 3), (12, 0, 5), (13, 1, 0), (7, 0, 9), (14, 0, 0), (16, 0, 3),
                     (1, 0, 0))
write("live_board_fuzz", {
    "fresh": bytes([0]) + chunk(b"") + chunk(b"") + CONNECTION_OPS,
    "valid_two_slots": bytes([1]) + chunk(live_header(2) + live_slot(11, 1, [(3, 2, 1)], [1009])
                                          + live_slot(12, 2, [(4, 1, 0)], [1001, 1002]))
    + chunk(b"\0" * 2048) + CONNECTION_OPS,
    "slots_used_huge": bytes([1]) + chunk(live_header(100000) + live_slot(11, 1))
    + chunk(b"") + CONNECTION_OPS,
    "claims_beyond": bytes([1]) + chunk(live_header(1) + live_slot(11, 1, [(3, 0x7fffffff, -1)],
                                                                   list(range(1, 33)))[:-8]
                                        + struct.pack("<i", 1 << 20))
    + chunk(b"") + CONNECTION_OPS,
    "written_under": bytes([1]) + chunk(live_header(1) + live_slot(11, 1)) + chunk(b"")
    + ops((0, 1, 5), (15, 0, 96), (2, 0, 3), (15, 0, 0x78), (13, 0, 0), (6, 0, 1)),
    "cut_under": bytes([1]) + chunk(live_header(1) + live_slot(11, 1)) + chunk(b"\1" * 64)
    + ops((0, 1, 5), (17, 0, 0), (6, 0, 1), (2, 0, 3), (17, 1, 1), (16, 0, 3), (18, 0, 0),
          (0, 2, 6), (6, 0, 2)),
})
