#!/usr/bin/python3
"""A Secret Service that never answers: owns the service's bus name on the
session bus and never reads a message. Prints "READY" once it owns the name and
ends when its standard input closes."""

import os
import sys
import threading

import dbus

bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("READY", flush=True)
sys.stdin.read()
os._exit(0)
