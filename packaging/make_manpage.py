#!/usr/bin/env python3
"""Writes the manual page barnguard.6 from the README: the game, its controls and its command line.

usage: make_manpage.py README.md VERSION DATE OUT
"""
import re
import sys


def sections(text):
    """The README's level-2 sections by title, each as its lines."""
    found, title = {}, None
    for line in text.splitlines():
        m = re.match(r"^## (.+)$", line)
        if m:
            title = m.group(1).strip()
            found[title] = []
        elif title:
            found[title].append(line)
    return found


def roff(text):
    """Markdown inline text as roff: code in bold, backslashes and leading dots made safe."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"`([^`]+)`", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fR", text)
    text = text.replace("`", "\\(ga")
    text = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", text)
    text = text.replace("—", "\\(em").replace("–", "\\(en")
    return "\\&" + text if text.startswith((".", "'")) else text


def paragraphs(lines):
    """Blank-line separated paragraphs, joined."""
    out, cur = [], []
    for line in lines:
        if line.strip():
            cur.append(line.strip())
        elif cur:
            out.append(" ".join(cur))
            cur = []
    if cur:
        out.append(" ".join(cur))
    return out


def bullets(lines):
    """Markdown list items with their continuation lines joined; code blocks skipped."""
    items, in_code = [], False
    for line in lines:
        if line.startswith("```"):
            in_code = not in_code
        elif in_code:
            continue
        elif line.startswith("- "):
            items.append(line[2:].strip())
        elif items and line.startswith("  ") and line.strip():
            items[-1] += " " + line.strip()
    return items


def code_block(lines):
    block, inside = [], False
    for line in lines:
        if line.startswith("```"):
            if inside:
                break
            inside = True
        elif inside:
            block.append(line)
    return block


def table_rows(lines):
    rows = [l for l in lines if l.startswith("|")]
    return [[c.strip() for c in r.strip("|").split("|")] for r in rows[2:]]


def option_item(item):
    """`--opt ARG` text... as (tag, text); None when the item does not start with an option."""
    m = re.match(r"^`(--[^`]+)`\s*(.*)$", item)
    if not m:
        return None
    return m.group(1), m.group(2)


def main():
    readme, version, date, out = sys.argv[1:5]
    s = sections(open(readme, encoding="utf-8").read())
    game = paragraphs(s["The game"])
    cmd = s["Command line"]
    page = [
        '.TH BARNGUARD 6 "%s" "barnguard %s" "Games"' % (date, version),
        ".SH NAME",
        "barnguard \\- guard the farm's animals from the wolves",
        ".SH SYNOPSIS",
        ".nf",
    ]
    page += [roff(l).replace("-", "\\-") for l in code_block(cmd)]
    page += [".fi", ".SH DESCRIPTION"]
    for p in game:
        page += [roff(p), ".PP"]
    page.pop()
    page += [".SH OPTIONS"]
    notes = []
    for item in bullets(cmd):
        opt = option_item(item)
        if opt:
            page += [".TP", "\\fB" + opt[0].replace("-", "\\-") + "\\fR", roff(opt[1])]
        else:
            notes.append(item)
    page += [".SH CONTROLS"]
    heads = ["touch or mouse", "keyboard", "gamepad"]
    for row in table_rows(s["Controls"]):
        ways = ["%s: %s" % (h, c) for h, c in zip(heads, row[1:]) if c]
        page += [".TP", "\\fB%s\\fR" % roff(row[0]), roff("; ".join(ways))]
    page += [".SH NOTES"]
    for n in notes:
        page += [".PP", roff(n)]
    page += [
        ".SH FILES",
        ".TP",
        "\\fI~/.local/share/barnguard/settings.db\\fR",
        "The player's progress and settings (under \\fB$XDG_DATA_HOME\\fR when it is set).",
        ".TP",
        "\\fI/usr/share/barnguard/assets\\fR",
        "The game's data: stage table, texts, map, sprites and sounds.",
    ]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
