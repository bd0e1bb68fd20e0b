#!/usr/bin/env python3
# A second program on the DDE bus, written from the line protocol alone: it serves
# the topic "DDE" with the item "PY", follows an item of the test's program and
# pokes a text into another one. Texts travel as hexadecimal UTF-8 on the command
# line and on stdout, so that nothing of them is lost on the way.
#   dde_peer.py <socket folder> <own service> <test service> <followed item>
#               <poked item> <hex text of PY and of the poke>
# Prints "READY" once it listens, then "GOT <hex text>" for every DATA it receives.
import os
import selectors
import socket
import sys
import time

CODES = {"25": "%", "20": " ", "0D": "\r", "0A": "\n"}


def encode(text):
    return text.replace("%", "%25").replace(" ", "%20").replace("\r", "%0D").replace("\n", "%0A")


def decode(field):
    out, i = [], 0
    while i < len(field):
        if field[i] == "%":
            out.append(CODES[field[i + 1:i + 3].upper()])
            i += 3
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def line(*words):
    return (" ".join([words[0]] + [encode(w) for w in words[1:]]) + "\n").encode("utf-8")


class Conn:
    def __init__(self, sock):
        self.sock, self.buffer, self.linked, self.advised = sock, b"", False, set()


def main():
    folder, own, test, followed, poked, hextext = sys.argv[1:7]
    text = bytes.fromhex(hextext).decode("utf-8")
    items = {"py": text}
    sel = selectors.DefaultSelector()

    path = os.path.join(folder, own.lower())
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen()
    sel.register(listener, selectors.EVENT_READ, "listen")
    print("READY", flush=True)

    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.connect(os.path.join(folder, test.lower()))
    client.sendall(line("LINK", "DDE"))
    client.sendall(line("ADVISE", followed))
    client.sendall(line("POKE", poked, text))
    mine = Conn(client)
    sel.register(client, selectors.EVENT_READ, mine)
    peers = []

    deadline = time.time() + 20
    while time.time() < deadline:
        for key, _ in sel.select(timeout=0.5):
            if key.data == "listen":
                sock, _ = listener.accept()
                conn = Conn(sock)
                peers.append(conn)
                sel.register(sock, selectors.EVENT_READ, conn)
                continue
            conn = key.data
            data = conn.sock.recv(65536)
            if not data:
                sel.unregister(conn.sock)
                if conn is mine:
                    return
                continue
            conn.buffer += data
            while b"\n" in conn.buffer:
                raw, conn.buffer = conn.buffer.split(b"\n", 1)
                parts = raw.decode("utf-8").split(" ")
                word, fields = parts[0], [decode(p) for p in parts[1:]]
                if conn is mine:
                    if word == "DATA":
                        print("GOT " + fields[1].encode("utf-8").hex(), flush=True)
                elif word == "LINK":
                    conn.linked = fields[0].lower() == "dde"
                    conn.sock.sendall(b"ACK\n" if conn.linked else b"NAK\n")
                elif word == "ADVISE":
                    conn.advised.add(fields[0].lower())
                    conn.sock.sendall(b"ACK\n")
                    if fields[0].lower() in items:
                        conn.sock.sendall(line("DATA", fields[0], items[fields[0].lower()]))
                elif word == "UNADVISE":
                    conn.advised.discard(fields[0].lower())
                elif word == "POKE":
                    name = fields[0].lower()
                    if name in items:
                        items[name] = fields[1]
                        conn.sock.sendall(b"ACK\n")
                        for p in peers:
                            if name in p.advised:
                                p.sock.sendall(line("DATA", fields[0], fields[1]))
                    else:
                        conn.sock.sendall(b"NAK\n")


if __name__ == "__main__":
    main()
