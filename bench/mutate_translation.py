#!/usr/bin/env python3
"""Writes a translation with thousands of faults, for comparing the findings of two builds.

Usage: bench/mutate_translation.py TRANSLATION MUTATED

Of the strings of TRANSLATION (a source as bench/make_pair.py writes it), one in 50 each loses
its first accelerator mark, its first printf conversion or its first \\n escape, one in 100 its
first \\t, and one in 200 gains a conversion and a percent sign. The same input gives the same
bytes on every machine.
"""

import random
import re
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    rng = random.Random(7)
    with open(sys.argv[1], "rb") as source:
        lines = source.read().split(b"\r\n")
    mutated = []
    for line in lines:
        draw = rng.random()
        if draw < 0.02:
            line = line.replace(b"&", b"", 1)
        elif draw < 0.04:
            line = re.sub(rb"%[.0-9]*l?[dsuf]", b"", line, count=1)
        elif draw < 0.06:
            line = line.replace(b"\\n", b" ", 1)
        elif draw < 0.07:
            line = line.replace(b"\\t", b"  ", 1)
        elif draw < 0.075:
            line = line + b" %d%%"
        mutated.append(line)
    with open(sys.argv[2], "wb") as out:
        out.write(b"\r\n".join(mutated))


if __name__ == "__main__":
    main()
