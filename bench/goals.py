#!/usr/bin/env python3
"""The benchmark goals, how each bench program is run, and the table of
figures against goals that scripts/bench.sh prints at the end.

usage: bench/goals.py plan BUILD RESULTS   one line per bench program to run:
                                          name TAB command TAB arguments...
       bench/goals.py table BUILD RESULTS  the table of goals

Every program the build lists in BUILD/bench/programs.txt is run; a new one
needs an entry in RUNS only when it takes arguments of its own, and one line
in GOALS for each goal it measures.
"""
import json
import os
import re
import sys

# Extra arguments, or a whole command, per program. Every Google Benchmark
# program also gets --benchmark_format=json --benchmark_out=RESULTS/NAME.json.
# The shorter minimum times keep the whole run to a few minutes.
RUNS = {
    "dictionary_lookup": ["--benchmark_min_time=0.2"],
    "engine_lookup": ["--benchmark_min_time=0.2"],
    # Ours beside Debian's openpyxl and xlrd in one run, with Debian's own python.
    "excel_preview": {"command": ["/usr/bin/python3", "{source}/bench/excel/compare.py",
                                  "{build}", "--out", "{results}"]},
}

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class Missing(Exception):
    """The figure could not be taken: a short word for the table, and why."""

    def __init__(self, word, why=""):
        super().__init__(word)
        self.word, self.why = word, why


class Results:
    def __init__(self, build, folder):
        self.folder = folder
        listed = os.path.join(build, "bench", "programs.txt")
        self.programs = open(listed).read().split() if os.path.exists(listed) else []
        self.cache = {}

    def find(self, pattern):
        """The first built program whose name matches pattern."""
        for name in self.programs:
            if re.fullmatch(pattern, name):
                return name
        raise Missing("not built")

    def load(self, program, file=None):
        path = os.path.join(self.folder, file or program + ".json")
        if path not in self.cache:
            if not os.path.exists(path):
                log = os.path.join(self.folder, program + ".log")
                if os.path.exists(log):
                    raise Missing("failed", "no results; see " + log)
                raise Missing("not run")
            with open(path) as f:
                self.cache[path] = json.load(f)
        return self.cache[path]

    def entries(self, program, pattern):
        """The runs whose name matches pattern: medians where repeated, else each run."""
        found = [b for b in self.load(program)["benchmarks"]
                 if re.search(pattern, label(b), re.I)
                 and not b.get("error_occurred")]
        medians = [b for b in found if b.get("aggregate_name") == "median"]
        found = medians or [b for b in found if b.get("run_type", "iteration") == "iteration"]
        if not found:
            raise Missing("no figure", f"no run named like /{pattern}/ in {program}")
        return found


def seconds(entry):
    return entry["real_time"] * UNITS[entry.get("time_unit", "ns")]


ADDED = re.compile(r"/(iterations|repeats|min_time|min_warmup_time|threads):[^/]*"
                   r"|/(real_time|manual_time|process_time)(?=/|$)")


def label(entry):
    """The run's name without the parts Google Benchmark adds (repeats:5, manual_time...)."""
    return ADDED.sub("", entry.get("run_name", entry["name"]))


# Figures: each takes the results and the program and gives (value, note).

def slowest(pattern, scale):
    """The slowest of the matching runs, in units of scale seconds."""
    def figure(r, program):
        worst = max(r.entries(program, pattern), key=seconds)
        return seconds(worst) / scale, label(worst)
    return figure


def counter(pattern, name, note=None):
    def figure(r, program):
        entry = r.entries(program, pattern)[0]
        if name not in entry:
            raise Missing("no figure", f"{label(entry)} has no counter {name}")
        return entry[name], note(entry) if note else ""
    return figure


def speedup(slow, fast):
    """How many times faster the run named fast is than the one named slow."""
    def figure(r, program):
        a, b = r.entries(program, slow)[0], r.entries(program, fast)[0]
        return seconds(a) / seconds(b), f"{ms(seconds(b))} vs {ms(seconds(a))}"
    return figure


def dictionary_cold(r, program):
    """The worst cold/floor ratio over the prefix sets (role, script, length)."""
    ratios = {}
    for entry in r.entries(program, r"^cold/"):
        suffix = label(entry)[len("cold/"):]
        floor = r.entries(program, "^floor/" + re.escape(suffix) + "$")[0]
        ratios[suffix] = seconds(entry) / seconds(floor)
    worst = max(ratios, key=ratios.get)
    within = sum(1 for v in ratios.values() if v <= 3)
    return ratios[worst], f"worst {worst}; {within} of {len(ratios)} prefix sets within 3x"


def excel(book, other):
    def figure(r, program):
        row = r.load(program, "excel_compare.json")[book]
        return row["ratio"], f"{ms(row['velmora_s'])} vs {other} {ms(row['other_s'])}"
    return figure


def popup_p95(entry):
    return f"p95 {entry['p95_ms']:.1f} ms" if "p95_ms" in entry else "no p95 counter"


