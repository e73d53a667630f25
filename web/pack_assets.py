#!/usr/bin/python3
"""Copies the assets the browser build packs into its data file.

    pack_assets.py OUT_DIR SOURCE[@NAME] ...

Each SOURCE (a file or a folder) lands in OUT_DIR under NAME (default: its own name). A JSON file
loses the whitespace between its tokens and nothing else: the window and level templates are
indented for people, and a third of the bytes the page downloads before the game can start
would otherwise be spaces. A file that is not plain JSON is copied as it is.
"""
import json
import os
import shutil
import sys

WHITESPACE = b" \t\r\n"


def strip_json(text):
    """The same tokens in the same order, without the whitespace outside strings."""
    out = bytearray()
    in_string = escaped = False
    for c in text:
        if in_string:
            out.append(c)
            if escaped:
                escaped = False
            elif c == 0x5C:  # backslash
                escaped = True
            elif c == 0x22:  # closing quote
                in_string = False
        elif c == 0x22:
            in_string = True
            out.append(c)
        elif c not in WHITESPACE:
            out.append(c)
    return bytes(out)


def packed(path):
    with open(path, "rb") as f:
        text = f.read()
    if not path.endswith(".json"):
        return text
    try:
        before = json.loads(text)
    except ValueError:
        return text
    small = strip_json(text)
    # The same document, or the file as it was.
    return small if json.loads(small) == before else text


def copy(src, dst):
    if os.path.isdir(src):
        for name in sorted(os.listdir(src)):
            copy(os.path.join(src, name), os.path.join(dst, name))
        return
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    with open(dst, "wb") as f:
        f.write(packed(src))
    shutil.copystat(src, dst)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    shutil.rmtree(out, ignore_errors=True)
    for arg in argv[2:]:
        src, _, name = arg.partition("@")
        copy(src, os.path.join(out, name or os.path.basename(src.rstrip("/"))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
