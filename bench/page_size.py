#!/usr/bin/env python3
"""Measures the report at a glance on a pair with thousands of findings: the size of the HTML
page of `vldstr compare --format=html`, and the time and peak memory of that run beside the
text report's, and the statistics of `--statistics`.

Usage: bench/page_size.py [--build-dir DIR] [--strings N] [--skip-count]

It writes a pair of N strings (285000 unless given, some 9,500 findings) with bench/make_pair.py,
mutates the translation with bench/mutate_translation.py, drops one string at 40% and adds one
at 70% (a run shifted between), and runs vldstr on it. --skip-count leaves the strings lined up
by number, so that the shifted run's every string is a finding. The page must stay under 2 MiB.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAX_PAGE = 2 << 20


def run(argv, cwd, out_path):
    """Runs argv with its output in out_path; returns (seconds, peak RSS in KiB, exit status)."""
    start = time.monotonic()
    with open(out_path, "wb") as out:
        child = subprocess.Popen(argv, cwd=cwd, stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    return time.monotonic() - start, usage.ru_maxrss, child.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--strings", type=int, default=285000)
    parser.add_argument("--skip-count", action="store_true")
    args = parser.parse_args()
    vldstr = os.path.join(os.path.abspath(args.build_dir), "vldstr")
    with tempfile.TemporaryDirectory(prefix="vldstr-page-") as work:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_pair.py"),
                        str(args.strings), "REF.STR", "TR.STR"], cwd=work, check=True)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "mutate_translation.py"),
                        "TR.STR", "MUT.STR"], cwd=work, check=True)
        with open(os.path.join(work, "MUT.STR"), "rb") as f:
            lines = f.read().split(b"\r\n")
        del lines[len(lines) * 4 // 10]
        lines.insert(len(lines) * 7 // 10, b"Ein Text ohne Partner")
        with open(os.path.join(work, "MUT.STR"), "wb") as f:
            f.write(b"\r\n".join(lines))
        base = [vldstr, "compare"] + (["--skip", "count"] if args.skip_count else [])
        pair = ["REF.STR", "MUT.STR"]
        text = run(base + pair, work, os.path.join(work, "report.txt"))
        page = run(base + ["--format=html"] + pair, work, os.path.join(work, "report.html"))
        run(base + ["-q", "--statistics"] + pair, work, os.path.join(work, "statistics.txt"))
        with open(os.path.join(work, "report.txt"), "rb") as f:
            findings = sum(1 for line in f if b": error: " in line or b": warning: " in line)
        size = os.path.getsize(os.path.join(work, "report.html"))
        print(f"{args.strings} strings, {findings} findings")
        print(f"text report: {os.path.getsize(os.path.join(work, 'report.txt'))} bytes, "
              f"{text[0]:.2f} s, peak RSS {text[1] / 1024:.1f} MiB")
        print(f"html page:   {size} bytes, {page[0]:.2f} s, peak RSS {page[1] / 1024:.1f} MiB")
        with open(os.path.join(work, "statistics.txt"), encoding="utf-8") as f:
            sys.stdout.write(f.read())
    if size >= MAX_PAGE:
        print(f"target missed: the page is {size} bytes, not under {MAX_PAGE}")
        return 1
    print("the page is under 2 MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
