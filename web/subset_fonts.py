#!/usr/bin/env python3
"""Cuts the DejaVu fonts the game opens down to the characters its assets hold (plus printable
ASCII), so the page loads a few hundred kilobytes of fonts rather than several megabytes.

    python3 web/subset_fonts.py OUT_DIR ASSETS_DIR FONT_DIR
"""
import os
import subprocess
import sys

FONTS = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
         "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf"]


def main():
    out, assets, fonts = sys.argv[1:4]
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for root, _, files in os.walk(assets):
        for f in files:
            if f.endswith((".json", ".txt", ".csv")):
                with open(os.path.join(root, f), encoding="utf-8", errors="ignore") as fh:
                    chars.update(fh.read())
    chars = sorted(c for c in chars if ord(c) >= 0x20)
    os.makedirs(out, exist_ok=True)
    text = os.path.join(out, "chars.txt")
    with open(text, "w", encoding="utf-8") as fh:
        fh.write("".join(chars))
    for name in FONTS:
        src = os.path.join(fonts, name)
        if not os.path.exists(src):
            continue
        subprocess.run(["pyftsubset", src, "--text-file=" + text, "--layout-features=*",
                        "--output-file=" + os.path.join(out, name)], check=True)
    os.remove(text)


if __name__ == "__main__":
    main()
