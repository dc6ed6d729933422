#!/usr/bin/env python3
"""Checks that every relative link of the Markdown files in FOLDER names a
file that is there (an installed documentation folder): prints each one
that does not and fails. Links to a web address or to a heading of the
same file are not files; a link to a heading of another file needs that
file."""
import os
import re
import sys

# [text](target) and ![text](target), the target up to a blank or the
# closing parenthesis (a title may follow the blank).
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)[^)]*\)")


def broken_links(folder):
    broken = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".md"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as markdown:
            text = markdown.read()
        for target in LINK.findall(text):
            if re.match(r"[a-z][a-z0-9+.-]*:", target) or target.startswith("#"):
                continue
            path = os.path.join(folder, target.split("#", 1)[0])
            if not os.path.isfile(path):
                broken.append(f"{name}: {target}")
    return broken


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: check-doc-links.py FOLDER")
    broken = broken_links(sys.argv[1])
    for link in broken:
        print(f"{sys.argv[1]}: a link to nothing: {link}", file=sys.stderr)
    found = any(name.endswith(".md") for name in os.listdir(sys.argv[1]))
    if not found:
        print(f"{sys.argv[1]}: no Markdown file", file=sys.stderr)
    sys.exit(1 if broken or not found else 0)


if __name__ == "__main__":
    main()
