#!/usr/bin/python3
"""An FTP server for the tests, on pyftpdlib, bound to 127.0.0.1 on a free port.

  ftp_server.py --root DIR [--user NAME:PASSWORD] [--anonymous] [--log FILE]

Every user (and the anonymous one, with --anonymous) may write below DIR. The
server prints "PORT <n>" once it listens, and ends when its standard input
closes, so a test that dies leaves no server behind. With --log, each command
is written to FILE as "<session> <command>" (the password masked).
"""

import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--anonymous", action="store_true")
    parser.add_argument("--log")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    for entry in args.user:
        name, password = entry.split(":", 1)
        authorizer.add_user(name, password, args.root, perm="elradfmwMT")
    if args.anonymous:
        authorizer.add_anonymous(args.root, perm="elradfmwMT")

    log = open(args.log, "a", buffering=1) if args.log else None

    class Handler(FTPHandler):
        def on_connect(self):
            if log:
                log.write("%d CONNECT\n" % id(self))

        def pre_process_command(self, line, cmd, arg):
            if log:
                shown = "PASS ****" if cmd == "PASS" else line
                log.write("%d %s\n" % (id(self), shown))
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    # Refused log-ons are answered at once, not after the usual delay.
    Handler.auth_failed_timeout = 0
    logging.basicConfig(level=logging.CRITICAL)

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
