#!/usr/bin/env python3
"""Writes a reference source and its translation for timing `vldstr compare` and `vldstr po`.

Usage: bench/make_pair.py STRINGS REFERENCE TRANSLATION

Both have STRINGS lines, some 50 bytes each (200000 strings make some 10 MB), with CR LF: user
interface strings with accelerators, printf conversions, shortcuts behind a tab and \\n escapes,
one in 64 empty and one in 16 repeating an earlier text. The translation swaps the words for
German ones and keeps every mark the checks compare, and a few strings (one in 100) stay
untranslated. The same arguments give the same bytes on every machine.
"""

import random
import sys

WORDS = [("file", "Datei"), ("files", "Dateien"), ("delete", "entfernen"), ("copy", "kopieren"),
         ("move", "verschieben"), ("folder", "Ordner"), ("target", "Ziel"), ("open", "offen"),
         ("cannot", "nicht"), ("read", "lesen"), ("write", "schreiben"), ("the", "die"),
         ("disk", "Platte"), ("selected", "markiert"), ("view", "Ansicht"), ("name", "Name"),
         ("size", "Größe"), ("date", "Datum"), ("error", "Fehler"), ("drive", "Laufwerk")]
SHORTCUTS = ["\\tCtrl+D", "\\tAlt+F5", "\\tF7", "\\tShift+F6"]
CONVERSIONS = [("%d", "%d"), ("%s", "%s"), ("%lu", "%lu"), ("%.1f", "%.1f")]


def pair(rng, number):
    """One reference string and its translation, as source lines without their CR LF."""
    count = rng.randint(4, 8)
    chosen = [rng.choice(WORDS) for _ in range(count)]
    english = [word for word, _ in chosen]
    german = [word for _, word in chosen]
    ending = rng.choice(["", ".", "?", ":", "..."])
    if rng.random() < 0.3:
        conversion, translated = rng.choice(CONVERSIONS)
        english.insert(1, conversion)
        german.insert(1, translated)
    english.append(str(number))
    german.append(str(number))
    reference = " ".join(english) + ending
    translation = " ".join(german) + ending
    if rng.random() < 0.3:
        reference = "&" + reference
        translation = "&" + translation
    if rng.random() < 0.1:
        reference += "\\n" + rng.choice(WORDS)[0]
        translation += "\\n" + rng.choice(WORDS)[1]
    if rng.random() < 0.2:
        shortcut = rng.choice(SHORTCUTS)
        reference += shortcut
        translation += shortcut
    return reference, translation


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_pair.py STRINGS REFERENCE TRANSLATION")
    strings = int(sys.argv[1])
    rng = random.Random(19)
    references = []
    translations = []
    for number in range(strings):
        if number % 64 == 63:
            reference, translation = "", ""
        elif number % 16 == 15 and references:
            index = rng.randrange(len(references))
            reference, translation = references[index], translations[index]
        else:
            reference, translation = pair(rng, number)
            if number % 100 == 99:
                translation = reference
        references.append(reference)
        translations.append(translation)
    with open(sys.argv[2], "wb") as out:
        out.write("".join(line + "\r\n" for line in references).encode("utf-8"))
    with open(sys.argv[3], "wb") as out:
        out.write("".join(line + "\r\n" for line in translations).encode("utf-8"))


if __name__ == "__main__":
    main()
