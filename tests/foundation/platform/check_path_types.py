#!/usr/bin/env python3
"""The type-aware half of the path text check (check_path_text.sh is the grep).

Runs the matchers of path_types.query with clang-query over every product
translation unit of a build's compile database (the clang tree's, and the
mingw-w64 cross-build's for the units only Windows compiles): everything outside
tests/, bench/, fuzz/, the build folders, the seam (foundation/platform/) and
its Qt half (qt/qt_paths.*). A path made from, assigned, appended or joined
with a std::string, a std::string_view or a char pointer that is no string
literal, or read back with string() and its kin, fails the check; so does a
unit that clang cannot read or parse, since it went unchecked.

    check_path_types.py BUILD_DIR [-j JOBS] [--cache DIR]
    check_path_types.py --self-test        prove the matchers on the samples

Units that include no <filesystem> cannot touch a path and are not parsed.
Each unit's verdict is kept (in ~/.cache/velmora-path-types, or --cache)
under a digest of its command, the query, clang-query's version and the
content of every file the unit reads, so a run parses only the units whose
sources changed since any clone's last run.
"""
import argparse
import concurrent.futures
import glob
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
QUERY = os.path.join(HERE, "path_types.query")
SAMPLE = os.path.join(HERE, "path_types_sample.cpp")
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
CLANG_QUERY = "clang-query-14"
SCAN_DEPS = "clang-scan-deps-14"
# The seam and the harnesses; nothing there is checked.
SKIPPED = re.compile(
    r"^(tests|bench|fuzz|build[^/]*)/|^foundation/platform/|^qt/qt_paths\.(cpp|h)$")
# The header that declares std::filesystem::path.
PATH_HEADER = re.compile(r"/bits/fs_path\.h$")
FINDING = re.compile(r'^(/[^:]+):(\d+):(\d+): note: "([^"]+)" binds here$')
ERROR = re.compile(r"^(/[^:]+:\d+:\d+: )?(fatal )?error: ")
# Units per clang-query: it reads every unit before matching, so a batch
# shares the start-up and keeps the memory small.
BATCH = 4
KEPT_DAYS = 30


def product_file(path):
    return path.startswith(ROOT + "/") and not SKIPPED.search(os.path.relpath(path, ROOT))


def run_query(database_dir, files):
    """The findings {(file, line, column, what)} and the errors of one clang-query run."""
    done = subprocess.run(
        [CLANG_QUERY, "-p", database_dir, "-f", QUERY, "--extra-arg=-w"] + files,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    findings, errors = set(), []
    for line in done.stdout.splitlines():
        found = FINDING.match(line)
        if found:
            findings.add((os.path.normpath(found[1]), int(found[2]), int(found[3]), found[4]))
        elif ERROR.match(line):
            errors.append(line)
    if done.returncode != 0 and not errors:
        errors.append("clang-query ended with exit %d on %s" % (done.returncode, " ".join(files)))
    return findings, errors


def self_test():
    expected = set()
    with open(SAMPLE, encoding="utf-8") as sample:
        for number, line in enumerate(sample, 1):
            if line.rstrip().endswith("// flagged"):
                expected.add(number)
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "compile_commands.json"), "w") as database:
            json.dump([{"directory": scratch, "file": SAMPLE,
                        "arguments": ["clang++", "-std=c++20", "-c", SAMPLE]}], database)
        findings, errors = run_query(scratch, [SAMPLE])
    reported = {line for _, line, _, _ in findings}
    status = 0
    for error in errors:
        print("path type check: the samples do not parse: " + error)
        status = 1
    for line in sorted(expected - reported):
        print("path type check: sample line %d was not flagged" % line)
        status = 1
    for line in sorted(reported - expected):
        print("path type check: sample line %d is allowed but was flagged" % line)
        status = 1
    if status == 0:
        print("path type check: all %d forbidden samples flagged, every allowed one passed"
              % len(expected))
    return status


def for_clang(entry, path):
    """The compile command as clang reads it. A mingw-w64 command (the Windows
    cross-build) gets its target and the cross compiler's C++ headers, which
    clang does not find by itself."""
    command = entry.get("arguments") or shlex.split(entry["command"])
    compiler = os.path.basename(command[0])
    if "mingw32" in compiler:
        triple = compiler.split("-g++")[0]
        threads = compiler.rsplit("-", 1)[1] if compiler.endswith(("-posix", "-win32")) else "*"
        found = sorted(glob.glob("/usr/lib/gcc/%s/*-%s/include/c++" % (triple, threads)) or
                       glob.glob("/usr/lib/gcc/%s/*/include/c++" % triple))
        headers = [found[-1], os.path.join(found[-1], triple), os.path.join(found[-1], "backward")]
        # The clang beside clang-query, so that its own headers are found.
        tools = os.path.dirname(os.path.realpath(shutil.which(CLANG_QUERY)))
        clang = os.path.join(tools, "clang++")
        command = ([clang, "--target=" + triple, "-nostdinc++"] +
                   [flag for header in headers for flag in ("-isystem", header)] + command[1:])
    return {"directory": entry["directory"], "file": path, "arguments": command}


def product_units(build_dir):
    """The product's compile commands, one per source file."""
    with open(os.path.join(build_dir, "compile_commands.json")) as database:
        entries, seen = [], set()
        for entry in json.load(database):
            path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            if product_file(path) and path not in seen:
                seen.add(path)
                entries.append(for_clang(entry, path))
    return entries