# label, program (a pattern over the built programs), figure, "<=" or ">=", goal, unit
GOALS = [
    ("dictionary: cold lookup / floor query", "dictionary_lookup", dictionary_cold, "<=", 3, "x"),
    ("dictionary: warm lookup (slowest prefix set)", "dictionary_lookup",
     slowest(r"^warm/", 1e-6), "<=", 50, "us"),
    ("engine: warm merge lookup, 2 chars, 200k aliases", "engine_lookup",
     slowest(r"^merge/synthetic/\w+/2/warm$", 1e-3), "<=", 1, "ms"),
    ("hook procedure per armed key (down + up)", "engine_lookup",
     slowest(r"^hook/armed", 1e-6), "<=", 1, "us"),
    ("keystroke -> popup visible, median", "inline_popup",
     counter(r"^popup/keystroke_to_visible", "median_ms", popup_p95), "<=", 106.7, "ms"),
    ("Excel .xlsx preview, times faster than openpyxl", "excel_preview",
     excel("bench.xlsx", "openpyxl"), ">=", 10, "x"),
    ("Excel .xls preview, times faster than xlrd", "excel_preview",
     excel("bench.xls", "xlrd"), ">=", 10, "x"),
    ("update download, speed vs curl|tee|sha256sum", "bench_updates",
     speedup(r"^BM_CurlTeeSha256sum", r"^BM_ProgramDownload"), ">=", 0.9, "x"),
    ("knowledge: pooled call, times faster than curl", "bench_knowledge",
     speedup(r"^BM_CurlNewConnection", r"^BM_PooledTerms"), ">=", 5, "x"),
    ("knowledge: median pooled call", "bench_knowledge",
     counter(r"^BM_PooledTerms", "median_us"), "<=", 200, "us"),
    ("showcase: load + validate + index, 100,000 products", "bench_showcase",
     slowest(r"^BM_Load$", 1), "<=", 2, "s"),
    ("showcase: load's peak memory / catalog JSON size", "bench_showcase",
     counter(r"^BM_Load$", "peak_ratio",
             lambda e: f"{e['peak_bytes'] / 1e6:.0f} MB for {e['json_bytes'] / 1e6:.0f} MB"),
     "<=", 2, "x"),
    ("showcase: find over 100,000 products (slowest query)", "bench_showcase",
     slowest(r"^find/", 1e-3), "<=", 20, "ms"),

    ("showcase page: first page of 100,000 products", "bench_showcase_page",
     slowest(r"^showcase_page/first_page", 1e-3), "<=", 50, "ms"),
    ("showcase page: re-filter on a keystroke", "bench_showcase_page",
     slowest(r"^showcase_page/keystroke", 1e-3), "<=", 50, "ms"),
    ("hotkey text: refuse a value of 80,000 distinct parts", "bench_hotkeys",
     slowest(r"^RefuseDistinctParts/80000$", 1e-3), "<=", 100, "ms"),
    ("JSON: parse a 2 MB object of 200,000 members", r".*json.*",
     slowest(r"200000|200k|200_000|2\s*MB|2\s*MiB|2097152|members", 1e-3), "<=", 100, "ms"),
]


def ms(value):
    """A time in seconds as us or ms, to three figures or the whole unit."""
    number, unit = (value * 1e6, "us") if value < 1e-3 else (value * 1e3, "ms")
    return f"{number:.0f} {unit}" if number >= 100 else f"{number:.3g} {unit}"


def amount(value, unit):
    text = f"{value:.4g}" if abs(value) < 10000 else f"{value:.0f}"
    return text + unit if unit == "x" else f"{text} {unit}"


def plan(build, results):
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    fill = {"source": source, "build": build, "results": results}
    for name in Results(build, results).programs:
        run = RUNS.get(name, [])
        if isinstance(run, dict):
            command = run["command"]
        else:
            command = [os.path.join(build, "bench", name), "--benchmark_format=json",
                       "--benchmark_out=" + os.path.join(results, name + ".json"),
                       "--benchmark_out_format=json"] + run
        print("\t".join([name] + [word.format(**fill) for word in command]))


def table(build, results):
    r = Results(build, results)
    rows, met, measured = [], 0, 0
    for name, program, figure, direction, goal, unit in GOALS:
        target = f"{direction} {amount(goal, unit)}"
        try:
            value, note = figure(r, r.find(program))
        except Missing as missing:
            rows.append((name, missing.word, target, "-", "", missing.why))
            continue
        except (KeyError, ValueError, TypeError, ZeroDivisionError) as why:
            rows.append((name, "unreadable", target, "-", "", repr(why)))
            continue
        measured += 1
        ratio = value / goal if direction == "<=" else goal / value
        met += ratio <= 1.0
        rows.append((name, amount(value, unit), target, f"{ratio:.2f}",
                     "met" if ratio <= 1.0 else "MISSED", note))
    head = ("goal", "figure", "goal", "ratio", "", "")
    widths = [max(len(row[i]) for row in rows + [head]) for i in range(5)]
    print("== benchmark goals (ratio: figure/goal for an upper limit, goal/figure for a lower "
          "one; <= 1.00 means met)")
    for row in [head] + rows:
        cells = [row[0].ljust(widths[0])] + [row[i].rjust(widths[i]) for i in range(1, 4)]
        print("  ".join(cells + [row[4].ljust(widths[4]), row[5]]).rstrip())
    others = [p for p in r.programs if not any(re.fullmatch(g[1], p) for g in GOALS)]
    if others:
        print("ran, with no goal in bench/goals.py: " + ", ".join(others))
    unmeasured = len(GOALS) - measured
    print(f"goals met: {met} of {len(GOALS)}"
          + (f" ({unmeasured} not measured)" if unmeasured else ""))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("plan", "table"):
        sys.exit(__doc__)
    (plan if sys.argv[1] == "plan" else table)(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
