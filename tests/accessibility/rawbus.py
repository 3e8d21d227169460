"""A D-Bus client written out by hand, for the calls a well-behaved library will not send: a
value of the wrong type, a missing argument, a flood of calls whose answers are never read.
It speaks the wire protocol itself (little-endian, EXTERNAL authentication) over a Unix socket,
so it needs nothing beyond Python."""

import os
import select
import socket
import struct
import time

from desktop import PATIENCE, run

CALL, RETURN, ERROR, SIGNAL = 1, 2, 3, 4
PATH, INTERFACE, MEMBER, ERROR_NAME, REPLY_SERIAL, DESTINATION, SENDER, SIGNATURE = range(1, 9)

_FIXED = {"y": ("B", 1), "b": ("I", 4), "n": ("h", 2), "q": ("H", 2), "i": ("i", 4),
          "u": ("I", 4), "x": ("q", 8), "t": ("Q", 8), "d": ("d", 8), "h": ("I", 4)}
_ALIGN = dict({k: size for k, (_, size) in _FIXED.items()},
              s=4, o=4, g=1, v=1, a=4, **{"(": 8, "{": 8})


class Variant:
    """A value with the type it is sent as: Variant("i", 5)."""

    def __init__(self, signature, value):
        self.signature, self.value = signature, value

    def __repr__(self):
        return "Variant(%r, %r)" % (self.signature, self.value)


def split_types(signature):
    """The complete types of a signature, one by one."""
    types, i = [], 0
    while i < len(signature):
        end = _type_end(signature, i)
        types.append(signature[i:end])
        i = end
    return types


def _type_end(signature, i):
    c = signature[i]
    if c == "a":
        return _type_end(signature, i + 1)
    if c in "({":
        close = ")" if c == "(" else "}"
        i += 1
        while signature[i] != close:
            i = _type_end(signature, i)
        return i + 1
    return i + 1


class _Writer:
    def __init__(self, data=b""):
        self.data = bytearray(data)

    def pad(self, alignment):
        self.data += b"\0" * (-len(self.data) % alignment)

    def write(self, kind, value):
        c = kind[0]
        self.pad(_ALIGN[c])
        if c in _FIXED:
            self.data += struct.pack("<" + _FIXED[c][0], value)
        elif c in "so":
            raw = value.encode() if isinstance(value, str) else value
            self.data += struct.pack("<I", len(raw)) + raw + b"\0"
        elif c == "g":
            raw = value.encode()
            self.data += struct.pack("<B", len(raw)) + raw + b"\0"
        elif c == "v":
            self.write("g", value.signature)
            self.write(value.signature, value.value)
        elif c == "a":
            element = kind[1:]
            at = len(self.data)
            self.data += b"\0\0\0\0"
            self.pad(_ALIGN[element[0]])
            start = len(self.data)
            for item in value:
                self.write(element, item)
            struct.pack_into("<I", self.data, at, len(self.data) - start)
        elif c in "({":
            for part, item in zip(split_types(kind[1:-1]), value):
                self.write(part, item)
        else:
            raise ValueError("cannot write type %r" % kind)


class _Reader:
    def __init__(self, data, position=0):
        self.data, self.at = data, position

    def pad(self, alignment):
        self.at += -self.at % alignment

    def read(self, kind):
        c = kind[0]
        self.pad(_ALIGN[c])
        if c in _FIXED:
            code, size = _FIXED[c]
            value = struct.unpack_from("<" + code, self.data, self.at)[0]
            self.at += size
            return value
        if c in "so":
            length = struct.unpack_from("<I", self.data, self.at)[0]
            value = bytes(self.data[self.at + 4:self.at + 4 + length]).decode()
            self.at += 4 + length + 1
            return value
        if c == "g":
            length = self.data[self.at]
            value = bytes(self.data[self.at + 1:self.at + 1 + length]).decode()
            self.at += 1 + length + 1
            return value
        if c == "v":
            signature = self.read("g")
            return Variant(signature, self.read(signature))
        if c == "a":
            length = self.read("u")
            self.pad(_ALIGN[kind[1]])
            end, items = self.at + length, []
            while self.at < end:
                items.append(self.read(kind[1:]))
            return items
        if c in "({":
            self.pad(8)
            return tuple(self.read(part) for part in split_types(kind[1:-1]))
        raise ValueError("cannot read type %r" % kind)


def message(kind, serial, fields, signature="", args=(), flags=0):
    """One message as bytes: fields maps header field codes to values."""
    body = _Writer()
    for part, value in zip(split_types(signature), args):
        body.write(part, value)
    if signature:
        fields = {**fields, SIGNATURE: signature}
    header = _Writer(struct.pack("<cBBBII", b"l", kind, flags, 1, len(body.data), serial))
    types = {PATH: "o", INTERFACE: "s", MEMBER: "s", ERROR_NAME: "s", REPLY_SERIAL: "u",
             DESTINATION: "s", SENDER: "s", SIGNATURE: "g"}
    header.write("a(yv)", [(code, Variant(types[code], value)) for code, value in fields.items()])
    header.pad(8)
    return bytes(header.data + body.data)


