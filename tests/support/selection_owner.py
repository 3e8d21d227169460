"""Another X client that hands out text the way a well-behaved, broken or hostile selection
owner does, for the tests of pastes into the real program.

  selection_owner.py own STATUS [--selection S] [--size N] [--text T] [--repeat R] [--piece B]
                                [--delay S] [--endless] [--stall-after K] [--mute]
                                [--latin1-only] [--misaddress FIELD]
      Owns the selection and answers every request for its text: in one property, or in INCR
      pieces of B bytes when B is set and the text is longer, each sent once the requestor has
      deleted the one before (after waiting --delay seconds). --endless never sends the closing
      empty piece; --stall-after K goes silent after K pieces; --mute never answers at all.
      --latin1-only offers only STRING, the text in Latin-1, and refuses UTF8_STRING.
      --misaddress FIELD first puts a decoy ("666") in the property asked for and sends the
      requestor a SelectionNotify with FIELD (requestor, selection, target or property) naming
      another window, selection, target or property; the real answer follows 0.3 s later.
  selection_owner.py unsolicited STATUS --window W [--property P] [--size N] [--incr]
                                [--piece B]
      Asks nothing and owns nothing: puts N bytes (or an INCR announcement of them) in
      property P of window W and sends W a SelectionNotify naming it, as if W had asked for
      the clipboard; then sends a piece each time W deletes the property.

The text is N copies of '7' unless --text gives it, R times over (R copies of --text). STATUS is a file rewritten after every
step with counts the test reads: owner (the owning window), requests, answers (requests
answered with text), pieces (non-empty pieces sent), finished (transfers ended with their empty
piece), sent (unsolicited notifications sent). The helper runs until it is killed."""

import argparse
import ctypes
import os
import select
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

CHUNK = 4 << 20  # bytes per ChangeProperty request, within the server's largest request


class Status:
    def __init__(self, path):
        self.path = path
        self.counts = {"owner": 0, "requests": 0, "answers": 0, "pieces": 0, "finished": 0,
                       "sent": 0}

    def add(self, key, amount=1):
        self.counts[key] += amount
        self.write()

    def write(self):
        temporary = self.path + ".new"
        with open(temporary, "w") as out:
            out.write("".join("%s %d\n" % item for item in self.counts.items()))
        os.replace(temporary, self.path)


class Bulk:
    """Large property values through libX11, which sends them in big requests (BIG-REQUESTS):
    this Python binding has only the core protocol's requests of at most 256 kB, and a server
    that appends to a property hundreds of times takes many seconds for 50 MB."""

    def __init__(self):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_char_p, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = x.XOpenDisplay(None)

    def put(self, window, prop, kind, data):
        """Writes data (bytes) into a property, and waits until the server has it all."""
        for start in range(0, max(len(data), 1), CHUNK):
            piece = data[start:start + CHUNK]
            self.x.XChangeProperty(self.display, window.id, prop, kind, 8,
                                   X.PropModeAppend if start else X.PropModeReplace, piece,
                                   len(piece))
        self.x.XSync(self.display, 0)


def notify(requestor, selection, target, prop, when):
    requestor.send_event(event.SelectionNotify(time=when, requestor=requestor, selection=selection,
                                               target=target, property=prop), event_mask=0)


class Transfer:
    """One INCR transfer to a requestor's property: the pieces still to send."""

    def __init__(self, requestor, prop, kind, text, args):
        self.requestor, self.prop, self.kind = requestor, prop, kind
        self.text, self.args = text, args
        self.offset = 0
        self.sent = 0
        self.due = None  # when the next piece goes out, once the last one was taken

    def next_piece(self):
        if self.args.endless:
            return b"7" * self.args.piece
        piece = self.text[self.offset:self.offset + self.args.piece]
        self.offset += len(piece)
        return piece


