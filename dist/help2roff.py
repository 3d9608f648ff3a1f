#!/usr/bin/env python3
"""Makes a program's manual page from its --help, so the two cannot differ.

Usage: help2roff.py PROGRAM --name NAME --section N --summary TEXT --out FILE

PROGRAM is run as NAME with --help and --version. The help is read in the
layout platform/command_line.h describes:

    Usage: NAME [OPTION]...           the synopsis, one or more lines
    A paragraph saying what it is.    the description

    Heading:                          a section (also a line in capitals)
      --term VALUE   text, wrapped    an entry, its text in one column
                     and continued
      A plain line of text            a paragraph

What does not fit the layout is kept as it stands, in no-fill mode, so any
help gives a page that man renders without a warning.
Python 3 standard library only.
"""

import argparse
import os
import re
import subprocess
import sys

HEADING = re.compile(r"^([A-Z][A-Za-z0-9 ,()/-]*):$|^([A-Z][A-Z0-9 ,/-]+(?: \([^()]*\))?)$")
ENTRY = re.compile(r"^  (\S(?:.*?\S)?)(?: {2,}(\S.*))?$")


def escape(text):
    """Text for roff: backslashes, and a dot or quote that would start a request."""
    text = text.replace("\\", "\\e")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def option_term(term):
    """An option's term: names bold, values italic (--scale N, -h, --help)."""
    out = []
    for word in re.split(r"( |, | \| )", term):
        if word in (" ", ", ", " | ") or not word:
            out.append(word)
        elif word.startswith("-"):
            name, eq, value = word.partition("=")
            out.append("\\fB" + escape(name).replace("-", "\\-") + "\\fR" +
                       (eq + "\\fI" + escape(value) + "\\fR" if eq else ""))
        else:
            out.append("\\fI" + escape(word) + "\\fR")
    return "".join(out)


def synopsis(lines, name):
    """The usage lines as they stand, the program's name in bold."""
    out = [".SH SYNOPSIS", ".nf"]
    for line in lines:
        lead = line[:len(line) - len(line.lstrip())]
        words = line.split(None, 1)
        if words and words[0] == name:
            rest = words[1] if len(words) > 1 else ""
            out.append("\\&" + lead + "\\fB" + escape(name) + "\\fR " + escape(rest).replace("-", "\\-"))
        else:
            out.append("\\&" + lead + escape(line.strip()))
    out.append(".fi")
    return out


def section_body(lines, options):
    """Entries as tagged paragraphs, plain lines as paragraphs, the rest verbatim."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        m = ENTRY.match(line)
        nxt = lines[i + 1] if i + 1 < len(lines) else ""
        deeper = nxt.startswith("   ") and nxt.strip()
        if m and (m.group(2) or deeper):
            term, text = m.group(1), [m.group(2)] if m.group(2) else []
            i += 1
            while i < len(lines) and lines[i].startswith("   ") and lines[i].strip():
                text.append(lines[i].strip())
                i += 1
            out.append(".TP")
            out.append(option_term(term) if options else "\\fB" + escape(term) + "\\fR")
            out.append(escape(" ".join(text)))
            continue
        if line.startswith("  ") and not line.startswith("   ") or not line.startswith(" "):
            para = []
            while i < len(lines) and lines[i].strip() and not lines[i].startswith("   "):
                if ENTRY.match(lines[i]) and ENTRY.match(lines[i]).group(2):
                    break
                para.append(lines[i].strip())
                i += 1
            if para:
                out.append(".PP")
                out.append(escape(" ".join(para)))
                continue
        # Anything else as it stands.
        block = []
        while i < len(lines) and lines[i].strip():
            block.append(escape(lines[i]))
            i += 1
        out += [".PP", ".nf"] + block + [".fi"]
    return out


def convert(help_text, version, name, section, summary):
    lines = help_text.rstrip("\n").split("\n")
    page = ['.\\" Made from "%s --help" by dist/help2roff.py: edit the help, not this page.' % name,
            '.TH %s %s "" "%s" "zenth pack"' % (name.upper(), section, escape(version)),
            ".SH NAME",
            escape(name) + " \\- " + escape(summary)]
    i = 0
    usage = []
    if lines and lines[0].lower().startswith("usage:"):
        # The first line and the indented ones after it, less the indent
        # that "Usage:" takes.
        width = len("usage: ")
        usage.append(lines[0][width:].strip())
        i = 1
        while i < len(lines) and lines[i].startswith(" ") and lines[i].strip():
            line = lines[i]
            usage.append(line[width:] if line[:width].strip() == "" else line.strip())
            i += 1
    if usage:
        page += synopsis(usage, name)
    description = []
    while i < len(lines) and not HEADING.match(lines[i]):
        description.append(lines[i])
        i += 1
    if any(line.strip() for line in description):
        page.append(".SH DESCRIPTION")
        page += section_body(description, False)
    while i < len(lines):
        m = HEADING.match(lines[i])
        heading = (m.group(1) or m.group(2)).upper()
        i += 1
        body = []
        while i < len(lines) and not HEADING.match(lines[i]):
            body.append(lines[i])
            i += 1
        page.append('.SH "%s"' % escape(heading))
        page += section_body(body, heading.startswith("OPTIONS"))
    return "\n".join(page) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--name", required=True)
    parser.add_argument("--section", required=True)
    parser.add_argument("--summary", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def run(option):
        r = subprocess.run([args.name, option], executable=args.program, capture_output=True,
                           text=True, env=env, stdin=subprocess.DEVNULL, timeout=30)
        if r.returncode != 0:
            sys.exit(f"help2roff: {args.program} {option} ended with {r.returncode}: {r.stderr}")
        return r.stdout

    version = run("--version").strip().split("\n")[0]
    version = re.sub(r"^\S+ \((.*)\) (\S+)$", r"\1 \2", version)
    page = convert(run("--help"), version, args.name, args.section, args.summary)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
