#!/usr/bin/python3
"""Prints, one per line, the text of every GSUB ligature of a face whose components are all
characters of its cmap (so the text can be typed), for the report specimen.

devanagari-ligatures.py FONT.ttf
"""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
reverse = {}
for cp, name in sorted(font.getBestCmap().items()):
    reverse.setdefault(name, chr(cp))
seen = set()
for lookup in font["GSUB"].table.LookupList.Lookup:
    tables = lookup.SubTable
    for table in tables:
        if lookup.LookupType == 7:
            table = table.ExtSubTable
        if table.LookupType != 4:
            continue
        for first, ligatures in table.ligatures.items():
            for lig in ligatures:
                names = [first] + list(lig.Component)
                if all(n in reverse for n in names):
                    text = "".join(reverse[n] for n in names)
                    if text not in seen and any(0x0900 <= ord(c) <= 0x097F for c in text):
                        seen.add(text)
                        print(text)