def own(d, args, status):
    root = d.screen().root
    window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = d.intern_atom(args.selection)
    utf8, targets, incr = (d.intern_atom(n) for n in ("UTF8_STRING", "TARGETS", "INCR"))
    encoding = "latin-1" if args.latin1_only else "utf-8"
    text = (args.text.encode(encoding) * args.repeat if args.text is not None
            else b"7" * args.size)
    offered = [Xatom.STRING] if args.latin1_only else [utf8, Xatom.STRING]
    window.set_selection_owner(selection, X.CurrentTime)
    d.sync()
    status.counts["owner"] = window.id
    status.write()
    transfers = {}
    bulk = Bulk()

    def send_due():
        now = time.monotonic()
        for key, t in list(transfers.items()):
            if t.due is None or t.due > now:
                continue
            t.due = None
            if args.stall_after is not None and t.sent >= args.stall_after:
                continue
            piece = t.next_piece()
            t.requestor.change_property(t.prop, t.kind, 8, piece, X.PropModeReplace)
            d.sync()  # counted once the server has it
            if piece:
                t.sent += 1
                status.add("pieces")
            else:
                del transfers[key]
                status.add("finished")

    while True:
        wait = [t.due for t in transfers.values() if t.due is not None]
        timeout = max(0.0, min(wait) - time.monotonic()) if wait else None
        if not d.pending_events():
            select.select([d.fileno()], [], [], timeout)
        while d.pending_events():
            e = d.next_event()
            if e.type == X.SelectionRequest:
                status.add("requests")
                answered = False
                if args.mute:
                    continue
                prop = e.property or e.target
                if e.target == targets:
                    e.requestor.change_property(prop, Xatom.ATOM, 32, [targets] + offered)
                elif e.target in offered:
                    if args.misaddress:
                        misaddress(d, e, prop, args.misaddress, window)
                    if args.piece and (len(text) > args.piece or args.endless):
                        e.requestor.change_attributes(event_mask=X.PropertyChangeMask)
                        e.requestor.change_property(prop, incr, 32, [len(text)])
                        transfers[(e.requestor.id, prop)] = Transfer(e.requestor, prop, e.target,
                                                                     text, args)
                    else:
                        bulk.put(e.requestor, prop, e.target, text)
                    answered = True
                else:
                    prop = X.NONE
                notify(e.requestor, e.selection, e.target, prop, e.time)
                d.sync()
                if answered:
                    status.add("answers")
            elif e.type == X.PropertyNotify and e.state == X.PropertyDelete:
                t = transfers.get((e.window.id, e.atom))
                if t:
                    t.due = time.monotonic() + args.delay
        send_due()


def misaddress(d, e, prop, field, own_window):
    """A decoy answer: the decoy text where the requestor will look, and a SelectionNotify
    with one field that names something else. Then a pause before the real answer."""
    e.requestor.change_property(prop, e.target, 8, b"666")
    fields = {"requestor": e.requestor, "selection": e.selection, "target": e.target,
              "property": prop}
    other = {"requestor": own_window, "selection": d.intern_atom("SECONDARY"),
             "target": d.intern_atom("TARGETS"), "property": d.intern_atom("_DECOY")}
    fields[field] = other[field]
    e.requestor.send_event(event.SelectionNotify(time=e.time, **fields), event_mask=0)
    d.sync()
    time.sleep(0.3)


def unsolicited(d, args, status):
    target = d.create_resource_object("window", args.window)
    prop = d.intern_atom(args.property)
    selection, utf8, incr = (d.intern_atom(n) for n in ("CLIPBOARD", "UTF8_STRING", "INCR"))
    target.change_attributes(event_mask=X.PropertyChangeMask)
    if args.incr:
        target.change_property(prop, incr, 32, [args.size])
    else:
        Bulk().put(target, prop, utf8, b"7" * args.size)
    notify(target, selection, utf8, prop, X.CurrentTime)
    d.sync()
    status.add("sent")
    left = args.size if args.incr else 0
    while True:
        e = d.next_event()
        if (e.type == X.PropertyNotify and e.state == X.PropertyDelete and e.atom == prop
                and left > 0):
            piece = min(left, args.piece)
            target.change_property(prop, utf8, 8, b"7" * piece, X.PropModeReplace)
            left -= piece
            d.sync()
            status.add("pieces")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["own", "unsolicited"])
    parser.add_argument("status")
    parser.add_argument("--selection", default="CLIPBOARD")
    parser.add_argument("--size", type=int, default=1)
    parser.add_argument("--text")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--latin1-only", action="store_true")
    parser.add_argument("--misaddress", choices=["requestor", "selection", "target", "property"])
    parser.add_argument("--piece", type=int, default=0)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--endless", action="store_true")
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--mute", action="store_true")
    parser.add_argument("--window", type=lambda s: int(s, 0))
    parser.add_argument("--property", default="CLIPBOARD")
    parser.add_argument("--incr", action="store_true")
    args = parser.parse_args()
    if args.mode == "unsolicited" and not args.piece:
        args.piece = 200_000
    status = Status(args.status)
    d = display.Display()
    (own if args.mode == "own" else unsolicited)(d, args, status)


if __name__ == "__main__":
    main()
