#!/usr/bin/env python3
"""Start-up of the game as a player sees it, measured from outside the process.

Starts the real binary on the X display in $DISPLAY (run it under xvfb-run) and watches the X server:
the time from starting the process to the first frame on screen, that is the moment the window
named "Barnguard" first shows anything but the black of a new window (a strip of pixels across its
middle is read back every millisecond). The logo the first frame shows stays up three seconds by
design: the run is stopped as soon as the frame is seen. Prints one JSON object: every run's
milliseconds, their median and the target.

The game opens the machine's own sound device, as it does for a player (a sound server started on
demand can take a tenth of a second); `--audio dummy` gives it SDL's dummy device instead.

Usage: xvfb-run -a -s "-screen 0 1280x720x24" bench/window_startup.py --binary build/barnguard [--runs 10]
       [--audio system|dummy]
Needs only libX11 (talked to through ctypes).
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_MS = 200
TIMEOUT_S = 20

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
STRIP = 64  # pixels read back across the window's middle


# Reading a window that is not mapped yet is an X error: it only means "not yet".
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the pixel data and the function table it frees with.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def find_window(display, root, name):
    root_ret, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        title = ctypes.c_char_p()
        if x11.XFetchName(display, children[i], ctypes.byref(title)) and title.value:
            if title.value.decode(errors="replace") == name:
                found = children[i]
            x11.XFree(title)
        if found:
            break
    if children:
        x11.XFree(children)
    return found


def shows_something(display, window):
    """Whether a strip across the window's middle holds any pixel that is not black."""
    for y in (180, 360, 540):
        p = x11.XGetImage(display, window, 640 - STRIP // 2, y, STRIP, 1, ALL_PLANES, ZPIXMAP)
        x11.XSync(display, 0)
        if not p:
            return False
        image = ctypes.cast(p, ctypes.POINTER(XImage)).contents
        row = bytes(image.data[i] for i in range(STRIP * image.bits_per_pixel // 8))
        image.destroy_image(p)
        if any(row):
            return True
    return False


def one_run(binary, display, root, audio):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_DATA_HOME=home)
        if audio == "dummy":
            env["SDL_AUDIODRIVER"] = "dummy"
        begun = time.monotonic()
        game = subprocess.Popen([binary, "--settings", ":memory:"], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            window = None
            while time.monotonic() - begun < TIMEOUT_S:
                if game.poll() is not None:
                    raise RuntimeError(f"the game ended ({game.returncode}) before showing a frame")
                window = window or find_window(display, root, "Barnguard")
                if window and shows_something(display, window):
                    return (time.monotonic() - begun) * 1000
                time.sleep(0.001)
            raise RuntimeError(f"no frame on screen within {TIMEOUT_S} s")
        finally:
            game.kill()
            game.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", required=True)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--audio", choices=["system", "dummy"], default="system")
    args = ap.parse_args()
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("window_startup: no X display (run it under xvfb-run)")
    root = x11.XDefaultRootWindow(display)
    runs = [round(one_run(os.path.abspath(args.binary), display, root, args.audio), 1) for _ in range(args.runs)]
    median = statistics.median(runs)
    print(json.dumps({"runs_ms": runs, "median_ms": round(median, 1), "target_ms": TARGET_MS, "audio": args.audio,
                      "ok": median <= TARGET_MS}))


if __name__ == "__main__":
    main()
