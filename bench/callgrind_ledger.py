"""Reading callgrind's output files into an instruction ledger: costs by phase, by object file and
by function, and the calls that count (X round trips, symbol look-ups, allocations)."""

import os
import re
from collections import defaultdict

# callgrind names a compressed string "(id) name" the first time and "(id)" after.
_NAMED = re.compile(r"^\((\d+)\)(?: (.*))?$")


class Dump:
    """One callgrind output file: the instructions executed between two dumps."""

    def __init__(self, path):
        self.path = path
        self.trigger = ""  # what ended this part: "--dump-before=main", "Program termination"
        self.total = 0
        self.by_object = defaultdict(int)  # object file name -> instructions in it (self cost)
        self.by_function = defaultdict(int)  # function -> self cost
        self.calls = defaultdict(int)  # function -> times called
        self.inclusive = defaultdict(int)  # function -> cost of its calls, seen from its callers
        self.call_pairs = defaultdict(int)  # (caller, callee) -> times called
        self._read()

    def _read(self):
        names = {"ob": {}, "fn": {}}
        ob = fn = cfn = ""
        call_count = None
        with open(self.path, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                line = line.rstrip("\n")
                if not line:
                    continue
                first = line[0]
                if first.isdigit() or first in "+-*":
                    cost = int(line.split()[1]) if " " in line else 0
                    if call_count is not None:
                        self.calls[cfn] += call_count
                        self.call_pairs[(fn, cfn)] += call_count
                        if cfn != fn:
                            self.inclusive[cfn] += cost
                        call_count = None
                    else:
                        self.by_object[ob] += cost
                        self.by_function[fn] += cost
                    continue
                key, _, value = line.partition("=")
                if key in ("ob", "cob", "fn", "cfn"):
                    kind = key.lstrip("c")
                    match = _NAMED.match(value)
                    if match:
                        if match.group(2) is not None:
                            names[kind][match.group(1)] = match.group(2)
                        value = names[kind].get(match.group(1), value)
                    if key == "ob":
                        ob = os.path.basename(value)
                    elif key == "fn":
                        fn = value
                    elif key == "cfn":
                        cfn = value
                elif key == "calls":
                    call_count = int(value.split()[0])
                elif line.startswith("desc: Trigger:"):
                    self.trigger = line.split(":", 2)[2].strip()
                elif line.startswith("totals:") or line.startswith("summary:"):
                    self.total = int(line.split()[1])


def read_dumps(out_file):
    """The parts callgrind wrote for one run (out_file, out_file.1, ...), in the order written."""
    folder, base = os.path.split(out_file)
    parts = []
    for name in os.listdir(folder or "."):
        if name == base:
            parts.append((float("inf"), name))
        elif name.startswith(base + ".") and name[len(base) + 1 :].isdigit():
            parts.append((int(name[len(base) + 1 :]), name))
    return [Dump(os.path.join(folder, name)) for _, name in sorted(parts)]


def split_by_phase(dumps, phases, first_phase):
    """Each dump belongs to the phase that the previous dump's trigger began.

    phases maps a trigger (as callgrind writes it, e.g. "--dump-before=main") to the name of the
    phase it begins; a trigger that is not in the map keeps the phase that ran.
    Returns [(phase, [dumps])] in the order the phases first ran.
    """
    order = []
    grouped = defaultdict(list)
    phase = first_phase
    for dump in dumps:
        if phase not in grouped:
            order.append(phase)
        grouped[phase].append(dump)
        phase = phases.get(dump.trigger, phase)
    return [(name, grouped[name]) for name in order]


class Totals:
    """Dumps added up."""

    def __init__(self, dumps):
        self.total = sum(d.total for d in dumps)
        self.by_object = defaultdict(int)
        self.by_function = defaultdict(int)
        self.calls = defaultdict(int)
        self.inclusive = defaultdict(int)
        self.call_pairs = defaultdict(int)
        for dump in dumps:
            for table in ("by_object", "by_function", "calls", "inclusive", "call_pairs"):
                mine = getattr(self, table)
                for key, value in getattr(dump, table).items():
                    mine[key] += value

    def calls_to(self, *functions):
        return sum(self.calls.get(f, 0) for f in functions)

    def inclusive_of(self, *functions):
        return sum(self.inclusive.get(f, 0) for f in functions)
