"""A person at an X display, through Xlib and its XTEST extension (ctypes, no
package beyond the libraries every X client here already has): the windows the
window manager lists, their titles and places, pointer moves, buttons and keys,
and pictures of the screen."""

import ctypes
import ctypes.util
import time

_xlib = None
_xtst = None


def _libs():
    global _xlib, _xtst
    if _xlib is None:
        _xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        _xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        _declare(_xlib, _xtst)
    return _xlib, _xtst


Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XImage(ctypes.Structure):
    # Only the head of the structure is read; the rest is Xlib's.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Windows go while they are asked about: such an error is an answer, not a failure.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)


def _declare(x, t):
    P = ctypes.c_void_p
    x.XOpenDisplay.restype = P
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [P]
    x.XDefaultRootWindow.restype = Window
    x.XDefaultRootWindow.argtypes = [P]
    x.XInternAtom.restype = Atom
    x.XInternAtom.argtypes = [P, ctypes.c_char_p, ctypes.c_int]
    x.XGetWindowProperty.argtypes = [P, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                     ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
    x.XFree.argtypes = [P]
    x.XGetWindowAttributes.argtypes = [P, Window, ctypes.POINTER(XWindowAttributes)]
    x.XTranslateCoordinates.argtypes = [P, Window, Window, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(Window)]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [P, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x.XFlush.argtypes = [P]
    x.XSync.argtypes = [P, ctypes.c_int]
    x.XSendEvent.argtypes = [P, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [P, ctypes.c_ulong]
    x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x.XGetKeyboardMapping.argtypes = [P, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x.XChangeKeyboardMapping.argtypes = [P, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.c_int]
    x.XDisplayKeycodes.argtypes = [P, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x.XQueryPointer.argtypes = [P, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                                ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                ctypes.POINTER(ctypes.c_uint)]
    x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    x.XSetErrorHandler.restype = P
    t.XTestFakeMotionEvent.argtypes = [P, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    t.XTestFakeRelativeMotionEvent.argtypes = [P, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    t.XTestFakeButtonEvent.argtypes = [P, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    t.XTestFakeKeyEvent.argtypes = [P, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XDisplayError(Exception):
    pass


# Key names as sessions write them, beyond the X keysym names themselves.
KEY_ALIASES = {
    "return": "Return", "enter": "Return", "tab": "Tab", "escape": "Escape", "esc": "Escape",
    "space": "space", " ": "space", ",": "comma", ".": "period", "-": "minus", "+": "plus",
    ":": "colon", ";": "semicolon", "/": "slash", "\\": "backslash", "_": "underscore",
    "backspace": "BackSpace", "delete": "Delete", "del": "Delete", "home": "Home", "end": "End",
    "up": "Up", "down": "Down", "left": "Left", "right": "Right", "pageup": "Prior",
    "pagedown": "Next", "ctrl": "Control_L", "control": "Control_L", "shift": "Shift_L",
    "alt": "Alt_L", "insert": "Insert", "ä": "adiaeresis", "ö": "odiaeresis", "ü": "udiaeresis",
    "Ä": "Adiaeresis", "Ö": "Odiaeresis", "Ü": "Udiaeresis", "ß": "ssharp", "=": "equal",
    "(": "parenleft", ")": "parenright", "*": "asterisk", "#": "numbersign", "'": "apostrophe",
    "\"": "quotedbl", "!": "exclam", "?": "question", "%": "percent", "&": "ampersand",
    "<": "less", ">": "greater", "@": "at", "$": "dollar",
}


def keysym_name(key):
    """The X keysym name of a session's key name ("Return", "a", "comma", "F2", ",")."""
    if key in KEY_ALIASES:
        return KEY_ALIASES[key]
    low = key.lower()
    if low in KEY_ALIASES:
        return KEY_ALIASES[low]
    if len(key) >= 2 and low[0] == "f" and low[1:].isdigit():
        return "F" + low[1:]
    return key


class Display:
    def __init__(self, name):
        x, t = _libs()
        self.x, self.t = x, t
        x.XSetErrorHandler(_ignore_errors)
        self.d = x.XOpenDisplay(name.encode())
        if not self.d:
            raise XDisplayError("cannot open display " + name)
        self.root = x.XDefaultRootWindow(self.d)
        self._atoms = {}
        self._spare = None
        self._keymap = None

    def close(self):
        if self.d:
            self.x.XCloseDisplay(self.d)
            self.d = None

    # ---- properties ----

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.x.XInternAtom(self.d, name.encode(), 0)
        return self._atoms[name]

    def _property(self, window, name, kind=0):
        actual, fmt = Atom(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        rc = self.x.XGetWindowProperty(self.d, window, self.atom(name), 0, 1 << 20, 0, kind,
                                       ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(count),
                                       ctypes.byref(after), ctypes.byref(data))
        if rc != 0 or not data:
            return None, 0
        try:
            n = count.value
            if fmt.value == 8:
                return bytes(data[:n]), 8
            if fmt.value == 16:
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ushort))[:n]), 16
            if fmt.value == 32:
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:n]), 32
            return None, 0
        finally:
            self.x.XFree(data)

    def windows(self):
        """The top-level windows the window manager manages, oldest first."""
        value, _ = self._property(self.root, "_NET_CLIENT_LIST")
        return list(value or [])

    def active_window(self):
        value, _ = self._property(self.root, "_NET_ACTIVE_WINDOW")
        return value[0] if value else 0

    def title(self, window):
        value, _ = self._property(window, "_NET_WM_NAME")
        if value is None:
            value, _ = self._property(window, "WM_NAME")
        if isinstance(value, bytes):
            return value.decode("utf-8", "replace")
        return ""

    def wm_class(self, window):
        value, _ = self._property(window, "WM_CLASS")
        if isinstance(value, bytes):
            return [p.decode("utf-8", "replace") for p in value.split(b"\0") if p]
        return []

    def pid(self, window):
        value, _ = self._property(window, "_NET_WM_PID")
        return value[0] if value else 0

    def window_type(self, window):
        value, _ = self._property(window, "_NET_WM_WINDOW_TYPE")
        names = []
        for a in value or []:
            for k, v in self._atoms.items():
                if v == a:
                    names.append(k)
        return names

    def states(self, window):
        value, _ = self._property(window, "_NET_WM_STATE")
        wanted = ["_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_MAXIMIZED_VERT",
                  "_NET_WM_STATE_FULLSCREEN"]
        return [n for n in wanted if self.atom(n) in (value or [])]

    def transient_for(self, window):
        value, _ = self._property(window, "WM_TRANSIENT_FOR")
        return value[0] if value else 0

    def wm_ready(self):
        value, _ = self._property(self.root, "_NET_SUPPORTING_WM_CHECK")
        return bool(value)

    # ---- geometry ----

    def viewable(self, window):
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.d, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == 2

    def geometry(self, window):
        """The window's client area on the screen: (x, y, width, height), or None."""
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.d, window, ctypes.byref(attributes)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        if not self.x.XTranslateCoordinates(self.d, window, self.root, 0, 0, ctypes.byref(x),
                                            ctypes.byref(y), ctypes.byref(child)):
            return None
        return (x.value, y.value, attributes.width, attributes.height)

    def screen_size(self):
        g = self.geometry(self.root)
        return (g[2], g[3]) if g else (0, 0)

    def pointer(self):
        root, child = Window(), Window()
        rx, ry, wx, wy, mask = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint()
        self.x.XQueryPointer(self.d, self.root, ctypes.byref(root), ctypes.byref(child), ctypes.byref(rx),
                             ctypes.byref(ry), ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
        return rx.value, ry.value

    # ---- asking the window manager ----

    def activate(self, window):
        """Asks the window manager to bring the window to the front and give it the keys,
        as a pager does (xdotool windowactivate sends the same message)."""
        self._client_message(window, "_NET_ACTIVE_WINDOW", [2, 0, 0, 0, 0])

    def close_window(self, window):
        """Asks the window manager to close the window, as its close button does."""
        self._client_message(window, "_NET_CLOSE_WINDOW", [0, 2, 0, 0, 0])

    def _client_message(self, window, name, data):
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = 1
        event.xclient.display = self.d
        event.xclient.window = window
        event.xclient.message_type = self.atom(name)
        event.xclient.format = 32
        for i, v in enumerate(data):
            event.xclient.data[i] = v
        mask = (1 << 20) | (1 << 19)  # SubstructureRedirect | SubstructureNotify
        self.x.XSendEvent(self.d, self.root, 0, mask, ctypes.byref(event))
        self.x.XFlush(self.d)

    # ---- input ----

    def move(self, x, y):
        self.t.XTestFakeMotionEvent(self.d, -1, int(x), int(y), 0)
        self.x.XFlush(self.d)

    def move_by(self, dx, dy):
        """The pointer moved as a mouse moves it: by so much from wherever it is now, also
        where the program has put it back meanwhile."""
        self.t.XTestFakeRelativeMotionEvent(self.d, int(dx), int(dy), 0)
        self.x.XFlush(self.d)

    def button(self, number, down):
        self.t.XTestFakeButtonEvent(self.d, number, 1 if down else 0, 0)
        self.x.XFlush(self.d)

    def _keyboard(self):
        if self._keymap is None:
            low, high = ctypes.c_int(), ctypes.c_int()
            self.x.XDisplayKeycodes(self.d, ctypes.byref(low), ctypes.byref(high))
            per = ctypes.c_int()
            count = high.value - low.value + 1
            table = self.x.XGetKeyboardMapping(self.d, low.value, count, ctypes.byref(per))
            keymap = {}
            free = []
            for i in range(count):
                syms = [table[i * per.value + j] for j in range(per.value)]
                if not any(syms):
                    free.append(low.value + i)
                for level, sym in enumerate(syms[:2]):
                    if sym and sym not in keymap:
                        keymap[sym] = (low.value + i, level)
            self.x.XFree(table)
            self._keymap = keymap
            self._free = free
            self._per = per.value
        return self._keymap

    def keycode(self, name):
        """The key code of a key name and whether Shift is needed for it."""
        sym = self.x.XStringToKeysym(keysym_name(name).encode())
        if not sym:
            raise XDisplayError("unknown key " + repr(name))
        keymap = self._keyboard()
        if sym in keymap:
            return keymap[sym][0], keymap[sym][1] == 1
        # Not on the keyboard: a free key code gets it, as xdotool does.
        if not self._free:
            raise XDisplayError("no key code left for " + repr(name))
        code = self._free.pop()
        syms = (ctypes.c_ulong * self._per)(*([sym, sym] + [0] * (self._per - 2)))
        self.x.XChangeKeyboardMapping(self.d, code, self._per, syms, 1)
        self.x.XSync(self.d, 0)
        keymap[sym] = (code, 0)
        time.sleep(0.05)
        return code, False

    def key(self, code, down):
        self.t.XTestFakeKeyEvent(self.d, code, 1 if down else 0, 0)
        self.x.XFlush(self.d)

    def sync(self):
        self.x.XSync(self.d, 0)

    # ---- pictures ----

    def grab(self, x, y, width, height):
        """The screen's pixels in the rectangle, as rows of 0xRRGGBB packed in 3 bytes each."""
        sw, sh = self.screen_size()
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(sw, x + width), min(sh, y + height)
        if x1 <= x0 or y1 <= y0:
            return Image(0, 0, b"")
        w, h = x1 - x0, y1 - y0
        image = self.x.XGetImage(self.d, self.root, x0, y0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise XDisplayError("no picture of the screen")
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                raise XDisplayError("a screen of %d bits per pixel" % im.bits_per_pixel)
            stride = im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * h)
        finally:
            self.x.XDestroyImage(image)
        rows = bytearray()
        for r in range(h):
            row = raw[r * stride:r * stride + 4 * w]
            # BGRX little-endian to RGB.
            out = bytearray(3 * w)
            out[0::3] = row[2::4]
            out[1::3] = row[1::4]
            out[2::3] = row[0::4]
            rows += out
        return Image(w, h, bytes(rows), origin=(x0, y0))


class Image:
    """Pixels as RGB rows; origin is where the top left lay on the screen."""

    def __init__(self, width, height, rgb, origin=(0, 0)):
        self.width, self.height, self.rgb, self.origin = width, height, rgb, origin

    def row(self, y):
        return self.rgb[3 * self.width * y:3 * self.width * (y + 1)]

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)
