#!/usr/bin/env python3
"""CPython's own plistlib tests as a second judge of `dorvane-archive show`.

The cases are read at test time from the Debian package libpython3.11-testsuite: its tests for
malformed binary property lists run as written, with plistlib's readers replaced by one that asks
`dorvane-archive show`. A refusal must be exit status 1 with one message, within 4 x the file's size
+ 64 MB of memory. Its valid test data must show as plistlib reads it.

usage: peer_plistlib_suite.py DORVANE-ARCHIVE
"""
import base64
import datetime
import json
import os
import subprocess
import sys
import tempfile
import unittest

SUITE = "/usr/lib/python3.11/test/test_plistlib.py"
SKIP = 77

# Cases the peer refuses and we read on purpose (the reasons are in the binary reader too):
# - an unpaired surrogate in a UTF-16 string reads as U+FFFD: Apple's reader takes such strings;
# - the set token reads as an array of its members: Apple's reader takes it and its writer may emit
#   it. The suite's empty set is read; its sets of 1 to 15 members contain themselves and are refused.
ACCEPTED = {"invalid UTF-16", "token c0"}


class Refusal(Exception):
    pass


class Archive:
    def __init__(self, tool):
        self.tool = tool
        self.folder = tempfile.TemporaryDirectory()
        self.runs = {}
        self.accepted = set()

    def run(self, data):
        if data in self.runs:
            return self.runs[data]
        path = os.path.join(self.folder.name, "case.plist")
        with open(path, "wb") as f:
            f.write(data)
        child = subprocess.Popen([self.tool, "show", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = child.stdout.read()
        err = child.stderr.read()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        result = (child.returncode, out, err.decode("utf-8", "replace"), usage.ru_maxrss * 1024)
        self.runs[data] = result
        return result

    def show(self, data):
        """The JSON shown for the data, or Refusal when it is refused as it must be."""
        code, out, err, peak = self.run(data)
        if code == 0:
            return json.loads(out)
        lines = err.splitlines()
        if code != 1 or len(lines) != 1 or not lines[0].startswith("dorvane-archive: "):
            raise AssertionError(f"not a clean refusal: exit {code}, stderr {err!r}")
        bound = 4 * len(data) + (64 << 20)
        if peak > bound:
            raise AssertionError(f"refusal took {peak >> 20} MB, more than {bound >> 20} MB")
        raise Refusal(lines[0])


def peer_module(plistlib, archive):
    """plistlib as the suite sees it, with its readers replaced by ours."""

    class Peer:
        pass

    peer = Peer()
    for name in dir(plistlib):
        if not name.startswith("__"):
            setattr(peer, name, getattr(plistlib, name))

    def loads(data, *, fmt=None, **_):
        try:
            return archive.show(bytes(data))
        except Refusal as refusal:
            raise plistlib.InvalidFileException(str(refusal))

    peer.loads = loads
    peer.load = lambda fp, *, fmt=None, **kw: loads(fp.read(), fmt=fmt, **kw)
    return peer


def as_shown(value):
    """A value read by plistlib, in the form `dorvane-archive show` writes it."""
    if isinstance(value, dict):
        return {key: as_shown(v) for key, v in value.items()}
    if isinstance(value, list):
        return [as_shown(v) for v in value]
    if isinstance(value, bytes):
        return {"$data": base64.b64encode(value).decode()}
    if isinstance(value, datetime.datetime):
        return {"$date": (value - datetime.datetime(2001, 1, 1)).total_seconds()}
    if type(value).__name__ == "UID":
        return {"$uid": value.data}
    return value


def unarchived(archive):
    """A keyed archive read by plistlib, decoded as `show` decodes it: a string of a class that
    descends from NSString as its text (as Apple's unarchiver falls back along $classes), an object of
    any other class as its fields."""
    objects = archive["$objects"]

    def decode(value):
        if type(value).__name__ != "UID":
            return as_shown(value)
        if value.data == 0:
            return None
        target = objects[value.data]
        if not isinstance(target, dict):
            return as_shown(target)
        descriptor = objects[target["$class"].data]
        if "NSString" in descriptor.get("$classes", []) and "NS.string" in target:
            return decode(target["NS.string"])
        shown = {"$class": descriptor["$classname"]}
        shown.update({k: decode(v) for k, v in target.items() if k != "$class"})
        return shown

    return decode(archive["$top"]["root"])


def same(a, b):
    """Equal, with booleans and numbers kept apart."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    if not os.path.exists(SUITE):
        print(f"skipped: {SUITE} is not installed (Debian package libpython3.11-testsuite)")
        return SKIP
    sys.path.insert(0, os.path.dirname(os.path.dirname(SUITE)))
    import plistlib

    import test.test_plistlib as suite

    archive = Archive(sys.argv[1])
    suite.plistlib = peer_module(plistlib, archive)
    problems = []

    # Malformed files: the suite's own tests, every subtest a case.
    loader = unittest.TestLoader()
    tests = unittest.TestSuite(
        loader.loadTestsFromName(f"TestBinaryPlistlib.{name}", suite)
        for name in ("test_invalid_binary", "test_unsupported", "test_truncated_large_data")
    )
    result = unittest.TestResult()
    tests.run(result)
    accepted = set()
    for test, trace in result.failures + result.errors:
        name = getattr(test, "_message", None)
        if name in ACCEPTED and "InvalidFileException not raised" in trace:
            accepted.add(name)
        else:
            problems.append(f"{test}: {trace.strip().splitlines()[-1]}")
    for name in sorted(ACCEPTED - accepted):
        problems.append(f"{name}: expected to be read on purpose, but was refused")
    refused = sum(1 for code, *_ in archive.runs.values() if code == 1)
    peak = max(run[3] for run in archive.runs.values())

    # Valid files: shown as plistlib reads them.
    for name, data in suite.TESTDATA.items():
        expected = plistlib.loads(data)
        expected = unarchived(expected) if name == "KEYED_ARCHIVE" else as_shown(expected)
        try:
            shown = archive.show(data)
        except (Refusal, AssertionError) as failure:
            problems.append(f"valid data {name}: refused: {failure}")
            continue
        if not same(shown, expected):
            problems.append(f"valid data {name}: shown as {shown!r}, plistlib reads {expected!r}")

    print(
        f"{len(archive.runs)} files, {refused} refused (peak {peak >> 20} MB), "
        f"{len(accepted)} read on purpose, {len(suite.TESTDATA)} valid"
    )
    for problem in problems:
        print("FAIL", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
