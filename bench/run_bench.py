#!/usr/bin/env python3
"""Times vldstrc against dd and cat on generated sources and on the shipped example.

For each source size it generates VLDDLL.STR in a temporary directory, then runs, in turn,
`vldstrc` (which writes VLDRES.STR), `cat VLDDLL.STR > copy-cat` and `dd if=VLDDLL.STR bs=64K >
copy-dd` on the same file, and prints the median wall time of each, vldstrc's ratio to both and its
peak resident memory. `dd bs=64K` is a copy through user space with no work at all, the least a
program that looks at every byte pays; this `cat` copies inside the kernel. The 992-string
example is timed the same way, many more times, since process start-up is its whole cost. On the
64 MiB source it also times `vldstr check` and `vldstr verify`, which read through the same line
reader (and those of another build with --baseline-build, for a before and after). Finally it
runs the micro-benchmarks. Every figure is checked against its target at the end. Not part of
CI: timings belong to a quiet machine, not a test.

Usage: bench/run_bench.py [--build-dir DIR] [--runs N] [--example-runs N] [--sizes MiB,...]
                          [--baseline-build DIR]
       bench/run_bench.py --vldstr [--vldstr-before REVISION] [--vldstr-runs N] [--sizes MiB,...]

With --vldstr it times vldstr instead: every command on the example, on the generated sources of
each size and on their tables, and on the inputs that used to make it grow (see vldstr_bench).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1 << 20
SEED = 4

# Targets of the run.
MAX_RATIO = 1.3  # vldstrc / dd bs=64K on the 64 MiB and 512 MiB sources: the goal
HARD_RATIO = 1.6  # the line that must hold in any case
MAX_EXAMPLE_RATIO = 1.2  # the whole process on the 992-string example, against cat
MAX_RSS_KIB = 4 * 1024
MAX_RSS_SPREAD_KIB = 1024
MIN_RATES = {  # bytes per second
    "BM_DecodePlainLines": 2e9,
    "BM_ReadSourceLines": 2e9,
    "BM_CompileInMemory/0": 3e9,  # the compile loop memory to memory, no escapes
    "BM_CompileInMemory/25": 2.5e9,  # the same, a quarter of the lines with escapes
}


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DVLDSTRC_BENCH=ON", "-DVLDSTRC_BUILD_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "6"], check=True,
                   stdout=subprocess.DEVNULL)


def run_timed(measure_run, argv, cwd, stdout_name):
    """Runs argv in cwd with stdout to a file it creates or empties; returns seconds, KiB, code."""
    out = subprocess.run([measure_run, stdout_name] + argv, cwd=cwd, check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0]), int(out[1]), int(out[2])


def compare(tools, work, runs):
    """Alternates vldstrc, cat and dd in `work`; returns the medians, vldstrc's RSS and status."""
    vldstrc, measure_run = tools
    cat = shutil.which("cat")
    dd = shutil.which("dd")
    ours, floor, rss, codes, user_copy = [], [], [], set(), []
    for _ in range(runs):
        seconds, kib, code = run_timed(measure_run, [vldstrc], work, "console.txt")
        ours.append(seconds)
        rss.append(kib)
        codes.add(code)
        # Each program writes a file of its own, so that each empties a file that it wrote a
        # round before, as vldstrc does, and none waits for the write-back of another's.
        seconds, _, _ = run_timed(measure_run, [cat, "VLDDLL.STR"], work, "copy-cat")
        floor.append(seconds)
        # A copy through user space in 64 KiB reads and writes, the least that any program must
        # pay that looks at every byte (cat copies inside the kernel).
        seconds, _, _ = run_timed(measure_run, [dd, "if=VLDDLL.STR", "bs=64K", "status=none"],
                                  work, "copy-dd")
        user_copy.append(seconds)
    return (statistics.median(ours), statistics.median(floor), max(rss), codes,
            statistics.median(user_copy))


