#!/usr/bin/env python3
"""A calendar feed on 127.0.0.1 that answers one byte a second, for as long as a client listens (at most
ten minutes): the slow source of the calendar tests."""
import socket
import sys
import threading
import time

port = int(sys.argv[1])
body = (b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n" + b"X-SLOW:" + b"x" * 4000 +
        b"\r\nEND:VCALENDAR\r\n")


def serve(conn):
    try:
        conn.recv(65536)
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/calendar\r\nContent-Length: %d\r\n\r\n" % len(body))
        deadline = time.monotonic() + 600
        for i in range(len(body)):
            if time.monotonic() > deadline:
                break
            conn.sendall(body[i:i + 1])
            time.sleep(1)
    except OSError:
        pass
    finally:
        conn.close()


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(16)
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
