#!/usr/bin/python3
"""Times the preview of the bench workbooks by our program beside the same
preview done by Debian's python3-openpyxl (.xlsx) and python3-xlrd (.xls),
and prints the ratios and the peak memory of one preview each.

usage: bench/excel/compare.py BUILD_FOLDER [--out FOLDER]   (a Release build is fairest)
--out keeps the figures in FOLDER: excel_preview.json (our Google Benchmark
output) and excel_compare.json (each workbook's times, ratio and peak memory).
"""
import atexit
import hashlib
import io
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HEADERS = ["묶음코드", "묶음코드명칭", "구분", "하위코드", "하위코드명칭",
           "총투", "횟수", "일수", "용법", "급여구분"]
WARNING = re.compile(r"0매|\(\s*\)|\[\s*\]")
REPEATS = 5


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    names = book.sheetnames
    sheet = book["등록용어"] if "등록용어" in names else book[names[0]]
    if sheet.merged_cells.ranges:
        raise ValueError("merged")
    rows, formulas = [], set()
    for r, row in enumerate(sheet.iter_rows(max_col=20)):
        values = []
        for c, cell in enumerate(row):
            value = cell.value
            if isinstance(value, str) and value.startswith("="):
                formulas.add((r, c))
            values.append("" if value is None else value)
        rows.append(values)
    return rows, formulas


def read_xls(path):
    import xlrd
    from xlrd import compdoc
    data = open(path, "rb").read()
    log = io.StringIO()
    book = xlrd.open_workbook(file_contents=data, formatting_info=True, logfile=log)
    names = book.sheet_names()
    index = names.index("등록용어") if "등록용어" in names else 0
    sheet = book.sheet_by_index(index)
    if sheet.merged_cells:
        raise ValueError("merged")
    formulas = set()
    stream = compdoc.CompDoc(data, logfile=log).get_named_stream("Workbook")
    position, worksheet = 0, -1
    while position + 4 <= len(stream):
        kind = int.from_bytes(stream[position:position + 2], "little")
        length = int.from_bytes(stream[position + 2:position + 4], "little")
        record = stream[position + 4:position + 4 + length]
        position += 4 + length
        if kind == 0x0809 and len(record) >= 4 and record[2:4] == b"\x10\x00":
            worksheet += 1
        if kind == 0x0006 and worksheet == index and len(record) >= 4:
            formulas.add((int.from_bytes(record[0:2], "little"),
                          int.from_bytes(record[2:4], "little")))
    rows = [sheet.row_values(r) for r in range(sheet.nrows)]
    book.release_resources()
    return rows, formulas


def text(value):
    if isinstance(value, float):
        return repr(value).strip()
    return str(value).strip()


def preview(path):
    rows, formulas = (read_xls if path.endswith(".xls") else read_xlsx)(path)
    header = [text(v) for v in rows[0]]
    if header.count("단어") == 1:
        columns = {"하위코드명칭": header.index("단어")}
    else:
        columns = {h: header.index(h) for h in HEADERS if h in header}
    group = group_name = category = ""
    entries = []
    for p in range(1, len(rows)):
        row = rows[p]
        if all(text(v) == "" for v in row):
            continue
        get = lambda h: text(row[columns[h]]) if h in columns and columns[h] < len(row) else ""
        if get("묶음코드"):
            group, group_name, category = get("묶음코드"), get("묶음코드명칭"), ""
        elif get("묶음코드명칭"):
            group_name = get("묶음코드명칭")
        if get("구분"):
            category = get("구분")
        display, code = get("하위코드명칭"), get("하위코드")
        formula = (p, columns["하위코드명칭"]) in formulas
        errors = []
        if formula:
            errors.append("formula")
        if len(display) > 100 or any(ord(ch) < 32 or ord(ch) == 127 for ch in display):
            errors.append("length")
        warnings = ["warning"] if WARNING.search(display) else []
        entries.append({"row": p + 1, "group": group, "group_name": group_name,
                        "category": category, "code": code, "display": display,
                        "errors": errors, "warnings": warnings,
                        "skipped": not display and not formula})
    digest = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return {"filename": os.path.basename(path), "sha256": digest, "entries": entries}


def median_seconds(call, path):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        call(path)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def peak_kib(command):
    result = subprocess.run(["/usr/bin/time", "-v"] + command, capture_output=True, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    return int(match.group(1)) if match else -1


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--one":
        print(len(preview(sys.argv[2])["entries"]), "entries")
        return
    args = sys.argv[1:]
    results = None
    if "--out" in args and args.index("--out") + 1 < len(args):
        at = args.index("--out")
        results = args[at + 1]
        del args[at:at + 2]
    build = args[0] if args else "build/test"
    folder = tempfile.mkdtemp(prefix="velmora-excel-compare-")
    atexit.register(shutil.rmtree, folder, True)
    subprocess.run([os.path.join(build, "bench", "excel_bench_workbooks"), folder], check=True)
    out = subprocess.run([os.path.join(build, "bench", "excel_preview"),
                          "--benchmark_format=json"], check=True, capture_output=True, text=True)
    ours = {b["name"].split("/")[0]: b["real_time"] / 1000.0
            for b in json.loads(out.stdout)["benchmarks"]}
    figures = {}
    for name, bench, other, reader in (("bench.xlsx", "BM_PreviewXlsx", "openpyxl", read_xlsx),
                                       ("bench.xls", "BM_PreviewXls", "xlrd", read_xls)):
        path = os.path.join(folder, name)
        theirs = median_seconds(preview, path)
        their_read = median_seconds(reader, path)
        our_read = ours[bench.replace("Preview", "Read")]
        print(f"{name} reader alone: velmora {our_read * 1000:.1f} ms, {other} "
              f"{their_read * 1000:.1f} ms, ratio {their_read / our_read:.1f}x")
        our_peak = peak_kib([os.path.join(build, "bench", "excel_bench_workbooks"),
                             "--preview", path])
        their_peak = peak_kib([sys.executable, __file__, "--one", path])
        print(f"{name} ({os.path.getsize(path)} bytes): velmora {ours[bench] * 1000:.1f} ms, "
              f"{other} {theirs * 1000:.1f} ms, ratio {theirs / ours[bench]:.1f}x; "
              f"peak memory velmora {our_peak / 1024:.1f} MiB, {other} {their_peak / 1024:.1f} MiB")
        figures[name] = {"other": other, "velmora_s": ours[bench], "other_s": theirs,
                         "ratio": theirs / ours[bench], "velmora_read_s": our_read,
                         "other_read_s": their_read, "velmora_peak_kib": our_peak,
                         "other_peak_kib": their_peak}
    if results:
        os.makedirs(results, exist_ok=True)
        with open(os.path.join(results, "excel_preview.json"), "w") as f:
            f.write(out.stdout)
        with open(os.path.join(results, "excel_compare.json"), "w") as f:
            json.dump(figures, f, indent=2)


if __name__ == "__main__":
    main()