def time_vldstr(build_dir, measure_run, work, runs):
    """Median wall times of `vldstr check` and `vldstr verify` on the source in `work`."""
    vldstr = os.path.join(build_dir, "vldstr")
    times = {}
    for command in ("check", "verify"):
        runs_seconds = [run_timed(measure_run, [vldstr, command], work, "vldstr.txt")[0]
                        for _ in range(runs)]
        times[command] = statistics.median(runs_seconds)
    return times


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
        # A path the processor lacks gives an error and no rate.
        if b.get("aggregate_name") == "median" and "bytes_per_second" in b:
            name = b["run_name"] + (f" ({b['label']})" if b.get("label") else "")
            rates[name] = b["bytes_per_second"]
    return rates


def fmt_size(size):
    return f"{size // MIB} MiB" if size >= MIB else f"{size // 1024} KiB"


# ---- vldstr ------------------------------------------------------------------------------------

VLDSTR_COMMANDS = ("check", "verify", "list", "stats", "decompile")
VLDSTR_MAX_RSS_KIB = 8 * 1024  # every command, every input
VLDSTR_MAX_RSS_SPREAD_KIB = 1024  # one command from the smallest input to the largest
VLDSTR_MAX_COMPILER_RATIO = 2.0  # check and verify against vldstrc on the same source


def build_revision(revision, work):
    """A Release build of vldstr and vldstrc at `revision` of this repository, in `work`."""
    source = os.path.join(work, "source")
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", revision], check=True,
                             capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    build_dir = os.path.join(work, "build")
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DVLDSTRC_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "6", "--target", "vldstr"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "vldstr")


def time_median(measure_run, argv, cwd, runs):
    """Median wall time, largest peak RSS in KiB and the exit statuses of `runs` runs."""
    seconds, rss, codes = [], [], set()
    for _ in range(runs):
        s, kib, code = run_timed(measure_run, argv, cwd, os.devnull)
        seconds.append(s)
        rss.append(kib)
        codes.add(code)
    return statistics.median(seconds), max(rss), codes


def vldstr_inputs(make_source, vldstrc, work, sizes):
    """Yields (name, directory, size) for a generated source of 1 KiB, the example (size 0) and
    each generated size, each directory holding VLDDLL.STR and, but for the 1 KiB source, whose
    20 strings the compiler refuses, the VLDRES.STR that vldstrc compiled from it."""
    for size in [1024, None] + sizes:
        directory = os.path.join(work, "example" if size is None else f"{size}")
        os.makedirs(directory)
        source = os.path.join(directory, "VLDDLL.STR")
        if size is None:
            shutil.copyfile(os.path.join(ROOT, "examples", "VLDDLL.STR"), source)
        else:
            subprocess.run([make_source, str(size), str(SEED), source], check=True)
        subprocess.run([vldstrc], cwd=directory, check=size != 1024, stdout=subprocess.DEVNULL)
        yield ("992-string example" if size is None else fmt_size(size)), directory, size or 0
        shutil.rmtree(directory)


def vldstr_pathological(work):
    """Yields (name, directory, argv after the program) for the inputs that once made vldstr
    grow: 50 MB of empty lines and their table, 16 MiB of \\v escapes (8.4 M warnings), a
    character device that never ends, a sparse 3 GiB table whose header is wrong."""
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    with open(os.path.join(empty, "VLDDLL.STR"), "wb") as f:
        f.write(b"\n" * 50_000_000)
    # Each empty line compiles to a lone 0x00.
    with open(os.path.join(empty, "VLDRES.STR"), "wb") as f:
        f.write((50_000_000).to_bytes(4, "little") * 2 + bytes([3, 0, 4, 0]))
        f.write(bytes(50_000_000))
    for command in VLDSTR_COMMANDS:
        yield f"50 MB of empty lines: {command}", empty, [command]
    escapes = os.path.join(work, "escapes")
    os.makedirs(escapes)
    with open(os.path.join(escapes, "VLDDLL.STR"), "wb") as f:
        f.write(b"\\v" * (8 * MIB))
    yield "16 MiB of \\v escapes: check", escapes, ["check"]
    yield "/dev/zero: list", work, ["list", "/dev/zero"]
    sparse = os.path.join(work, "sparse")
    os.makedirs(sparse)
    with open(os.path.join(sparse, "VLDRES.STR"), "wb") as f:
        f.truncate(3 << 30)
    yield "3 GiB sparse table: stats", sparse, ["stats"]


