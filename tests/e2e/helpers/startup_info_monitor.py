#!/usr/bin/env python3
"""Prints every startup notification message broadcast on the root window, as a dock
that shows launch feedback reads them: one line per message ("new: ID=…", "remove: ID=…").

Prints "watching" once it listens. The messages are ClientMessage events of type
_NET_STARTUP_INFO_BEGIN and _NET_STARTUP_INFO sent to the root window, 20 bytes of text
each, a message ending at its first zero byte.
"""
import ctypes
import sys

PropertyChangeMask, ClientMessage = 1 << 22, 33

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]  # Xlib's union, aligned as a long


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessageEvent), ("pad", ctypes.c_long * 24)]


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
begin = x11.XInternAtom(display, b"_NET_STARTUP_INFO_BEGIN", 0)
more = x11.XInternAtom(display, b"_NET_STARTUP_INFO", 0)
x11.XSelectInput(display, x11.XDefaultRootWindow(display), PropertyChangeMask)
x11.XSync(display, 0)
print("watching", flush=True)

pending = {}  # sending window -> bytes so far
event = Event()
while True:
    x11.XNextEvent(display, ctypes.byref(event))
    if event.type != ClientMessage or event.client.message_type not in (begin, more):
        continue
    sender = event.client.window
    chunk = ctypes.string_at(ctypes.addressof(event.client) + ClientMessageEvent.data.offset, 20)
    text = (b"" if event.client.message_type == begin else pending.get(sender, b"")) + chunk
    if b"\0" in text:
        pending.pop(sender, None)
        print(text.split(b"\0", 1)[0].decode("utf-8", "replace"), flush=True)
    else:
        pending[sender] = text
