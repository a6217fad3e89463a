#!/usr/bin/env python3
"""Writes a preferences file with one reminder due a few seconds after start, sent by email and SMS
through the test SMTP server on 127.0.0.1.
   seed_mail_preferences.py PATH PORT PASSWORD"""
import datetime
import plistlib
import sys

path, port, password = sys.argv[1], int(sys.argv[2]), sys.argv[3]
now = datetime.datetime.utcnow()  # plistlib writes naive datetimes as UTC
prefs = {
    "reminderQueue": [now + datetime.timedelta(seconds=4)],
    "reminderDescriptions": ["Tea with Ada in the garden"],
    "sortType": 1,
    "sendEmail": True,
    "sendSMS": True,
    "email": "ada@example.org",
    "sms": "5551234",
    "phoneBox": "@sms.example.test (Test carrier)",
    "emailAddressAD": "dorvane@example.org",
    "smtpServerNameAD": "127.0.0.1",
    "serverPortAD": port,
    "useSSL": False,
    "authenticationAD": 3,  # CRAM-MD5: no password on the wire, so no TLS is needed on the loopback
    "usernameAD": "ada",
    "passwordAD": password,  # an older version's place: moved to the credential store at start
    "useADPrefs": True,
    "rateIndex": 0,
}
with open(path, "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