class Reply:
    def __init__(self, kind, fields, values):
        self.kind, self.fields, self.values = kind, fields, values

    @property
    def error(self):
        return self.fields.get(ERROR_NAME) if self.kind == ERROR else None

    def __repr__(self):
        return "Reply(%s, %r)" % (self.error or "return", self.values)


def accessibility_bus_address():
    return run("dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
               "/org/a11y/bus", "org.a11y.Bus.GetAddress").strip()


class Connection:
    """A connection to a bus (hello=True) or straight to a program's own server."""

    def __init__(self, address=None, hello=True):
        address = address or accessibility_bus_address()
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(PATIENCE)
        self.socket.connect(self._path(address))
        self.serial = 0
        self.inbox = bytearray()
        self._authenticate()
        self.name = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "Hello").values[0] if hello else None

    @staticmethod
    def _path(address):
        transport, _, rest = address.split(";")[0].partition(":")
        if transport != "unix":
            raise ValueError("not a Unix socket address: %s" % address)
        keys = dict(part.split("=", 1) for part in rest.split(","))
        if "path" in keys:
            return _unescape(keys["path"])
        return "\0" + _unescape(keys["abstract"])

    def _authenticate(self):
        uid = str(os.getuid()).encode().hex()
        self.socket.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        line = self._line()
        if not line.startswith(b"OK "):
            raise AssertionError("the bus refused the client: %r" % line)
        self.socket.sendall(b"BEGIN\r\n")

    def _line(self):
        while b"\r\n" not in self.inbox:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise AssertionError("the connection closed during authentication")
            self.inbox += chunk
        line, _, rest = bytes(self.inbox).partition(b"\r\n")
        self.inbox = bytearray(rest)
        return line

    def send(self, destination, path, interface, member, signature="", args=(), flags=0):
        """Sends a method call and returns its serial without waiting for the answer."""
        self.serial += 1
        fields = {PATH: path, MEMBER: member}
        if interface:
            fields[INTERFACE] = interface
        if destination:
            fields[DESTINATION] = destination
        self.socket.sendall(message(CALL, self.serial, fields, signature, args, flags))
        return self.serial

    def call(self, destination, path, interface, member, signature="", args=(),
             patience=PATIENCE):
        """Sends a method call and waits for its answer (signals and other answers skipped)."""
        serial = self.send(destination, path, interface, member, signature, args)
        deadline = time.monotonic() + patience
        while True:
            reply = self.receive(deadline - time.monotonic())
            if reply is None:
                raise AssertionError("no answer to %s.%s within %.0f s" % (interface, member,
                                                                            patience))
            if reply.kind in (RETURN, ERROR) and reply.fields.get(REPLY_SERIAL) == serial:
                return reply

    def receive(self, patience):
        """The next whole message, or None when none came in time or the peer hung up."""
        deadline = time.monotonic() + max(patience, 0)
        while True:
            parsed = self._parse()
            if parsed:
                return parsed
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.socket], [], [], left)[0]:
                return None
            chunk = self.socket.recv(65536)
            if not chunk:
                return None
            self.inbox += chunk

    def _parse(self):
        if len(self.inbox) < 16:
            return None
        _, kind, _, _, body_length, _, fields_length = struct.unpack_from("<cBBBIII", self.inbox)
        header_end = 16 + fields_length
        header_end += -header_end % 8
        total = header_end + body_length
        if len(self.inbox) < total:
            return None
        data = bytes(self.inbox[:total])
        del self.inbox[:total]
        reader = _Reader(data, 12)
        fields = {code: variant.value for code, variant in reader.read("a(yv)")}
        body = _Reader(data[header_end:])
        values = [body.read(part) for part in split_types(fields.get(SIGNATURE, ""))]
        return Reply(kind, fields, values)

    def name_of(self, pid):
        """The unique bus name of the program with this process id."""
        names = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "ListNames").values[0]
        for name in names:
            if not name.startswith(":"):
                continue
            reply = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", [name])
            if not reply.error and reply.values[0] == pid:
                return name
        raise AssertionError("no connection of process %d on the bus" % pid)

    def close(self):
        self.socket.close()


def _unescape(value):
    """A D-Bus address value with its %xx escapes undone."""
    raw, i = bytearray(), 0
    while i < len(value):
        if value[i] == "%":
            raw.append(int(value[i + 1:i + 3], 16))
            i += 3
        else:
            raw += value[i].encode()
            i += 1
    return raw.decode()
