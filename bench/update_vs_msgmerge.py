#!/usr/bin/env python3
"""Measures `vldstr po update` against msgmerge on release pairs, string by string.

Usage: bench/update_vs_msgmerge.py VLDSTR [--real DIR] [--installed MO_DIR] [--limit N]

Each pair is an old release (its texts and its translation, with the translator's state:
translated, fuzzy or untranslated) and a new release (its texts and, as the truth, the
translation that shipped with it, where one did). The old translation is carried to the new
release three ways: `vldstr po update` of the old PO file, `vldstr po update` of the old
translated source (which holds the reference's text where the PO file had none), and
`msgmerge` of the old PO file with the template of the new release. For each way, over the
strings of the new release:

  kept          translated, not fuzzy
  kept-right    kept, and what shipped
  identical     kept, but the reference's own text (a translated source's untranslated string)
  fuzzy         a draft to be looked at
  fuzzy-right   a draft equal to what shipped
  lost          left untranslated, though an old string of its text had the translation that
                shipped
  misassigned   kept with a translation that is not its own: for a built release, not that of
                the old string it is; for a real one, not what shipped and not a translation of
                any old string of its text

The pairs: the German example of examples/ with the edits of bench/make_release.py and with
denser ones (a few percent of the strings deleted, inserted, reworded and moved); the real
catalogs of DIR (real-releases/PROJECT/TAG/LANG.po, the new tag's catalog the truth), each
project's tags paired in order; and, with --installed, the catalogs of the installed packages
in MO_DIR (a language's LC_MESSAGES directory of the system's locale tree: msgunfmt of its
.mo files, the largest --limit of them) with the denser edits. Needs msgmerge and msgunfmt
(Debian package gettext).
"""

import glob
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_release  # noqa: E402

COLUMNS = ["kept", "kept-right", "identical", "fuzzy", "fuzzy-right", "lost", "misassigned"]

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ---- PO files: a reader of the messages and a writer of strings -------------------------------


def unquote(text):
    """The bytes of a PO string's quoted text, its escapes decoded."""
    out = bytearray()
    i = 0
    simple = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, '"': 34}
    raw = text.encode("utf-8", "surrogateescape")
    while i < len(raw):
        c = raw[i]
        if c != 92:
            out.append(c)
            i += 1
            continue
        n = chr(raw[i + 1])
        if n in simple:
            out.append(simple[n])
            i += 2
        elif n == "x":
            j = i + 2
            while j < len(raw) and chr(raw[j]) in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(raw[i + 2:j], 16) & 0xFF)
            i = j
        else:
            j = i + 1
            while j < len(raw) and j < i + 4 and chr(raw[j]) in "01234567":
                j += 1
            out.append(int(raw[i + 1:j], 8) & 0xFF)
            i = j
    return out.decode("utf-8", "surrogateescape")


