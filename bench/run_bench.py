#!/usr/bin/env python3
"""Times vldstrc against cat, the I/O floor, on generated sources and on the shipped example.

For each source size it generates VLDDLL.STR in a temporary directory, then runs, alternately,
`vldstrc` (which writes VLDRES.STR) and `cat VLDDLL.STR > copy` on the same file, and prints the
median wall time of each, their ratio and the peak resident memory of vldstrc. The 992-string
example is timed the same way, many more times, since process start-up is its whole cost.
Finally it runs the micro-benchmarks of the decoder and the line reader. Every figure is checked
against its target at the end. Not part of CI: timings belong to a quiet machine, not a test.

Usage: bench/run_bench.py [--build-dir DIR] [--runs N] [--example-runs N] [--sizes MiB,...]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1 << 20
SEED = 4

# Targets of the run.
MAX_RATIO = 1.3  # vldstrc / cat on the 64 MiB and 512 MiB sources
HARD_RATIO = 1.5  # the line that must hold in any case
MAX_EXAMPLE_RATIO = 1.2  # the whole process on the 992-string example
MAX_RSS_KIB = 4 * 1024
MAX_RSS_SPREAD_KIB = 1024
MIN_BYTES_PER_SECOND = 2e9  # decoder on plain lines, line reader


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DVLDSTRC_BENCH=ON", "-DVLDSTRC_BUILD_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "8"], check=True,
                   stdout=subprocess.DEVNULL)


def run_timed(measure_run, argv, cwd, stdout_name):
    """Runs argv in cwd with stdout to a file it creates or empties; returns seconds, KiB, code."""
    out = subprocess.run([measure_run, stdout_name] + argv, cwd=cwd, check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0]), int(out[1]), int(out[2])


def compare(tools, work, runs):
    """Alternates vldstrc and cat in `work`; returns their medians, vldstrc's RSS and status."""
    vldstrc, measure_run = tools
    cat = shutil.which("cat")
    dd = shutil.which("dd")
    ours, floor, rss, codes, user_copy = [], [], [], set(), []
    for _ in range(runs):
        seconds, kib, code = run_timed(measure_run, [vldstrc], work, "console.txt")
        ours.append(seconds)
        rss.append(kib)
        codes.add(code)
        seconds, _, _ = run_timed(measure_run, [cat, "VLDDLL.STR"], work, "copy")
        floor.append(seconds)
        # For reference only: a copy through user space in 64 KiB reads and writes, the least
        # that any program must pay that looks at every byte (cat copies inside the kernel).
        seconds, _, _ = run_timed(measure_run, [dd, "if=VLDDLL.STR", "bs=64K", "status=none"],
                                  work, "copy")
        user_copy.append(seconds)
    return (statistics.median(ours), statistics.median(floor), max(rss), codes,
            statistics.median(user_copy))


def line_count(path):
    with open(path, "rb") as f:
        return f.read().count(b"\n")


def write_example(path, make_source, work):
    """The shipped example, or, until there is one, the first 992 lines of a generated source."""
    shipped = os.path.join(ROOT, "examples", "VLDDLL.STR")
    if os.path.exists(shipped):
        shutil.copyfile(shipped, path)
        return "example"
    scratch = os.path.join(work, "scratch.str")
    subprocess.run([make_source, str(MIB), str(SEED), scratch], check=True)
    with open(scratch, "rb") as f:
        lines = f.read().split(b"\n")[:992]
    os.remove(scratch)
    with open(path, "wb") as f:
        f.write(b"\n".join(lines) + b"\n\x1a")
    return "992 generated"


