#!/usr/bin/env python3
"""Writes the changelog of the Debian package, in Debian's format, from
CHANGELOG.md: one entry per released version, its sections' items as the
entry's items, wrapped to 80 columns.

    debian_changelog.py CHANGELOG.md PACKAGE "NAME <ADDRESS>" OUT
"""
import datetime
import re
import sys
import textwrap


def releases(text):
    """[(version, date, [(section, item)])] in the file's order."""
    found = []
    section = None
    item = None
    for line in text.splitlines():
        heading = re.match(r"^## \[([^\]]+)\](?: - (\d{4}-\d{2}-\d{2}))?", line)
        if heading:
            item = None
            version, date = heading.groups()
            found.append((version, date, []) if date else None)
            continue
        if not found or found[-1] is None:
            continue
        sub = re.match(r"^### (.+)", line)
        if sub:
            section, item = sub.group(1).strip(), None
        elif line.startswith("- "):
            item = [line[2:].strip()]
            found[-1][2].append((section, item))
        elif line.startswith("  ") and item is not None:
            item.append(line.strip())
        elif not line.strip():
            item = None
    return [r for r in found if r is not None]


def entry(package, maintainer, version, date, items):
    lines = [f"{package} ({version}) unstable; urgency=medium", ""]
    for section, words in items:
        text = " ".join(words).replace("`", "")
        if section:
            text = f"{section}: {text}"
        lines += textwrap.wrap(text, width=78, initial_indent="  * ", subsequent_indent="    ",
                               break_long_words=False, break_on_hyphens=False)
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(hour=12, tzinfo=datetime.timezone.utc)
    lines += ["", f" -- {maintainer}  {day.strftime('%a, %d %b %Y %H:%M:%S +0000')}", ""]
    return "\n".join(lines)


def main():
    source, package, maintainer, out = sys.argv[1:5]
    with open(source, encoding="utf-8") as f:
        found = releases(f.read())
    if not found:
        sys.exit(f"{source}: no released version")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(entry(package, maintainer, *r) for r in found))


if __name__ == "__main__":
    main()
