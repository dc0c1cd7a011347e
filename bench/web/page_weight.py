#!/usr/bin/env python3
"""What each page of a site loads, as bytes on the wire: every file's size
and its size gzipped at level 9, and their sums, for the sites given side by
side (a baseline build's site beside this one).

A page loads its HTML, the style sheets and manifest it links, its module
script and every module that imports (statically or dynamically), the
program's script and wasm, and the service worker its offline module
registers. The manifest's icons come when the page is installed; they are
summed apart.

usage: page_weight.py [SITE_DIR...]   (default build-web/site)
"""

import gzip
import json
import re
import sys
from pathlib import Path

LINKED = re.compile(r'<link[^>]*\bhref="([^":]+)"')
MODULE = re.compile(r'<script[^>]*type="module"[^>]*\bsrc="([^"]+)"')
IMPORTED = re.compile(r"""(?:\bfrom\s*|\bimport\s*\(?\s*)["'](\./[^"']+)["']""")
REGISTERED = re.compile(r"""serviceWorker\.register\(\s*["']([^"']+)["']""")


def modules_of(site: Path, first: str) -> list[str]:
    seen, todo = [], [first]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.append(name)
        text = (site / name).read_text()
        todo += [m.removeprefix("./") for m in IMPORTED.findall(text)]
    return seen


def page_files(site: Path, page: Path) -> tuple[list[str], list[str]]:
    html = page.read_text()
    files = [page.name] + LINKED.findall(html)
    modules = [m for first in MODULE.findall(html) for m in modules_of(site, first)]
    files += modules
    for m in modules:
        files += REGISTERED.findall((site / m).read_text())
    program = page.stem
    files += [f"{program}.js", f"{program}.wasm"]
    icons = []
    for manifest in (f for f in files if f.endswith(".webmanifest")):
        icons += [icon["src"] for icon in json.loads((site / manifest).read_text()).get("icons", [])]
    return list(dict.fromkeys(files)), icons


def weigh(site: Path, names: list[str]) -> tuple[int, int]:
    raw = zipped = 0
    for name in names:
        data = (site / name).read_bytes()
        raw += len(data)
        zipped += len(gzip.compress(data, 9, mtime=0))
    return raw, zipped


def main() -> None:
    sites = [Path(s) for s in sys.argv[1:]] or [Path("build-web/site")]
    pages = sorted(p.name for p in sites[0].glob("*.html") if p.name != "index.html")
    print(f"{'page':12} {'files':20} " + " ".join(f"{str(s)[-28:]:>28}" for s in sites))
    for page in pages:
        for label, pick in (("loaded", 0), ("icons", 1)):
            cells = []
            for site in sites:
                names = page_files(site, site / page)[pick]
                raw, zipped = weigh(site, names)
                cells.append(f"{zipped / 1000:9.1f} KB gz {raw / 1000:9.1f} KB")
            print(f"{page:12} {label:20} " + " ".join(f"{c:>28}" for c in cells))
        wasm, script = Path(page).stem + ".wasm", Path(page).stem + ".js"
        for name in (wasm, script):
            cells = []
            for site in sites:
                raw, zipped = weigh(site, [name])
                cells.append(f"{zipped / 1000:9.1f} KB gz {raw / 1000:9.1f} KB")
            print(f"{'':12} {name:20} " + " ".join(f"{c:>28}" for c in cells))


if __name__ == "__main__":
    main()
