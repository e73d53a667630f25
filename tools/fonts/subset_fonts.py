#!/usr/bin/python3
"""Cuts the game's fonts down to the characters it shows, at build time.

    subset_fonts.py ASSETS OUT_DIR

Reads every text a player can see (the language table, the window templates) and writes, from
the Debian font packages, small fonts into OUT_DIR: DejaVu Sans (Latin with Vietnamese and
Turkish, Cyrillic, symbols) regular and bold, Loma (Thai) regular and bold, and Noto Sans CJK in
its Japanese, Korean, simplified and traditional Chinese forms, regular and bold. A font whose
package is missing is left out with a warning; the game then draws what it can.
"""
import glob
import io
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

SOURCES = {
    "DejaVuSans.ttf": ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", None, "latin"),
    "DejaVuSans-Bold.ttf": ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", None, "latin"),
    "Thai.ttf": ("/usr/share/fonts/truetype/tlwg/Loma.ttf", None, "thai"),
    "Thai-Bold.ttf": ("/usr/share/fonts/truetype/tlwg/Loma-Bold.ttf", None, "thai"),
}
# Face numbers inside the Noto Sans CJK collections.
for region, index in (("JP", 0), ("KR", 1), ("SC", 2), ("TC", 3)):
    SOURCES[f"CJK-{region}.otf"] = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", index, "cjk")
    SOURCES[f"CJK-{region}-Bold.otf"] = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", index, "cjk")

# Always kept by the Latin font: printable ASCII, Latin-1, Latin Extended-A and B (Turkish),
# combining marks and Latin Extended Additional (Vietnamese), Cyrillic, punctuation, arrows and
# the few symbols the game draws itself (the close cross).
LATIN_RANGES = [(0x20, 0x7E), (0xA0, 0x24F), (0x300, 0x36F), (0x400, 0x4FF), (0x1E00, 0x1EFF), (0x2000, 0x206F),
                (0x20AC, 0x20AC), (0x2190, 0x21FF), (0x2700, 0x27BF)]


def shown_texts(assets):
    texts = []
    table = os.path.join(assets, "Resources", "refdata", "language.txt")
    with open(table, encoding="utf-8") as f:
        texts.append(f.read())

    def walk(node):
        for c in node.get("components", []):
            if c.get("type") == "Text" and isinstance(c.get("text"), str):
                texts.append(c["text"])
        for ch in node.get("children", []):
            walk(ch)

    for path in glob.glob(os.path.join(assets, "Resources", "ui", "**", "*.json"), recursive=True):
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        if isinstance(doc, dict) and isinstance(doc.get("prefab"), dict):
            walk(doc["prefab"])
    return "".join(texts)


def is_thai(cp):
    return 0x0E00 <= cp <= 0x0E7F


def is_cjk(cp):
    return cp >= 0x2E80 and not (0xFE00 <= cp <= 0xFE0F)


def load(path, index):
    if index is None:
        return TTFont(path, lazy=False)
    return TTCollection(path, lazy=False).fonts[index]


def main():
    assets, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    chars = {ord(c) for c in shown_texts(assets)}
    latin = set(chars)
    for lo, hi in LATIN_RANGES:
        latin.update(range(lo, hi + 1))
    ascii_ = set(range(0x20, 0x7F))
    want = {
        "latin": latin,
        "thai": {c for c in chars if is_thai(c)} | ascii_,
        "cjk": {c for c in chars if is_cjk(c)} | ascii_ | {0x3000, 0x3001, 0x3002, 0xFF01, 0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1F},
    }
    for name, (path, index, kind) in SOURCES.items():
        target = os.path.join(out, name)
        if not os.path.exists(path):
            print(f"subset_fonts: {path} is missing (install the font package); {name} left out", file=sys.stderr)
            if os.path.exists(target):
                os.remove(target)
            continue
        font = load(path, index)
        options = subset.Options()
        # Thai marks and Vietnamese stacks need their positioning; CJK text needs none of its
        # (large) layout tables.
        if kind != "cjk":
            options.layout_features = ["*"]
        options.drop_tables += ["FFTM"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        options.hinting = kind == "latin"
        sub = subset.Subsetter(options)
        sub.populate(unicodes=want[kind])
        sub.subset(font)
        buf = io.BytesIO()
        font.save(buf)
        data = buf.getvalue()
        tmp = target + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, target)
    print(f"subset_fonts: {len(chars)} characters shown, fonts in {out}")


if __name__ == "__main__":
    main()
