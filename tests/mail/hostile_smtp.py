#!/usr/bin/python3
"""A scripted SMTP server on 127.0.0.1 that misbehaves on purpose, one way per --mode.

Writes its port to --port-file once it listens, and each command it read, one a line, to --log. Ends by
itself after --lifetime seconds.

Modes:
  stall-after-data   takes the message, then never answers its end
  stall-quit         accepts the message, then never answers QUIT
  endless-ehlo       answers EHLO with continuation lines that never end
  giant-refusal      refuses RCPT TO with a reply of some 150 kB
  starttls-refused   offers STARTTLS and refuses it (454)
"""
import argparse
import asyncio
import os
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--port-file", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--mode", required=True)
parser.add_argument("--lifetime", type=float, default=60)
args = parser.parse_args()


def note(line):
    with open(args.log, "a", encoding="utf-8", errors="replace") as f:
        f.write(line + "\n")


async def session(reader, writer):
    async def say(text):
        writer.write(text.encode())
        await writer.drain()

    try:
        await say("220 hostile.test ESMTP\r\n")
        in_data = False
        while True:
            raw = await reader.readline()
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            if in_data:
                if line == ".":
                    in_data = False
                    note("END-OF-DATA")
                    if args.mode == "stall-after-data":
                        await asyncio.sleep(args.lifetime)
                        return
                    await say("250 2.0.0 accepted\r\n")
                continue
            note(line)
            verb = line.split(" ")[0].upper()
            if verb in ("EHLO", "HELO"):
                if args.mode == "endless-ehlo":
                    chunk = "".join("250-%s\r\n" % ("x" * 70) for _ in range(100))
                    while True:
                        await say(chunk)
                        await asyncio.sleep(0.001)
                extra = "250-STARTTLS\r\n" if args.mode == "starttls-refused" else ""
                await say("250-hostile.test\r\n" + extra + "250 8BITMIME\r\n")
            elif verb == "STARTTLS":
                await say("454 4.7.0 TLS not available due to local problem\r\n")
            elif verb == "MAIL":
                await say("250 2.1.0 ok\r\n")
            elif verb == "RCPT":
                if args.mode == "giant-refusal":
                    body = "".join("550-5.1.1 %s\r\n" % ("y" * 70) for _ in range(2000))
                    await say(body + "550 5.1.1 no such user\r\n")
                else:
                    await say("250 2.1.5 ok\r\n")
            elif verb == "DATA":
                in_data = True
                await say("354 go ahead\r\n")
            elif verb == "QUIT":
                if args.mode == "stall-quit":
                    await asyncio.sleep(args.lifetime)
                    return
                await say("221 bye\r\n")
                return
            else:
                await say("502 5.5.2 not here\r\n")
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(session, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    await asyncio.sleep(args.lifetime)


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
    sys.exit(0)
