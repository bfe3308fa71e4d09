#!/usr/bin/python3
"""A mail server on 127.0.0.1 for the tests of the violation mail.

Prints the port it listens on, then writes every message it takes, decoded, as one
JSON file into the folder given. Addresses at the domain "refused.test" are refused.
Stops when its standard input closes, and in any case after two minutes.
"""
import email
import email.policy
import json
import os
import socket
import sys
import threading

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith("@refused.test"):
            return "550 5.1.1 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        sender = msg["from"].addresses[0]
        out = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "subject": str(msg["subject"]),
            "from_name": sender.display_name,
            "from_addr": sender.addr_spec,
            "to": str(msg["to"]),
            "charset": msg.get_content_charset(),
            "body": msg.get_content(),
            "raw_headers": raw.split(b"\r\n\r\n", 1)[0].decode("latin-1"),
        }
        self.count += 1
        path = os.path.join(self.folder, "%03d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(out, f, ensure_ascii=False)
        os.rename(path + ".tmp", path)
        return "250 OK"


def main():
    folder = sys.argv[1]
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Handler(folder), hostname="127.0.0.1", port=port)
    controller.start()
    threading.Timer(120, lambda: os._exit(0)).start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()
    os._exit(0)


if __name__ == "__main__":
    main()