def vldstr_bench(args):
    """Times every vldstr command and takes its peak RSS on each input, beside a build of an
    earlier revision when one is named; checks the memory and speed targets."""
    build(args.build_dir)
    vldstr = os.path.join(args.build_dir, "vldstr")
    vldstrc = os.path.join(args.build_dir, "vldstrc")
    measure_run = os.path.join(args.build_dir, "bench", "measure_run")
    make_source = os.path.join(args.build_dir, "bench", "make_source")
    sizes = [int(s) * MIB for s in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="vldstr-bench-")
    if shutil.disk_usage(work).free < 3 * max(sizes) + 256 * MIB:
        sys.exit(f"need {(3 * max(sizes) + 256 * MIB) // MIB} MiB free in {work}")
    programs = [("after", vldstr)]
    rows, failures, rss_by_command = [], [], {}
    try:
        if args.vldstr_before:
            programs.insert(0, ("before", build_revision(args.vldstr_before,
                                                         os.path.join(work, "before"))))
        data = os.path.join(work, "data")
        for name, directory, size in vldstr_inputs(make_source, vldstrc, data, sizes):
            compiler, _, _ = time_median(measure_run, [vldstrc], directory, args.vldstr_runs)
            rows.append((name, "vldstrc", [(compiler, None, None)]))
            has_table = os.path.exists(os.path.join(directory, "VLDRES.STR"))
            for command in VLDSTR_COMMANDS if has_table else ("check", "verify"):
                figures = []
                for label, program in programs:
                    seconds, kib, codes = time_median(measure_run, [program, command],
                                                      directory, args.vldstr_runs)
                    figures.append((seconds, kib, codes))
                    if label != "after":
                        continue
                    rss_by_command.setdefault(command, []).append(kib)
                    if kib >= VLDSTR_MAX_RSS_KIB:
                        failures.append(f"{command} on {name}: peak RSS {kib / 1024:.2f} MiB")
                    # Start-up is all of a small run's time: the target is for large sources.
                    if (command in ("check", "verify") and size >= 64 * MIB
                            and seconds > VLDSTR_MAX_COMPILER_RATIO * compiler):
                        failures.append(f"{command} on {name}: {seconds / compiler:.2f} times "
                                        f"vldstrc")
                rows.append((name, command, figures))
        odd = os.path.join(work, "odd")
        os.makedirs(odd)
        for name, directory, argv in vldstr_pathological(odd):
            figures = []
            for label, program in programs:
                # The earlier build reads /dev/zero until the memory runs out.
                if label == "before" and (not args.vldstr_before_odd or "/dev/zero" in argv):
                    figures.append(None)
                    continue
                figures.append(time_median(measure_run, [program] + argv, directory, 1))
            kib = figures[-1][1]
            if kib >= VLDSTR_MAX_RSS_KIB:
                failures.append(f"{name}: peak RSS {kib / 1024:.2f} MiB")
            rows.append((name, "", figures))
    finally:
        shutil.rmtree(work)

    labels = [label for label, _ in programs]
    header = f"{'input':<32}{'command':<11}"
    for label in labels:
        header += f"{label + ' s':>11}{label + ' RSS':>14}"
    print(header)
    for name, command, figures in rows:
        line = f"{name:<32}{command:<11}"
        if command == "vldstrc":
            print(line + f"{figures[0][0]:>11.3f}")
            continue
        for figure in figures:
            if figure is None:
                line += f"{'-':>11}{'-':>14}"
            else:
                seconds, kib, codes = figure
                line += f"{seconds:>11.3f}{kib / 1024:>10.2f} MiB"
        print(line)
    for command, values in rss_by_command.items():
        spread = max(values) - min(values)
        if spread > VLDSTR_MAX_RSS_SPREAD_KIB:
            failures.append(f"{command}: peak RSS spread {spread / 1024:.2f} MiB")
    print()
    if failures:
        for failure in failures:
            print("target missed: " + failure)
        return 1
    print("every vldstr target met: peak RSS under 8 MiB and flat, check and verify within "
          "twice vldstrc")
    return 0


