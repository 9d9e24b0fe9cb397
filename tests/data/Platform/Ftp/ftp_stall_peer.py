#!/usr/bin/python3
"""A scripted FTP peer that stops at one step, for the time-out tests.

  ftp_stall_peer.py greet|reply|data

greet: accepts the control connection and never greets.
reply: greets, then reads commands and never answers one.
data:  answers a log-on and offers a passive data port whose connection is
       never read, so an upload stalls once the socket buffers are full.
Prints "PORT <n>" once it listens; ends when its standard input closes.
"""

import os
import socket
import sys
import threading


def listener(receive_buffer=None):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    sock.bind(("127.0.0.1", 0))
    sock.listen(8)
    return sock


def serve_data(control):
    # Never accepted: the kernel takes the connection, and a small buffer
    # fills at once.
    data = listener(receive_buffer=4096)
    port = data.getsockname()[1]
    control.sendall(b"220 ready\r\n")
    reader = control.makefile("rb")
    while True:
        line = reader.readline()
        if not line:
            return
        command = line.split(b" ", 1)[0].strip().upper()
        if command == b"USER":
            control.sendall(b"331 password\r\n")
        elif command == b"PASS":
            control.sendall(b"230 logged on\r\n")
        elif command == b"PWD":
            control.sendall(b'257 "/"\r\n')
        elif command == b"EPSV":
            control.sendall(b"229 passive (|||%d|)\r\n" % port)
        elif command == b"PASV":
            control.sendall(b"227 passive (127,0,0,1,%d,%d)\r\n" % (port >> 8, port & 0xFF))
        elif command == b"STOR":
            control.sendall(b"150 go ahead\r\n")
        elif command == b"QUIT":
            control.sendall(b"221 bye\r\n")
            return
        else:
            control.sendall(b"200 ok\r\n")


def serve(mode, control):
    if mode == "greet":
        while control.recv(4096):
            pass
    elif mode == "reply":
        control.sendall(b"220 ready\r\n")
        while control.recv(4096):
            pass
    else:
        serve_data(control)


def main():
    mode = sys.argv[1]
    server = listener()
    print("PORT %d" % server.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    held = []
    while True:
        control, _ = server.accept()
        held.append(control)
        threading.Thread(target=serve, args=(mode, control), daemon=True).start()


if __name__ == "__main__":
    main()
