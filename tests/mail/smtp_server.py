#!/usr/bin/python3
"""A test SMTP server on 127.0.0.1 for Dorvane's mail tests (aiosmtpd).

Writes its port to --port-file once it listens and every accepted message to --spool as JSON (envelope,
decoded headers, text parts, images, whether TLS was in use, the login mechanism). Ends by itself after
--lifetime seconds, so a test that dies never leaves it behind.
"""
import argparse
import asyncio
import hmac
import logging
import os
import secrets
import ssl
import sys
import time
import warnings
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--port-file", required=True)
parser.add_argument("--spool", required=True)
parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--auth", default="PLAIN,CRAM-MD5", help="mechanisms offered, comma separated; empty: none")
parser.add_argument("--user", default="ada")
parser.add_argument("--password", default="")
parser.add_argument("--refuse-rcpt", default="")
parser.add_argument("--refuse-data", action="store_true")
parser.add_argument("--stall-data", action="store_true")
parser.add_argument("--no-greeting", action="store_true")
parser.add_argument("--lifetime", type=float, default=90)
args = parser.parse_args()

warnings.filterwarnings("ignore", message="Session.login_data")
logging.getLogger("mail.log").setLevel(logging.ERROR)  # aiosmtpd's notes on every login
counter = 0


def flat(record, prefix=""):
    """Nested values as "a.b.0.c" keys, so a test reads them without a JSON library."""
    if isinstance(record, dict):
        for key, value in record.items():
            yield from flat(value, prefix + str(key) + ".")
    elif isinstance(record, list):
        yield prefix + "count", str(len(record))
        for i, value in enumerate(record):
            yield from flat(value, prefix + str(i) + ".")
    else:
        yield prefix[:-1], str(record).lower() if isinstance(record, bool) else str(record)


def write_spool(record):
    """One message: a line "key<TAB>value" per field, with backslash, CR and LF escaped."""
    global counter
    counter += 1
    path = os.path.join(args.spool, "%04d.msg" % counter)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        for key, value in flat(record):
            value = value.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
            f.write(key + "\t" + value + "\n")
    os.rename(path + ".tmp", path)


class Handler:
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        session.mail_started = time.time()
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse_rcpt and address.lower() == args.refuse_rcpt.lower():
            return "550 5.1.1 <%s>: Recipient address rejected: no such mailbox" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if args.stall_data:
            await asyncio.sleep(args.lifetime)
        if args.refuse_data:
            return "554 5.7.1 Message refused: it looks like spam"
        raw = envelope.original_content or envelope.content
        message = BytesParser(policy=policy.default).parsebytes(raw)
        texts, images = [], []
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_content_maintype() == "text":
                texts.append({"type": part.get_content_type(), "charset": part.get_content_charset(),
                              "encoding": part.get("Content-Transfer-Encoding", ""),
                              "text": part.get_content().replace("\r\n", "\n")})
            else:
                images.append({"type": part.get_content_type(), "cid": part.get("Content-ID", ""),
                               "size": len(part.get_content())})
        write_spool({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "headers": {k: str(v) for k, v in message.items()},
            "content_type": message.get_content_type(),
            "texts": texts,
            "images": images,
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "mechanism": getattr(session, "mechanism", "none"),
            "login": getattr(session, "login", ""),
            "mail_started": getattr(session, "mail_started", 0),
            "raw_has_crlf_only": b"\n" not in raw.replace(b"\r\n", b""),
        })
        return "250 2.0.0 Message accepted"

    async def auth_CRAM__MD5(self, server, auth_args):
        challenge = "<%s@dorvane.test>" % secrets.token_hex(8)
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.rsplit(b" ", 1)
        expected = hmac.new(args.password.encode(), challenge.encode(), "md5").hexdigest().encode()
        if user.decode() == args.user and hmac.compare_digest(digest, expected):
            server.session.mechanism = "CRAM-MD5"
            server.session.login = args.user
            return AuthResult(success=True, auth_data=LoginPassword(user, b""))
        return AuthResult(success=False, handled=False)  # answers 535


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
    if ok:
        session.mechanism = mechanism
        session.login = args.user
    return AuthResult(success=ok, handled=False)


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    return context


async def silent(reader, writer):
    await asyncio.sleep(args.lifetime)
    writer.close()


async def main():
    loop = asyncio.get_running_loop()
    offered = [m for m in args.auth.split(",") if m]
    exclude = [m for m in ("PLAIN", "LOGIN", "CRAM-MD5") if m not in offered]
    context = tls_context() if args.tls != "none" else None

    def factory():
        return SMTP(Handler(), hostname="dorvane.test", decode_data=False,
                    tls_context=context if args.tls == "starttls" else None,
                    require_starttls=args.tls == "starttls", auth_require_tls=False,
                    auth_exclude_mechanism=exclude, authenticator=authenticator, loop=loop)

    if args.no_greeting:
        server = await asyncio.start_server(silent, "127.0.0.1", 0)
    else:
        server = await loop.create_server(factory, "127.0.0.1", 0,
                                          ssl=context if args.tls == "implicit" else None)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    await asyncio.sleep(args.lifetime)
    server.close()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
    sys.exit(0)