def read_po(path):
    """The messages of a PO file, obsolete ones left out: dicts of ctx (None for none), id,
    str, fuzzy, plural and number (from its '#. string N' comment, or None)."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    messages = []
    entry = None
    keyword = None

    def finish():
        if entry is not None and "id" in entry:
            messages.append(entry)

    for line in lines + [""]:
        line = line.rstrip("\r")
        if line.startswith("#~") or (not line.strip()):
            if not line.strip():
                finish()
                entry = None
                keyword = None
            continue
        if entry is None:
            entry = {"ctx": None, "str": "", "fuzzy": False, "plural": False, "number": None}
        if line.startswith("#,"):
            entry["fuzzy"] = "fuzzy" in [f.strip() for f in line[2:].split(",")]
        elif line.startswith("#. string ") and line[len("#. string "):].isdigit():
            entry["number"] = int(line[len("#. string "):])
        elif line.startswith("#"):
            pass
        elif line.startswith('"'):
            if keyword is not None:
                entry[keyword] += unquote(line[1:-1])
        else:
            word, _, rest = line.partition(" ")
            if word.startswith("msgstr["):
                entry["plural"] = True
                keyword = "str" if word == "msgstr[0]" else None
                if keyword:
                    entry["str"] = unquote(rest[1:-1])
                continue
            keyword = {"msgctxt": "ctx", "msgid": "id", "msgstr": "str",
                       "msgid_plural": None}.get(word)
            if word == "msgid_plural":
                entry["plural"] = True
            if keyword:
                entry[keyword] = unquote(rest[1:-1])
    finish()
    return messages


def po_quote(text):
    """A PO string of `text`, on one line."""
    out = []
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif o < 0x20 or o == 0x7F:
            out.append("\\%03o" % o)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


# ---- Sources --------------------------------------------------------------------------------


def source_line(text):
    """The canonical spelling of a text as a source line (its bytes in UTF-8)."""
    out = []
    after_hex = False
    for ch in text:
        o = ord(ch)
        named = {"\\": "\\\\", '"': '\\"', "\t": "\\t", "\n": "\\n", "\r": "\\r"}.get(ch)
        if named:
            out.append(named)
            after_hex = False
        elif o < 0x20 or o == 0x7F or 0xDC80 <= o <= 0xDCFF:
            out.append("\\x%02X" % (o & 0xFF))
            after_hex = True
        elif after_hex and ch in "0123456789abcdefABCDEF":
            out.append("\\x%02X" % o)
        else:
            out.append(ch)
            after_hex = False
    return "".join(out)


def write_source(path, texts):
    with open(path, "wb") as f:
        for text in texts:
            f.write(source_line(text).encode("utf-8", "surrogateescape") + b"\r\n")


# ---- Releases -------------------------------------------------------------------------------


def usable(text):
    return "\0" not in text and len(text.encode("utf-8", "surrogateescape")) < 4000


def catalog_strings(messages):
    """The texts and translations of a real catalog's messages, in order: (text, msgstr,
    fuzzy), plural forms and the header left out."""
    strings = []
    for m in messages:
        if m["plural"] or m["id"] == "" or not usable(m["id"]) or not usable(m["str"]):
            continue
        strings.append((m["id"], m["str"], m["fuzzy"]))
    return strings


def dense_release(texts, seed):
    """A release with a few percent of the strings deleted, inserted before, reworded and moved
    behind, by a seeded random choice; the new texts and each one's origin (None if new)."""
    rng = random.Random(seed)
    release = []
    moved = []
    for number, text in enumerate(texts):
        roll = rng.random()
        if roll < 0.03:
            continue
        if roll < 0.06:
            release.append(("Inserted message %d of the release" % number, None))
        if 0.06 <= roll < 0.09 and text:
            release.append((text + " now", None))
            continue
        if 0.09 <= roll < 0.10:
            moved.append((text, number))
            continue
        release.append((text, number))
        if moved and rng.random() < 0.2:
            release.append(moved.pop(0))
    release.extend(moved)
    return [t for t, _ in release], [o for _, o in release]


def built_pair(name, old, edit):
    """A pair built from one release `old` [(text, msgstr, fuzzy)] by `edit`: the truth of an
    unchanged string is its old translation."""
    texts = [t for t, _, _ in old]
    new_texts, origins = edit(texts)
    truth = [old[o][1] if o is not None and old[o][1] and not old[o][2] else None
             for o in origins]
    return {"name": name, "old": old, "new": new_texts, "truth": truth, "origins": origins}


def real_pair(name, old_path, new_path):
    old = catalog_strings(read_po(old_path))
    new = catalog_strings(read_po(new_path))
    return {"name": name, "old": old, "new": [t for t, _, _ in new],
            "truth": [s if s and not f else None for _, s, f in new], "origins": None}


