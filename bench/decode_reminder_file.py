#!/usr/bin/env python3
"""Decodes a reminder file the way a Python user would, with nothing beyond the standard library:
plistlib reads the binary property list, and the keyed archiver's object graph is resolved into plain
values (lists, dicts, str, bytes, numbers, datetimes). Then it checks what `dorvane-archive check`
checks: the sixteen arrays, their lengths against the due dates, and every element against the type its
array holds. Prints "N reminders" like the tool, or the first problem on stderr (exit status 1).

    decode_reminder_file.py PATH"""
import datetime
import plistlib
import sys

EPOCH_2001 = datetime.datetime(2001, 1, 1)

ELEMENT_TYPES = {
    "importedUIDs": str, "reminderDateTimeCreated": datetime.datetime,
    "reminderDateTimeFired": datetime.datetime, "reminderDateTimeModified": datetime.datetime,
    "reminderRecent": (int, float), "reminderUUID": str, "reminderQueue": datetime.datetime,
    "reminderTypes": str, "reminderIntervals": list, "reminderDescriptions": str, "reminderRTFs": bytes,
    "reminderSendEmail": (int, float), "reminderSendSMS": (int, float), "reminderTasks": dict,
    "reminderExtras": dict, "reminderOffsets": list,
}


def date(seconds):
    try:
        return EPOCH_2001 + datetime.timedelta(seconds=seconds)
    except OverflowError:  # the platform's "distant past" lies before year 1
        return datetime.datetime.min


def unarchive(archive):
    if archive.get("$archiver") != "NSKeyedArchiver":
        raise ValueError("not a keyed archive")
    objects = archive["$objects"]

    def resolve(uid, active):
        if uid.data == 0:
            return None
        obj = objects[uid.data]
        if not isinstance(obj, dict):
            return obj
        if uid.data in active:
            raise ValueError(f"object {uid.data} contains itself")
        active.add(uid.data)
        try:
            classes = objects[obj["$class"].data]["$classes"]
            if "NSArray" in classes:
                return [resolve(ref, active) for ref in obj["NS.objects"]]
            if "NSDictionary" in classes:
                return {resolve(k, active): resolve(v, active) for k, v in zip(obj["NS.keys"], obj["NS.objects"])}
            if "NSString" in classes:
                return obj["NS.string"]
            if "NSData" in classes:
                return obj["NS.data"]
            if "NSDate" in classes:
                return date(obj["NS.time"])
            raise ValueError(f"unexpected class {classes[0]}")
        finally:
            active.discard(uid.data)

    return resolve(archive["$top"]["root"], set())


def problem(root):
    if not isinstance(root, dict):
        return "the root object is not a dictionary"
    for key in ELEMENT_TYPES:
        if not isinstance(root.get(key), list):
            return f'"{key}" is missing or not an array'
    count = len(root["reminderQueue"])
    for key, kind in ELEMENT_TYPES.items():
        values = root[key]
        if len(values) < count:
            return f'"{key}" has {len(values)} elements, fewer than the {count} due dates'
        for i in range(count):
            if not isinstance(values[i], kind):
                return f'element {i} of "{key}" is a {type(values[i]).__name__}'
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        root = unarchive(plistlib.load(f))
    fault = problem(root)
    if fault:
        sys.exit(f"not a reminder file: {fault}")
    count = len(root["reminderQueue"])
    print(f"{count} reminder{'' if count == 1 else 's'}")


if __name__ == "__main__":
    main()
