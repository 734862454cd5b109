#!/usr/bin/env python3
"""Writes the next release of a reference source, for timing `vldstr po update`.

Usage: bench/make_release.py REFERENCE NEW_REFERENCE

The new release deletes every 1000th string, inserts a new one before every 700th and rewords
every 500th non-empty one (appends a word), so an update has kept, fuzzy, new and obsolete
strings all through the file. Lines end in CR LF, as bench/make_pair.py writes them.
"""

import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as source:
        lines = source.read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    release = []
    for number, line in enumerate(lines):
        if number % 1000 == 999:
            continue
        if number % 700 == 0:
            release.append(b"Inserted string number %d of the release" % number)
        if number % 500 == 250 and line:
            line += b" again"
        release.append(line)
    with open(sys.argv[2], "wb") as out:
        out.write(b"\r\n".join(release) + b"\r\n")


if __name__ == "__main__":
    main()