def scan(entries, jobs):
    """{unit: the files it reads} from clang-scan-deps, and what it could not read."""
    with tempfile.TemporaryDirectory() as scratch:
        database = os.path.join(scratch, "compile_commands.json")
        with open(database, "w") as out:
            json.dump(entries, out)
        done = subprocess.run(
            [SCAN_DEPS, "-compilation-database", database, "-format=experimental-full",
             "-j", str(jobs)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            errors="replace")
    units = {unit["input-file"]: [os.path.normpath(f) for f in unit["file-deps"]]
             for unit in json.loads(done.stdout or "{}").get("translation-units", [])}
    return units, [line for line in done.stderr.splitlines() if line.strip()]


class Verdicts:
    """Each unit's findings, kept under a digest of everything that decides them."""

    def __init__(self, folder, build_dir):
        self.folder = folder
        self.build_dir = build_dir
        self.digests = {}
        os.makedirs(folder, exist_ok=True)
        with open(QUERY, "rb") as query:
            self.salt = hashlib.sha256(query.read())
        self.salt.update(subprocess.run([CLANG_QUERY, "--version"],
                                        stdout=subprocess.PIPE).stdout)

    # Files are named relative to the checkout and the build folder, so
    # another clone of the same sources finds the same verdicts.
    def relative(self, text):
        return text.replace(self.build_dir, "<build>").replace(ROOT, "<root>")

    def digest(self, path):
        if path not in self.digests:
            with open(path, "rb") as content:
                self.digests[path] = hashlib.sha256(content.read()).hexdigest()
        return self.digests[path]

    def place(self, entry, files):
        key = self.salt.copy()
        key.update(self.relative(json.dumps([entry["arguments"], entry["directory"]])).encode())
        for f in files:
            key.update(("\0%s\0%s" % (self.relative(f), self.digest(f))).encode())
        return os.path.join(self.folder, key.hexdigest() + ".json")

    def load(self, place):
        try:
            with open(place) as stored:
                found = [(os.path.join(ROOT, f), line, column, what)
                         for f, line, column, what in json.load(stored)]
            os.utime(place)
            return found
        except (OSError, ValueError):
            return None

    def store(self, place, found):
        with open(place + ".part", "w") as out:
            json.dump([(os.path.relpath(f, ROOT), line, column, what)
                       for f, line, column, what in found], out)
        os.replace(place + ".part", place)

    def forget_old(self):
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            try:
                if time.time() - os.path.getmtime(path) > KEPT_DAYS * 86400:
                    os.remove(path)
            except OSError:
                pass


def check(build_dir, cache, jobs):
    build_dir = os.path.abspath(build_dir)
    entries = product_units(build_dir)
    units, scan_errors = scan(entries, jobs)
    status = 0
    unread = [entry["file"] for entry in entries if entry["file"] not in units]
    if unread:
        print("path type check: %d units could not be read (a generated header missing?):"
              % len(unread))
        print("\n".join((scan_errors or unread)[:40]))
        status = 1

    verdicts = Verdicts(cache, build_dir)
    found, pending = {}, []
    for entry in entries:
        files = units.get(entry["file"])
        if files is None or not any(PATH_HEADER.search(f) for f in files):
            continue
        place = verdicts.place(entry, files)
        kept = verdicts.load(place)
        if kept is None:
            pending.append((entry, place))
        else:
            found[entry["file"]] = kept

    errors = []

    def parse(batch):
        # A database of the batch's units only: clang-query reads all of it.
        with tempfile.TemporaryDirectory() as scratch:
            with open(os.path.join(scratch, "compile_commands.json"), "w") as out:
                json.dump([entry for entry, _ in batch], out)
            findings, failed = run_query(scratch, [entry["file"] for entry, _ in batch])
        errors.extend(failed)
        for entry, place in batch:
            # A unit answers for what lies in its own files. A batch that did
            # not parse keeps no verdict: the next run parses it again.
            own = set(units[entry["file"]])
            found[entry["file"]] = sorted(f for f in findings if f[0] in own)
            if not failed:
                verdicts.store(place, found[entry["file"]])

    batches = [pending[i:i + BATCH] for i in range(0, len(pending), BATCH)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(parse, batches))
    verdicts.forget_old()

    for error in sorted(set(errors)):
        print("path type check: not parsed: " + error)
        status = 1
    shown = sorted({tuple(f) for unit in found.values() for f in unit if product_file(f[0])})
    if shown:
        print("Text and paths meet outside the platform seam (use platform::to_path, path_text,")
        print("generic_path_text, or qt_paths):")
        for path, line, column, what in shown:
            print("%s:%d:%d: %s" % (os.path.relpath(path, ROOT), line, column, what))
        status = 1
    print("path type check: %d units read <filesystem> (%d parsed, %d unchanged since a "
          "run), %d do not" % (len(found), len(pending), len(found) - len(pending),
                               len(entries) - len(found) - len(unread)))
    return status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("-j", "--jobs", type=int,
                        default=int(os.environ.get("VELMORA_JOBS") or os.cpu_count() or 1))
    parser.add_argument("--cache", default=os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
        "velmora-path-types"))
    args = parser.parse_args()
    for tool in (CLANG_QUERY, SCAN_DEPS):
        if not shutil.which(tool):
            print("path type check: %s is missing (bash scripts/deps.sh test installs it)" % tool)
            return 2
    if args.self_test:
        return self_test()
    if not args.build_dir:
        parser.error("give a build folder with compile_commands.json, or --self-test")
    return check(args.build_dir, args.cache, max(1, args.jobs))


if __name__ == "__main__":
    sys.exit(main())