# ---- against the durable copy ------------------------------------------------------------------

DURABLE_GOALS = {"avx512": 0.75, "avx2": 0.9, "sse2": 1.0, "plain": 1.4}  # vldstrc / durable copy
TOOLKIT_GOAL = 2.0  # check, list, decompile / vldstrc on the same source and its table
# VLDSTRC_FORCE_WRITE values: the fast writes, none, each alone, and the fast ones with the
# reservation, which is only made when named.
WRITE_CHOICES = ("", "plain", "thread", "uncached", "reserve", "sync", "thread,uncached,reserve,sync")


def durable_bench(args):
    """Alternates, round by round, the durable copy (dd bs=64K conv=fdatasync, then mv, as
    vldstrc writes beside and renames), vldstrc on every processor path the machine has with
    the fast writes and with the plain one (and each fast call alone on the fastest path), and
    vldstr check, list and decompile; prints the medians and each one's ratio to its peer."""
    build(args.build_dir)
    vldstrc = os.path.join(args.build_dir, "vldstrc")
    vldstr = os.path.join(args.build_dir, "vldstr")
    measure_run = os.path.join(args.build_dir, "bench", "measure_run")
    make_source = os.path.join(args.build_dir, "bench", "make_source")
    sizes = [int(s) * MIB for s in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="vldstrc-durable-")
    # Each variant works in a directory of its own, where it replaces its own output of a round
    # before: the source (a hard link to one file, so that every variant reads the same pages
    # of the page cache), the table it writes or the copy, and its console file; with the
    # toolkit's outputs (list's and decompile's larger than the source), twice with a build
    # before.
    need = 24 * max(sizes) + 64 * MIB
    if shutil.disk_usage(work).free < need:
        sys.exit(f"need {need // MIB} MiB free in {tempfile.gettempdir()}")
    durable = [shutil.which("sh"), "-c", "dd if=VLDDLL.STR of=copy.tmp bs=64K conv=fdatasync status=none "
               "&& mv copy.tmp copy"]
    paths = []
    for path in ("plain", "sse2", "avx2", "avx512"):
        probe = subprocess.run([vldstrc], cwd=work, env=dict(os.environ, VLDSTRC_FORCE_PATH=path),
                               capture_output=True, text=True)
        if "lacks" not in probe.stdout:
            paths.append(path)
    fastest = paths[-1]
    verdicts = []
    try:
        for size in sizes:
            source = os.path.join(work, "VLDDLL.STR")
            subprocess.run([make_source, str(size), str(SEED), source], check=True)
            subprocess.run([vldstrc], cwd=work, check=True, stdout=subprocess.DEVNULL)
            # The toolkit reads a copy of the table that stays in the page cache: the table
            # vldstrc writes uncached would be read from the disk.
            table = os.path.join(work, "table.str")
            shutil.copyfile(os.path.join(work, "VLDRES.STR"), table)
            variants = [("durable copy", durable, {})]
            for path in paths:
                for write in ("", "plain") if path != fastest else WRITE_CHOICES:
                    env = {"VLDSTRC_FORCE_PATH": path}
                    if write:
                        env["VLDSTRC_FORCE_WRITE"] = write
                    variants.append((f"vldstrc {path} {write or 'fast'}", [vldstrc], env))
            if args.baseline_build:
                variants.append((f"vldstrc {fastest} before",
                                 [os.path.join(args.baseline_build, "vldstrc")],
                                 {"VLDSTRC_FORCE_PATH": fastest}))
            for command in ("check", "list", "decompile"):
                argv = [vldstr, command] + ([] if command == "check" else [table])
                variants.append((f"vldstr {command}", argv, {}))
                if args.baseline_build:
                    variants.append((f"vldstr {command} before",
                                     [os.path.join(args.baseline_build, "vldstr")] + argv[1:], {}))
            places = []
            for number in range(len(variants)):
                place = os.path.join(work, f"variant-{number}")
                os.makedirs(place, exist_ok=True)
                linked = os.path.join(place, "VLDDLL.STR")
                if os.path.exists(linked):
                    os.remove(linked)
                os.link(source, linked)
                places.append(place)
            times = {name: [] for name, _, _ in variants}
            rss = {name: 0 for name, _, _ in variants}
            runs = args.runs if size <= 64 * MIB else max(3, args.runs // 2)
            # A first round that is not timed, so that in every timed one each variant replaces
            # an output of its own of this size, as the durable copy's mv and vldstrc's rename
            # replace a file of the round before, and empties its console file of one.
            for round_number in range(-1, runs):
                # Each round in another order, so that none always follows the same one.
                shift = max(round_number, 0) % len(variants)
                for name, argv, env in variants[shift:] + variants[:shift]:
                    place = places[variants.index((name, argv, env))]
                    # Nothing another variant wrote is left for this one's syncs to push to the
                    # disk: a sync flushes the device's cache, which holds all of it, and the
                    # outputs of list and decompile before it run to hundreds of MiB.
                    os.sync()
                    out = subprocess.run([measure_run, "console.txt"] + argv, cwd=place,
                                         env=dict(os.environ, **env), check=True,
                                         capture_output=True, text=True).stdout.split()
                    if round_number < 0:
                        continue
                    times[name].append(float(out[0]))
                    rss[name] = max(rss[name], int(out[1]))
            median = {name: statistics.median(values) for name, values in times.items()}
            compiler_name = f"vldstrc {fastest} fast"

            def peer_of(name):
                return "durable copy" if name.startswith("vldstrc") else compiler_name

            # The ratio to the peer within each round, whose median stands against the load
            # of a shared machine drifting from one round to the next.
            paired = {name: statistics.median(a / b for a, b in zip(times[name],
                                                                   times[peer_of(name)]))
                      for name in times if name != "durable copy"}
            print(f"\n{fmt_size(size)} source, medians of {runs} alternating rounds")
            print(f"{'':<30}{'seconds':>9}{'paired ratio':>14}  {'to':<22}{'peak RSS':>10}")
            for name, _, _ in variants:
                if name == "durable copy":
                    print(f"{name:<30}{median[name]:>9.4f}")
                    continue
                print(f"{name:<30}{median[name]:>9.4f}{paired[name]:>14.2f}  {peer_of(name):<22}"
                      f"{rss[name] / 1024:>6.2f} MiB")
            for path in paths:
                ratio = paired[f"vldstrc {path} fast"]
                goal = DURABLE_GOALS[path]
                verdicts.append((ratio <= goal, f"{fmt_size(size)} {path}: {ratio:.2f} times the "
                                 f"durable copy, goal at most {goal}"))
            for command in ("check", "list", "decompile"):
                ratio = paired[f"vldstr {command}"]
                verdicts.append((ratio <= TOOLKIT_GOAL, f"{fmt_size(size)} {command}: "
                                 f"{ratio:.2f} times vldstrc, goal at most {TOOLKIT_GOAL}"))
            for place in places:
                shutil.rmtree(place)
            os.remove(source)
    finally:
        shutil.rmtree(work)
    print()
    for ok, text in verdicts:
        print(f"{'met   ' if ok else 'MISSED'} {text}")
    missed = sum(1 for ok, _ in verdicts if not ok)
    print(f"\n{len(verdicts) - missed} targets met, {missed} missed")
    return 1 if missed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"), type=os.path.abspath)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--example-runs", type=int, default=301)
    parser.add_argument("--sizes", default="1,64,512", help="source sizes in MiB")
    parser.add_argument("--baseline-build", help="another build whose vldstr is timed beside")
    parser.add_argument("--vldstr", action="store_true",
                        help="time the vldstr commands instead of the compiler")
    parser.add_argument("--vldstr-before", metavar="REVISION",
                        help="also time vldstr as built from this git revision")
    parser.add_argument("--vldstr-before-odd", action="store_true",
                        help="run that build on the inputs that made it grow, too (gigabytes)")
    parser.add_argument("--vldstr-runs", type=int, default=3)
    parser.add_argument("--durable", action="store_true",
                        help="time every path and write choice against the durable copy, and "
                             "check, list and decompile against vldstrc")
    args = parser.parse_args()
    if args.baseline_build:
        args.baseline_build = os.path.abspath(args.baseline_build)
    if args.vldstr:
        return vldstr_bench(args)
    if args.durable:
        if args.sizes == parser.get_default("sizes"):
            args.sizes = "64,512"
        return durable_bench(args)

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
    rows, verdicts, vldstr_rows = [], [], []

    def verdict(ok, text):
        verdicts.append((ok, text))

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
        verdict(codes == {0}, f"vldstrc succeeds on the example (exit {sorted(codes)})")
        verdict(ours / floor <= MAX_EXAMPLE_RATIO,
                f"example: {ours / floor:.2f} times cat, at most {MAX_EXAMPLE_RATIO}")

        for size in sizes:
            subprocess.run([make_source, str(size), str(SEED), source], check=True)
            ours, floor, rss, codes, user_copy = compare(tools, work, args.runs)
            all_rss.append(rss)
            rows.append((fmt_size(size), line_count(source), ours, floor, rss, user_copy))
            verdict(codes == {0}, f"vldstrc succeeds on {fmt_size(size)} (exit {sorted(codes)})")
            if size >= 64 * MIB:
                ratio = ours / user_copy
                verdict(ratio <= HARD_RATIO,
                        f"{fmt_size(size)}: {ratio:.2f} times dd, must be at most {HARD_RATIO}")
                verdict(ratio <= MAX_RATIO,
                        f"{fmt_size(size)}: {ratio:.2f} times dd, goal at most {MAX_RATIO}")
            if size == 64 * MIB:
                vldstr_runs = max(3, args.runs // 2)
                vldstr_rows.append(("this build",
                                    time_vldstr(args.build_dir, tools[1], work, vldstr_runs)))
                if args.baseline_build:
                    vldstr_rows.append((args.baseline_build, time_vldstr(
                        args.baseline_build, tools[1], work, vldstr_runs)))
    finally:
        shutil.rmtree(work)

    print(f"{'source':<22}{'lines':>10}{'vldstrc s':>11}{'cat s':>9}{'vs cat':>7}{'peak RSS':>12}"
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
    verdict(max(all_rss) < MAX_RSS_KIB, f"peak RSS {max(all_rss) / 1024:.2f} MiB, under 4 MiB")
    verdict(spread <= MAX_RSS_SPREAD_KIB, f"peak RSS spread {spread / 1024:.2f} MiB, flat")

    if vldstr_rows:
        print(f"\n{'vldstr on 64 MiB (median)':<40}{'check s':>10}{'verify s':>10}")
        for name, times in vldstr_rows:
            print(f"{name:<40}{times['check']:>10.3f}{times['verify']:>10.3f}")

    rates = micro_benchmarks(args.build_dir)
    print(f"\n{'micro-benchmark (median of 5)':<40}{'GB/s':>8}{'target':>8}")
    for name, rate in rates.items():
        target = f"{MIN_RATES[name] / 1e9:.1f}" if name in MIN_RATES else ""
        print(f"{name:<40}{rate / 1e9:>8.2f}{target:>8}")
    for name, minimum in MIN_RATES.items():
        rate = rates.get(name, 0)
        verdict(rate >= minimum, f"{name}: {rate / 1e9:.2f} GB/s, at least {minimum / 1e9:.1f}")

    print()
    for ok, text in verdicts:
        print(f"{'met   ' if ok else 'MISSED'} {text}")
    missed = sum(1 for ok, _ in verdicts if not ok)
    print(f"\n{len(verdicts) - missed} targets met, {missed} missed")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
