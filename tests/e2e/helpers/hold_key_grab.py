#!/usr/bin/env python3
"""Holds a passive grab of Control+Alt+P on the root window, as another program could.

Prints "grabbed" once the X server has taken the grab, then keeps the connection open
until it is terminated.
"""
import ctypes
import signal
import sys

ControlMask, Mod1Mask, GrabModeAsync = 1 << 2, 1 << 3, 1

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                         ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
keycode = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"p"))
x11.XGrabKey(display, keycode, ControlMask | Mod1Mask, x11.XDefaultRootWindow(display), 0, GrabModeAsync,
             GrabModeAsync)
x11.XSync(display, 0)
print("grabbed", flush=True)
signal.sigwait([signal.SIGTERM, signal.SIGINT])