def example_strings(vldstr, work):
    """The German example as (text, msgstr, fuzzy) by string, from its export."""
    out = os.path.join(work, "example.po")
    subprocess.run([vldstr, "po", "export", "--encoding", "ISO-8859-1", "--translation",
                    os.path.join(ROOT, "examples", "de", "VLDDLL.STR"),
                    os.path.join(ROOT, "examples", "VLDDLL.STR")],
                   stdout=open(out, "wb"), stderr=subprocess.DEVNULL, check=True)
    messages = {m["number"]: m for m in read_po(out)}
    count = len(open(os.path.join(ROOT, "examples", "VLDDLL.STR"), "rb").read().split(b"\r\n")) - 1
    strings = []
    for i in range(count):
        m = messages.get(i)
        strings.append((m["id"], m["str"], False) if m else ("", "", False))
    return strings


# ---- One pair, three ways -------------------------------------------------------------------


def old_po_text(template, old):
    """The old PO file: the template of the old release with each string's msgstr and fuzzy
    flag."""
    entries = template.rstrip("\n").split("\n\n")
    out = []
    for entry in entries:
        lines = entry.split("\n")
        number = None
        for line in lines:
            if line.startswith("#. string "):
                number = int(line[len("#. string "):])
        if number is None:
            out.append(entry)
            continue
        _, msgstr, fuzzy = old[number]
        if lines[-1] != 'msgstr ""' or (not msgstr):
            out.append(entry)
            continue
        lines[-1] = "msgstr " + po_quote(msgstr)
        if fuzzy:
            flag = [k for k, line in enumerate(lines) if line.startswith("#,")]
            if flag:
                lines[flag[0]] = "#, fuzzy," + lines[flag[0]][2:]
            else:
                at = max(k for k, line in enumerate(lines) if line.startswith("#"))
                lines.insert(at + 1, "#, fuzzy")
        out.append("\n".join(lines))
    return "\n\n".join(out) + "\n"


def results_of(path):
    return {m["number"]: (m["str"], m["fuzzy"]) for m in read_po(path) if m["number"] is not None}


def score(pair, results):
    old = pair["old"]
    by_text = {}
    for text, msgstr, fuzzy in old:
        if msgstr and not fuzzy:
            by_text.setdefault(text, set()).add(msgstr)
    counts = dict.fromkeys(COLUMNS, 0)
    for j, text in enumerate(pair["new"]):
        if not text:
            continue
        msgstr, fuzzy = results.get(j, ("", False))
        truth = pair["truth"][j]
        if msgstr and not fuzzy:
            if msgstr == text and text not in by_text.get(text, set()):
                counts["identical"] += 1
                continue
            counts["kept"] += 1
            counts["kept-right"] += 1 if msgstr == truth else 0
            if pair["origins"] is not None:
                origin = pair["origins"][j]
                own = old[origin][1] if origin is not None else None
                wrong = msgstr != own
            else:
                wrong = msgstr != truth and msgstr not in by_text.get(text, set())
            counts["misassigned"] += 1 if wrong else 0
        elif msgstr:
            counts["fuzzy"] += 1
            counts["fuzzy-right"] += 1 if truth is not None and msgstr == truth else 0
        elif truth is not None and truth in by_text.get(text, set()):
            counts["lost"] += 1
    return counts


