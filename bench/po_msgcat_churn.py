#!/usr/bin/env python3
"""Counts what msgcat and msgfmt -c would change or say of the PO files vldstr writes.

Usage: bench/po_msgcat_churn.py VLDSTR [--real DIR] [--language LL]

For the pairs of bench/update_vs_msgmerge.py (the German example with the edits of
bench/make_release.py, and with --real the real catalogs of DIR, each project's tags paired in
order), the files `vldstr po export` and `vldstr po update` write (of the old PO file and of
the old translated source) are run through `msgcat`, and the hunks of the difference are
counted: a file that msgcat leaves as it is does not churn in version control between the
tools. The header warnings of `msgfmt -c` (fields missing or at their default) are counted as
well; --language LL is passed to export and update. Needs msgcat and msgfmt (Debian package
gettext).
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import update_vs_msgmerge as pairs  # noqa: E402


def hunks(path):
    """The hunks of the difference between the file and what msgcat makes of it."""
    cat = subprocess.run(["msgcat", path], capture_output=True)
    if cat.returncode != 0:
        return None
    original = open(path, "rb").read()
    diff = subprocess.run(["diff", path, "-"], input=cat.stdout, capture_output=True)
    return 0 if cat.stdout == original else sum(
        1 for line in diff.stdout.split(b"\n") if line[:1].isdigit())


def header_warnings(path):
    done = subprocess.run(["msgfmt", "-c", "-o", os.devnull, path], capture_output=True)
    return sum(1 for line in done.stderr.decode("utf-8", "replace").split("\n")
               if "header field" in line)


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    vldstr = os.path.abspath(args[0])
    real = None
    language = []
    i = 1
    while i < len(args):
        if args[i] == "--real":
            real = args[i + 1]
        elif args[i] == "--language":
            language = ["--language", args[i + 1]]
        else:
            sys.exit(__doc__)
        i += 2
    with tempfile.TemporaryDirectory() as work:
        example = pairs.example_strings(vldstr, work)
        chosen = [pairs.make_release_pair(example)]
        if real:
            chosen.extend(pairs.real_release_pairs(real))
        totals = {"files": 0, "churning": 0, "hunks": 0, "header": 0, "refused": 0}
        for pair in chosen:
            pair_dir = tempfile.mkdtemp(dir=work)
            pairs.write_source(os.path.join(pair_dir, "OLD.STR"), [t for t, _, _ in pair["old"]])
            pairs.write_source(os.path.join(pair_dir, "OLD_TR.STR"),
                               [s if s and not f else t for t, s, f in pair["old"]])
            pairs.write_source(os.path.join(pair_dir, "NEW.STR"), pair["new"])
            subprocess.run([vldstr, "po", "export", "-o", "old.pot", "OLD.STR"], cwd=pair_dir,
                           stderr=subprocess.DEVNULL)
            template = open(os.path.join(pair_dir, "old.pot"), encoding="utf-8",
                            errors="surrogateescape").read()
            with open(os.path.join(pair_dir, "old.po"), "w", encoding="utf-8",
                      errors="surrogateescape") as f:
                f.write(pairs.old_po_text(template, pair["old"]))
            runs = {
                "export": ["po", "export"] + language + ["-o", "out.po", "--translation",
                                                         "OLD_TR.STR", "OLD.STR"],
                "update (PO)": ["po", "update"] + language + ["-o", "out.po", "OLD.STR",
                                                              "old.po", "NEW.STR"],
                "update (source)": ["po", "update"] + language + ["-o", "out.po", "OLD.STR",
                                                                  "OLD_TR.STR", "NEW.STR"],
            }
            for way, command in runs.items():
                out = os.path.join(pair_dir, "out.po")
                if os.path.exists(out):
                    os.remove(out)
                subprocess.run([vldstr] + command, cwd=pair_dir, stderr=subprocess.DEVNULL)
                if not os.path.exists(out):
                    continue
                count = hunks(out)
                totals["files"] += 1
                if count is None:
                    totals["refused"] += 1
                    print("%-40s %-16s msgcat refuses the file" % (pair["name"], way))
                    continue
                totals["hunks"] += count
                totals["churning"] += 1 if count else 0
                totals["header"] += header_warnings(out)
                if count:
                    print("%-40s %-16s %d hunks" % (pair["name"], way, count))
        print("files %(files)d, churning %(churning)d, hunks %(hunks)d, msgcat refuses "
              "%(refused)d, msgfmt -c header warnings %(header)d" % totals)


if __name__ == "__main__":
    main()
