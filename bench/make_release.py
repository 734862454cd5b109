#!/usr/bin/env python3
"""Writes the next release of a reference source, for timing `vldstr po update`.

Usage: bench/make_release.py REFERENCE NEW_REFERENCE

The new release deletes every 1000th string, inserts a new one before every 700th and rewords
every 500th non-empty one (appends a word), so an update has kept, fuzzy, new and obsolete
strings all through the file. Lines end in CR LF, as bench/make_pair.py writes them.
"""

import sys


def next_release(lines):
    """The new release of `lines` (bytes, without line ends), and for each of its lines the
    number of the old line it is unchanged (None for an inserted or reworded one)."""
    release = []
    origins = []
    for number, line in enumerate(lines):
        if number % 1000 == 999:
            continue
        if number % 700 == 0:
            release.append(b"Inserted string number %d of the release" % number)
            origins.append(None)
        if number % 500 == 250 and line:
            line += b" again"
            origins.append(None)
        else:
            origins.append(number)
        release.append(line)
    return release, origins


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as source:
        lines = source.read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    release, _ = next_release(lines)
    with open(sys.argv[2], "wb") as out:
        out.write(b"\r\n".join(release) + b"\r\n")


if __name__ == "__main__":
    main()
