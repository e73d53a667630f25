#!/usr/bin/env python3
"""Draws the page's home-screen icons (web/icons/icon-192.png, icon-512.png) with the desktop
icon's own drawing (assets/desktop/make_icons.py).

    python3 web/make_icons.py
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "make_icons", os.path.join(HERE, "..", "assets", "desktop", "make_icons.py"))
icons = importlib.util.module_from_spec(spec)
spec.loader.exec_module(icons)

if __name__ == "__main__":
    for size in (192, 512):
        icons.write_png(os.path.join(HERE, "icons", "icon-%d.png" % size), icons.render(size, ss=2), size)
