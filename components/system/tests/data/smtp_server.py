"""A local SMTP server for the e-mail tests.

Listens on 127.0.0.1 on a free port, accepts AUTH LOGIN (and PLAIN) for the one
user given on the command line and refuses mail before it, prints the port, then
one JSON line per message it accepted.

Usage: smtp_server.py USER PASSWORD [starttls|tls FOLDER]

With "starttls" it offers STARTTLS but also takes AUTH without it, as a careless
server would, so that a client that sends its password in clear is seen doing so;
with "tls" it speaks TLS from the first byte. Either makes a self-signed certificate
for 127.0.0.1 in FOLDER (cert.pem) and reports, as JSON lines too, each STARTTLS
({"event": "starttls"}) and each AUTH with whether it came inside TLS
({"event": "auth", "tls": ...}).
"""
import asyncio
import email
import email.policy
import hashlib
import json
import logging
import os
import re
import ssl
import subprocess
import sys
import warnings

from email.header import decode_header, make_header
from email.utils import parseaddr

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# Its warnings about AUTH without TLS are what the test wants; they would only bury its output.
warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)

USER = sys.argv[1].encode()
PASSWORD = sys.argv[2].encode()
MODE = sys.argv[3] if len(sys.argv) > 3 else "plain"


def report(event):
    print(json.dumps(event), flush=True)


class ReportingSMTP(SMTP):
    async def smtp_STARTTLS(self, arg):
        report({"event": "starttls"})
        return await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        report({"event": "auth", "tls": self.transport.get_extra_info("ssl_object") is not None})
        return await super().smtp_AUTH(arg)


def tls_context(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
    # Not handled: the server itself answers 535 to a refused login.
    return AuthResult(success=ok, handled=False)


def sender_by_rfc2047(raw):
    """The sender header's display name and address, its encoded words decoded as RFC 2047
    says: unlike the header registry, without the blanks between adjacent words."""
    headers = raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace")
    for line in re.sub(r"\r\n(?=[ \t])", "", headers).split("\r\n"):
        if line.lower().startswith("from:"):
            name, address = parseaddr(line[5:])
            return [str(make_header(decode_header(name))), address]
    return None


class Handler:
    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = None
        attachments = []
        for part in message.walk():
            if part.is_multipart():
                continue
            name = part.get_filename()
            if name is not None:
                data = part.get_payload(decode=True) or b""
                attachments.append({"name": name, "sha256": hashlib.sha256(data).hexdigest(),
                                    "type": part.get_content_type()})
            elif body is None and part.get_content_type() == "text/plain":
                body = part.get_content()
        report({
            "mail_from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "subject": str(message["subject"]),
            # Every header of the message as the parser found them, in their order.
            "headers": message.keys(),
            "from": str(message["from"]),
            # The sender header as a mail reader parses it: each address with its display
            # name, and whatever the parser found wrong with the header.
            "from_addresses": [[a.display_name, a.addr_spec] for a in message["from"].addresses],
            "from_defects": len(message["from"].defects),
            "from_rfc2047": sender_by_rfc2047(raw),
            # The longest line of the message, without its CR LF.
            "longest_line": max(len(line) for line in raw.split(b"\r\n")),
            "body": body,
            "attachments": attachments,
        })
        return "250 OK"


async def main():
    loop = asyncio.get_running_loop()
    if MODE == "plain":
        server = await loop.create_server(
            lambda: SMTP(Handler(), authenticator=authenticator, auth_required=True, auth_require_tls=False),
            "127.0.0.1", 0)
    else:
        context = tls_context(sys.argv[4])
        starttls = MODE == "starttls"
        server = await loop.create_server(
            lambda: ReportingSMTP(Handler(), authenticator=authenticator, auth_required=True,
                                  auth_require_tls=False, tls_context=context if starttls else None),
            "127.0.0.1", 0, ssl=None if starttls else context)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