def micro_benchmarks(build_dir):
    out = subprocess.run([os.path.join(build_dir, "bench", "vldstrc_micro_bench"),
                          "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    rates = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rates[b["run_name"]] = b["bytes_per_second"]
    return rates


def fmt_size(size):
    return f"{size // MIB} MiB" if size >= MIB else f"{size // 1024} KiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--example-runs", type=int, default=301)
    parser.add_argument("--sizes", default="1,64,512", help="source sizes in MiB")
    args = parser.parse_args()

    build(args.build_dir)
    vldstrc = os.path.join(args.build_dir, "vldstrc")
    tools = (vldstrc, os.path.join(args.build_dir, "bench", "measure_run"))
    make_source = os.path.join(args.build_dir, "bench", "make_source")
    sizes = [int(s) * MIB for s in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="vldstrc-bench-")
    need = 3 * max(sizes) + 64 * MIB
    if shutil.disk_usage(work).free < need:
        sys.exit(f"need {need // MIB} MiB free in {tempfile.gettempdir()}")
    source = os.path.join(work, "VLDDLL.STR")
    rows, failures = [], []
    try:
        # Memory must not grow with the input: the smallest source (too few strings, so a
        # failing run) starts the range.
        subprocess.run([make_source, "1024", str(SEED), source], check=True)
        _, _, small_rss, _, _ = compare(tools, work, 3)
        all_rss = [small_rss]
        rows.append(("1 KiB", line_count(source), None, None, small_rss, None))

        kind = write_example(source, make_source, work)
        ours, floor, rss, codes, user_copy = compare(tools, work, args.example_runs)
        all_rss.append(rss)
        rows.append((f"992 ({kind})", line_count(source), ours, floor, rss, user_copy))
        if codes != {0}:
            failures.append(f"vldstrc failed on the example: exit {sorted(codes)}")
        if ours / floor > MAX_EXAMPLE_RATIO:
            failures.append(f"example ratio {ours / floor:.2f} > {MAX_EXAMPLE_RATIO}")

        for size in sizes:
            subprocess.run([make_source, str(size), str(SEED), source], check=True)
            ours, floor, rss, codes, user_copy = compare(tools, work, args.runs)
            all_rss.append(rss)
            rows.append((fmt_size(size), line_count(source), ours, floor, rss, user_copy))
            if codes != {0}:
                failures.append(f"vldstrc failed on {fmt_size(size)}: exit {sorted(codes)}")
            if size >= 64 * MIB and ours / floor > MAX_RATIO:
                level = "MUST-HOLD LINE BROKEN" if ours / floor > HARD_RATIO else "over target"
                failures.append(f"{fmt_size(size)} ratio {ours / floor:.2f} > {MAX_RATIO} "
                                f"({level})")
    finally:
        shutil.rmtree(work)

    print(f"{'source':<22}{'lines':>10}{'vldstrc s':>11}{'cat s':>9}{'ratio':>7}{'peak RSS':>12}"
          f"{'dd 64K s':>10}{'vs dd':>7}")
    for name, lines, ours, floor, rss, user_copy in rows:
        if ours is None:
            print(f"{name:<22}{lines:>10}{'(too few strings, exit 1)':>27}{rss / 1024:>8.2f} MiB")
            continue
        print(f"{name:<22}{lines:>10}{ours:>11.4f}{floor:>9.4f}{ours / floor:>7.2f}"
              f"{rss / 1024:>8.2f} MiB{user_copy:>10.4f}{ours / user_copy:>7.2f}")
    spread = max(all_rss) - min(all_rss)
    print(f"peak RSS from {min(all_rss) / 1024:.2f} to {max(all_rss) / 1024:.2f} MiB "
          f"(spread {spread / 1024:.2f} MiB)")
    if max(all_rss) >= MAX_RSS_KIB:
        failures.append(f"peak RSS {max(all_rss) / 1024:.2f} MiB >= 4 MiB")
    if spread > MAX_RSS_SPREAD_KIB:
        failures.append(f"peak RSS spread {spread / 1024:.2f} MiB > 1 MiB")

    rates = micro_benchmarks(args.build_dir)
    print(f"\n{'micro-benchmark (median of 5)':<32}{'GB/s':>8}")
    for name, rate in rates.items():
        print(f"{name:<32}{rate / 1e9:>8.2f}")
    for name in ("BM_DecodePlainLines", "BM_ReadSourceLines"):
        if rates.get(name, 0) < MIN_BYTES_PER_SECOND:
            failures.append(f"{name} {rates.get(name, 0) / 1e9:.2f} GB/s < 2 GB/s")

    print()
    if failures:
        for failure in failures:
            print("target missed: " + failure)
        return 1
    print("every target met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
