#!/usr/bin/env python3
"""Writes a reminder file (a keyed archive of the data dictionary, in binary property-list form) of
COUNT reminders that look like a real user's queue: a mix of one-off and repeating entries, some made
from calendar events, some restricted to weekdays or hours, some with a task, and rich text (a keyed
archive of an attributed string, nested as data) for one in five of them.

    make_reminder_file.py PATH [COUNT]      (COUNT defaults to 10000)

The output is the same for the same COUNT, so measurements can be repeated."""
import plistlib
import random
import sys

DISTANT_PAST = -63114076800.0  # the platform's distant past, as seconds since 2001
WORDS = ("call the dentist about Tuesday's appointment, renew the car insurance, water the plants, "
         "send the quarterly report to Anna, pick up the dry cleaning, book the train to Lyon, "
         "pay the electricity bill before the fifth, back up the photo library, buy milk and eggs, "
         "check the smoke alarm batteries, reply to the landlord about the heating").split()


class Archiver:
    """The object table as the platform's keyed archiver lays it out: "$null" first, equal strings and
    numbers stored once, every array, dictionary, date and class descriptor an object of its own."""

    def __init__(self):
        self.objects = ["$null"]
        self.shared = {}
        self.classes = {}

    def add(self, obj):
        self.objects.append(obj)
        return plistlib.UID(len(self.objects) - 1)

    def cls(self, *chain):
        if chain not in self.classes:
            self.classes[chain] = self.add({"$classes": list(chain) + ["NSObject"], "$classname": chain[0]})
        return self.classes[chain]

    def obj(self, fields, *chain):
        uid = self.add(None)
        fields["$class"] = self.cls(*chain)
        self.objects[uid.data] = fields
        return uid

    def encode(self, value):
        if isinstance(value, (str, bool, int, float)):
            key = (type(value), value)
            if key not in self.shared:
                self.shared[key] = self.add(value)
            return self.shared[key]
        if isinstance(value, bytes):
            return self.add(value)
        if isinstance(value, Date):
            return self.obj({"NS.time": value.seconds}, "NSDate")
        if isinstance(value, list):
            uid = self.add(None)
            refs = [self.encode(v) for v in value]
            self.objects[uid.data] = {"NS.objects": refs, "$class": self.cls("NSMutableArray", "NSArray")}
            return uid
        if isinstance(value, dict):
            uid = self.add(None)
            keys = [self.encode(k) for k in value]
            refs = [self.encode(v) for v in value.values()]
            self.objects[uid.data] = {"NS.keys": keys, "NS.objects": refs,
                                      "$class": self.cls("NSMutableDictionary", "NSDictionary")}
            return uid
        raise TypeError(type(value))

    def finish(self, root):
        return plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": root},
                               "$objects": self.objects}, fmt=plistlib.FMT_BINARY, sort_keys=False)


class Date:
    def __init__(self, seconds):
        self.seconds = seconds


def varint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | 0x80 if n else byte)
        if not n:
            return bytes(out)


