"""A local SMTP server for the e-mail tests.

Listens on 127.0.0.1 on a free port, accepts AUTH LOGIN (and PLAIN) for the one
user given on the command line without TLS and refuses mail before it, prints the
port, then one JSON line per message it accepted.

Usage: smtp_server.py USER PASSWORD
"""
import asyncio
import email
import email.policy
import hashlib
import json
import logging
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# Its warnings about AUTH without TLS are what the test wants; they would only bury its output.
warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)

USER = sys.argv[1].encode()
PASSWORD = sys.argv[2].encode()


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER and auth_data.password == PASSWORD
    # Not handled: the server itself answers 535 to a refused login.
    return AuthResult(success=ok, handled=False)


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
        print(json.dumps({
            "mail_from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "subject": str(message["subject"]),
            "from": str(message["from"]),
            # The sender header as a mail reader parses it: each address with its display
            # name, and whatever the parser found wrong with the header.
            "from_addresses": [[a.display_name, a.addr_spec] for a in message["from"].addresses],
            "from_defects": len(message["from"].defects),
            "body": body,
            "attachments": attachments,
        }), flush=True)
        return "250 OK"


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Handler(), authenticator=authenticator, auth_required=True, auth_require_tls=False),
        "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