def run_pair(vldstr, pair, work):
    old_texts = [t for t, _, _ in pair["old"]]
    write_source(os.path.join(work, "OLD.STR"), old_texts)
    write_source(os.path.join(work, "OLD_TR.STR"),
                 [s if s and not f else t for t, s, f in pair["old"]])
    write_source(os.path.join(work, "NEW.STR"), pair["new"])

    def run(args, out):
        with open(os.path.join(work, out), "wb") as f:
            done = subprocess.run(args, cwd=work, stdout=f, stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise RuntimeError("%s: %s" % (" ".join(args), done.stderr.decode()[-500:]))

    run([vldstr, "po", "export", "OLD.STR"], "old.pot")
    run([vldstr, "po", "export", "NEW.STR"], "new.pot")
    template = open(os.path.join(work, "old.pot"), encoding="utf-8",
                    errors="surrogateescape").read()
    with open(os.path.join(work, "old.po"), "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(old_po_text(template, pair["old"]))
    run([vldstr, "po", "update", "OLD.STR", "old.po", "NEW.STR"], "carried.po")
    run([vldstr, "po", "update", "OLD.STR", "OLD_TR.STR", "NEW.STR"], "from_source.po")
    run(["msgmerge", "--quiet", "-o", "-", "old.po", "new.pot"], "merged.po")
    return {way: score(pair, results_of(os.path.join(work, name)))
            for way, name in [("po update (PO)", "carried.po"),
                              ("po update (source)", "from_source.po"),
                              ("msgmerge", "merged.po")]}


def installed_catalogs(mo_dir, limit, work):
    paths = sorted(glob.glob(os.path.join(mo_dir, "*.mo")),
                   key=os.path.getsize, reverse=True)[:limit]
    language = os.path.basename(os.path.dirname(os.path.abspath(mo_dir)))
    pairs = []
    for path in paths:
        po = os.path.join(work, os.path.basename(path) + ".po")
        done = subprocess.run(["msgunfmt", "-o", po, path], stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            continue
        old = catalog_strings(read_po(po))
        name = "%s %s" % (language, os.path.basename(path))
        pairs.append(built_pair(name + ", edited", old, lambda t: dense_release(t, 7)))
    return pairs



def make_release_pair(example):
    """The German example and its next release as bench/make_release.py makes it."""
    pair = built_pair("example, make_release.py", example,
                      lambda t: make_release.next_release(
                          [x.encode("utf-8", "surrogateescape") for x in t]))
    # make_release works on bytes: its texts back to text.
    pair["new"] = [t.decode("utf-8", "surrogateescape") if isinstance(t, bytes) else t
                   for t in pair["new"]]
    return pair


def real_release_pairs(real):
    """The pairs of DIR/PROJECT/TAG/LANG.po: each project's tags paired in order, each language
    that both tags of a pair have."""
    found = []
    for project in sorted(glob.glob(os.path.join(real, "*"))):
        tags = sorted(glob.glob(os.path.join(project, "*")))
        for old_tag, new_tag in zip(tags[0::2], tags[1::2]):
            for po in sorted(glob.glob(os.path.join(old_tag, "*.po"))):
                new = os.path.join(new_tag, os.path.basename(po))
                if os.path.exists(new):
                    found.append(real_pair("%s -> %s %s" % (
                        os.path.basename(old_tag), os.path.basename(new_tag),
                        os.path.basename(po)), po, new))
    return found


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    vldstr = os.path.abspath(args[0])
    real = None
    languages = []
    limit = 3
    i = 1
    while i < len(args):
        if args[i] == "--real":
            real = args[i + 1]
        elif args[i] == "--installed":
            languages.append(args[i + 1])
        elif args[i] == "--limit":
            limit = int(args[i + 1])
        else:
            sys.exit(__doc__)
        i += 2
    with tempfile.TemporaryDirectory() as work:
        example = example_strings(vldstr, work)
        pairs = [make_release_pair(example),
                 built_pair("example, denser edits", example, lambda t: dense_release(t, 1))]
        if real:
            pairs.extend(real_release_pairs(real))
        for language in languages:
            pairs.extend(installed_catalogs(language, limit, work))
        ways = ["po update (PO)", "po update (source)", "msgmerge"]
        columns = COLUMNS
        totals = {way: dict.fromkeys(columns, 0) for way in ways}
        print("%-44s %-19s %s" % ("pair", "way", " ".join("%11s" % c for c in columns)))
        for pair in pairs:
            pair_dir = tempfile.mkdtemp(dir=work)
            try:
                scores = run_pair(vldstr, pair, pair_dir)
            except RuntimeError as error:
                print("%-44s skipped: %s" % (pair["name"][:44], error))
                continue
            for way in ways:
                print("%-44s %-19s %s" % (pair["name"][:44], way,
                                          " ".join("%11d" % scores[way][c] for c in columns)))
                for c in columns:
                    totals[way][c] += scores[way][c]
        for way in ways:
            print("%-44s %-19s %s" % ("total", way,
                                      " ".join("%11d" % totals[way][c] for c in columns)))


if __name__ == "__main__":
    main()