def rich_text(rng, text):
    """An attributed string as the editor's text storage archives it: fonts and colours in runs."""
    a = Archiver()
    root = a.add(None)
    string = a.obj({"NS.string": text}, "NSMutableString", "NSString")

    def font(name, size):
        return a.obj({"NSName": a.encode(name), "NSSize": float(size), "NSfFlags": 16}, "NSFont")

    def colour(r, g, b):
        return a.obj({"NSColorSpace": 1, "NSRGB": f"{r} {g} {b}\0".encode()}, "NSColor")

    def attributes(pairs):
        keys = [a.encode(k) for k, _ in pairs]
        return a.obj({"NS.keys": keys, "NS.objects": [v for _, v in pairs]}, "NSDictionary")

    body = attributes([("NSFont", font("Helvetica", 13)), ("NSColor", colour(0, 0, 0))])
    styles = [body,
              attributes([("NSFont", font("Helvetica-Bold", 13)), ("NSColor", colour(0.8, 0.1, 0.1))]),
              attributes([("NSFont", font("Helvetica-Oblique", 13)), ("NSColor", colour(0.1, 0.3, 0.7))])]
    table = a.obj({"NS.objects": styles}, "NSMutableArray", "NSArray")
    info, at, length = bytearray(), 0, len(text.encode("utf-16-le")) // 2
    while at < length:
        run = min(length - at, rng.randint(5, 60))
        info += varint(run) + varint(rng.choice((0, 0, 1, 2)))
        at += run
    runs = a.obj({"NS.data": bytes(info)}, "NSMutableData", "NSData")
    a.objects[root.data] = {"NSString": string, "NSAttributes": table, "NSAttributeInfo": runs,
                            "$class": a.cls("NSTextStorage", "NSMutableAttributedString", "NSAttributedString")}
    return a.finish(root)


def uuid(rng):
    h = "%032X" % rng.getrandbits(128)
    return f"{h[:8]}-{h[8:12]}-4{h[13:16]}-A{h[17:20]}-{h[20:]}"


def data_dictionary(count):
    rng = random.Random(20240611)
    keys = ("importedUIDs reminderDateTimeCreated reminderDateTimeFired reminderDateTimeModified "
            "reminderRecent reminderUUID reminderQueue reminderTypes reminderIntervals reminderDescriptions "
            "reminderRTFs reminderSendEmail reminderSendSMS reminderTasks reminderExtras reminderOffsets").split()
    arrays = {k: [] for k in keys}
    now = 740000000.0  # mid-2024, seconds since 2001
    for i in range(count):
        created = now - rng.uniform(0, 3e7)
        calendar = rng.random() < 0.1
        words = rng.randint(3, 12)
        text = " ".join(rng.choice(WORDS) for _ in range(words)).capitalize()
        repeating = rng.random() < 0.3
        arrays["importedUIDs"].append(f"{uuid(rng)}:{int(created)}" if calendar else "")
        arrays["reminderDateTimeCreated"].append(Date(created))
        arrays["reminderDateTimeFired"].append(Date(created + rng.uniform(0, 1e6)) if repeating else
                                               Date(DISTANT_PAST))
        arrays["reminderDateTimeModified"].append(Date(created + rng.uniform(0, 1e5)))
        arrays["reminderRecent"].append(rng.choice((0, 0, 0, 1, 2, 5)))
        arrays["reminderUUID"].append(uuid(rng))
        arrays["reminderQueue"].append(Date(now + 3600 + 37 * 60 * i + rng.random()))
        arrays["reminderTypes"].append("regular")
        arrays["reminderIntervals"].append([0, rng.choice((0, 1, 7)), rng.choice((0, 1)), 0] if repeating else
                                           [0, 0, 0, 0])
        arrays["reminderDescriptions"].append(text)
        arrays["reminderRTFs"].append(rich_text(rng, text) if rng.random() < 0.2 else b"")
        arrays["reminderSendEmail"].append(rng.random() < 0.2)
        arrays["reminderSendSMS"].append(rng.random() < 0.05)
        arrays["reminderTasks"].append({"type": 0, "path": "https://example.org/item/%d" % i}
                                       if rng.random() < 0.1 else {"nil": "nil"})
        weekdays = rng.random() < 0.15
        arrays["reminderExtras"].append({"days": [not weekdays or 0 < d < 6 for d in range(7)],
                                         "times": [9, 0, 17, 30] if weekdays else [0, 0, 0, 0]})
        arrays["reminderOffsets"].append([0, rng.choice((0, 0, 1)), rng.choice((0, 0, 15))])
    return arrays


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 10000
    archiver = Archiver()
    root = archiver.encode(data_dictionary(count))
    with open(sys.argv[1], "wb") as f:
        f.write(archiver.finish(root))


if __name__ == "__main__":
    main()
