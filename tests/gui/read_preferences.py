#!/usr/bin/env python3
"""Prints one stored setting of a preferences file as JSON, read through dorvane-archive.

(Python's plistlib cannot read the stored "never fired" date, which lies in year 1.)"""
import json
import subprocess
import sys

archive_tool, path, key = sys.argv[1:4]
shown = subprocess.run([archive_tool, "show", path], check=True, capture_output=True, text=True).stdout
print(json.dumps(json.loads(shown).get(key)))
