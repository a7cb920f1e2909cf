#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Turns the Markdown pages of docs/ into the HTML guide that Help opens and the package
# installs:   markdown-to-html.py OUT_DIR guide.md [page.md ...]
# The first page becomes index.html, each other X.md becomes X.html, and links between
# the pages follow. Pictures are copied beside the pages; a missing picture fails the
# build (the page would show a hole), a link to a page that is not there is reported.
# Needs python3-markdown.
import html
import os
import re
import shutil
import sys

try:
    import markdown
    from markdown.extensions import Extension
    from markdown.treeprocessors import Treeprocessor
except ImportError:
    sys.exit("markdown-to-html.py: the Python module markdown is missing; on Debian 12 install python3-markdown")

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: "DejaVu Sans", sans-serif; line-height: 1.5; max-width: 52em; margin: 1em auto; padding: 0 1em; color: #222; }}
h1, h2, h3 {{ line-height: 1.2; }}
h2 {{ border-bottom: 1px solid #ccc; padding-bottom: 0.2em; margin-top: 1.6em; }}
code, pre {{ font-family: "DejaVu Sans Mono", monospace; font-size: 0.92em; }}
pre {{ background: #f4f4f4; padding: 0.6em; overflow-x: auto; }}
table {{ border-collapse: collapse; margin: 0.8em 0; }}
th, td {{ border: 1px solid #bbb; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }}
img {{ max-width: 100%; border: 1px solid #ddd; }}
nav {{ font-size: 0.9em; border-bottom: 1px solid #ddd; padding-bottom: 0.3em; }}
</style>
</head>
<body>
<nav><a href="index.html">Tarnwick Help</a></nav>
{body}
</body>
</html>
"""


def fail(message):
    sys.exit("markdown-to-html.py: " + message)


def output_name(page, first):
    return "index.html" if page == first else os.path.splitext(page)[0] + ".html"


class LocalLinks(Treeprocessor):
    """Points links between pages at their HTML and collects the pictures a page shows."""

    def __init__(self, md, source, pages, first):
        super().__init__(md)
        self.source = source
        self.pages = pages
        self.first = first
        self.pictures = []
        self.missing_pages = []

    def run(self, root):
        folder = os.path.dirname(self.source)
        for element in root.iter():
            if element.tag == "img":
                src = element.get("src", "")
                if "://" not in src:
                    self.pictures.append(src)
            elif element.tag == "a":
                href = element.get("href", "")
                target, _, anchor = href.partition("#")
                if "://" in target or not target.endswith(".md"):
                    continue
                name = os.path.normpath(os.path.join(folder, target))
                if os.path.basename(name) in self.pages and os.path.dirname(name) == folder:
                    new = output_name(os.path.basename(name), self.first)
                    element.set("href", new + ("#" + anchor if anchor else ""))
                else:
                    self.missing_pages.append(target)


class LocalLinksExtension(Extension):
    def __init__(self, processor):
        super().__init__()
        self.processor = processor

    def extendMarkdown(self, md):
        md.treeprocessors.register(self.processor, "tarnwick_local_links", 0)


def title_of(body, fallback):
    found = re.search(r"<h1[^>]*>(.*?)</h1>", body, re.S)
    return html.unescape(re.sub(r"<[^>]+>", "", found.group(1))) if found else fallback


def main(argv):
    if len(argv) < 3:
        fail("usage: markdown-to-html.py OUT_DIR guide.md [page.md ...]")
    out = argv[1]
    sources = argv[2:]
    first = os.path.basename(sources[0])
    pages = {os.path.basename(s) for s in sources}
    os.makedirs(out, exist_ok=True)
    for source in sources:
        with open(source, encoding="utf-8") as f:
            text = f.read()
        links = LocalLinks(None, source, pages, first)
        md = markdown.Markdown(extensions=["extra", "toc", "sane_lists", LocalLinksExtension(links)],
                               extension_configs={"toc": {"toc_depth": "2-3"}})
        links.md = md
        body = md.convert(text)
        for target in links.missing_pages:
            print(f"markdown-to-html.py: {source} links {target}, which is not one of the pages", file=sys.stderr)
        folder = os.path.dirname(source)
        for picture in links.pictures:
            path = os.path.normpath(os.path.join(folder, picture))
            if not os.path.isfile(path):
                fail(f"{source} shows {picture}, which is not there")
            if os.path.isabs(picture) or os.path.normpath(picture).startswith(".."):
                fail(f"{source} shows {picture}, outside the pages' folder")
            copy = os.path.join(out, os.path.normpath(picture))
            os.makedirs(os.path.dirname(copy) or out, exist_ok=True)
            shutil.copyfile(path, copy)
        title = title_of(body, "Tarnwick Help")
        page = PAGE.format(title=html.escape(title), body=body)
        with open(os.path.join(out, output_name(os.path.basename(source), first)), "w", encoding="utf-8") as f:
            f.write(page)


if __name__ == "__main__":
    main(sys.argv)
