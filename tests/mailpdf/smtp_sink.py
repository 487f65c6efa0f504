#!/usr/bin/python3
"""A local SMTP server for the mail tests.

Listens on a free loopback port, prints "PORT <n>" on stdout, and stores every
message it accepts as msg-NNNN.json in the given folder: the envelope, the
mechanism and user of the login, the headers, the text and each attachment's
bytes (base64).  Logins are allowed without TLS; PLAIN, LOGIN and CRAM-MD5 are
offered.  It stops when its stdin closes, so it never outlives its test.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import hmac
import json
import logging
import os
import secrets
import sys
import time
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Handler:
    def __init__(self, folder, user, password):
        self.folder = folder
        self.user = user.encode()
        self.password = password.encode()
        self.count = 0

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == self.user
              and auth_data.password == self.password)
        if ok:
            session.qvn_mechanism = mechanism
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    # aiosmtpd 1.4 offers PLAIN and LOGIN only; "__" in the name becomes "-".
    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%s.%d@qvn-sink>" % (secrets.token_hex(8), int(time.time()))
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=True)
        try:
            login, digest = answer.split(b" ", 1)
        except ValueError:
            return AuthResult(success=False, handled=False)
        expected = hmac.new(self.password, challenge.encode(), "md5").hexdigest().encode()
        ok = login == self.user and hmac.compare_digest(digest, expected)
        if ok:
            server.session.qvn_mechanism = "CRAM-MD5"
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(login, b""))

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        msg = email.message_from_bytes(envelope.original_content or envelope.content,
                                       policy=email.policy.default)
        text, attachments = "", []
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                attachments.append({
                    "name": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode(),
                })
            elif part.get_content_type() == "text/plain":
                text = part.get_content()
        auth = session.auth_data
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_mechanism": getattr(session, "qvn_mechanism", ""),
            "auth_user": auth.login.decode() if isinstance(auth, LoginPassword) else "",
            "headers": [[k, str(v)] for k, v in msg.items()],
            "text": text,
            "attachments": attachments,
        }
        path = os.path.join(self.folder, "msg-%04d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(path + ".tmp", path)
        return "250 OK stored"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--user", default="clerk")
    p.add_argument("--password", default="secret")
    a = p.parse_args()
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)  # its notes on deprecated fields
    handler = Handler(a.dir, a.user, a.password)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, hostname="qvn-sink", authenticator=handler.authenticator,
                     auth_require_tls=False),
        "127.0.0.1", 0))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    def on_stdin():
        if not sys.stdin.buffer.read1(4096):
            loop.stop()
    loop.add_reader(sys.stdin.fileno(), on_stdin)
    loop.run_forever()


if __name__ == "__main__":
    main()
