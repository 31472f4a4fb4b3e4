#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes the manual page and the bash completion of zanfor from the tool's
own help, so that neither can drift from what the tool accepts.

usage: make_manual.py ZANFOR MAN_PAGE COMPLETION

The help texts have one layout: a usage line, paragraphs, and option lines
("  --name VALUE   what it does", continued by deeper-indented lines). The
choices of an option are read from the tool's own refusal of a value it
cannot take ("invalid --mode '?': use dark-curve or black-stretch").
"""
import re
import subprocess
import sys

OPTION = re.compile(r"^  (?:(-\w), )?(--[a-z][a-z0-9-]*)(?: ([A-Za-z][A-Za-z.:=\[\]]*))?(?:\s{2,}(.*))?$")
CONTINUATION = re.compile(r"^\s{6,}(\S.*)$")
COMMAND = re.compile(r"^  ([a-z]+) ")


def run(zanfor, *args):
    done = subprocess.run([zanfor, *args], capture_output=True, text=True)
    return done.stdout if done.stdout else done.stderr


def parse_help(text):
    """(usage, paragraphs, options): options as (short, long, value, description)."""
    lines = text.rstrip("\n").split("\n")
    usage = lines[0].removeprefix("usage: ")
    paragraphs, options, current = [], [], []
    for line in lines[1:]:
        match = OPTION.match(line)
        if match:
            short, name, value, description = match.groups()
            options.append([short, name, value, [description] if description else []])
            continue
        more = CONTINUATION.match(line)
        if more and options and not current:
            options[-1][3].append(more.group(1))
            continue
        if line.strip():
            current.append(line.strip())
        elif current:
            paragraphs.append(" ".join(current))
            current = []
    if current:
        paragraphs.append(" ".join(current))
    return usage, paragraphs, [(s, n, v, " ".join(d)) for s, n, v, d in options]


def choices(zanfor, command, option):
    """The names an option takes, from the tool's refusal of '?'."""
    for operands in (["in", "out"], ["in"], []):
        for extra in ([], ["--size", "176x144"]):
            found = re.search(r"': use (?:one of )?(.*)$", run(zanfor, command, *operands, *extra, option, "?"), re.M)
            if found:
                words = re.sub(r"\([^)]*\)", "", found.group(1)).replace(" or ", ", ").split(",")
                names = [w.strip() for w in words]
                return names if all(re.fullmatch(r"[a-z][a-z0-9-]*", n) for n in names) else []
    return []


def commands_of(top_help):
    names = []
    for line in top_help.split("\n"):
        match = COMMAND.match(line)
        if match and match.group(1) not in ("zanfor",):
            names.append(match.group(1))
    return names


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def man_page(zanfor, version, top, commands):
    usage, paragraphs, _ = parse_help(top)
    out = [f'.TH ZANFOR 1 "" "{roff(version)}" "User Commands"',
           ".SH NAME", "zanfor \\- contrast enhancement of the luma of video and pictures",
           ".SH SYNOPSIS", ".B zanfor", ".I COMMAND", "[\\fIARGS\\fR]",
           ".SH DESCRIPTION"]
    for paragraph in paragraphs:
        if paragraph.startswith("Commands:") or paragraph.startswith("zanfor COMMAND"):
            continue
        out += [".PP", roff(paragraph)]
    out.append(".SH COMMANDS")
    for name, text in commands:
        usage, paragraphs, options = parse_help(text)
        out += [f".SS {name}", ".B " + roff(usage)]
        for paragraph in paragraphs:
            out += [".PP", roff(paragraph)]
        for short, long_name, value, description in options:
            label = (f"\\fB{roff(short)}\\fR, " if short else "") + f"\\fB{roff(long_name)}\\fR"
            if value:
                label += f" \\fI{roff(value)}\\fR"
            out += [".TP", label, roff(description)]
    out += [".SH EXIT STATUS", "0 on success, 1 on failure, 2 for a bad command line.",
            ".SH SEE ALSO", "\\fBffmpeg\\fR(1), \\fBgst\\-launch\\-1.0\\fR(1), \\fBmelt\\fR(1)"]
    return "\n".join(out) + "\n"


def completion(zanfor, commands):
    lines = ["# bash completion for zanfor; written from the tool's own help.",
             "_zanfor()", "{",
             "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}",
             "    if ((COMP_CWORD == 1)); then",
             f"        COMPREPLY=($(compgen -W '{' '.join(name for name, _ in commands)} --help --version' -- \"$cur\"))",
             "        return",
             "    fi",
             "    local options= values=",
             '    case "${COMP_WORDS[1]} $prev" in']
    # An option means the same in every command; some commands check a
    # value only once the input is open, so the names found for it in one
    # command serve the others.
    found, names_of = {}, {}
    for name, text in commands:
        for _, long_name, value, _ in parse_help(text)[2]:
            if value:
                found[name, long_name] = choices(zanfor, name, long_name)
                names_of[long_name] = names_of.get(long_name) or found[name, long_name]
    for (name, long_name), names in found.items():
        lines.append(f"        '{name} {long_name}') values='{' '.join(names or names_of[long_name])}' ;;")
    lines += ["        *) values=- ;;", "    esac",
              '    if [[ $values != - ]]; then',
              "        [[ -n $values ]] && COMPREPLY=($(compgen -W \"$values\" -- \"$cur\"))",
              "        return",
              "    fi",
              '    case "${COMP_WORDS[1]}" in']
    for name, text in commands:
        _, _, options = parse_help(text)
        words = sorted({w for s, n, _, _ in options for w in (s, n) if w} | {"--help"})
        lines.append(f"        {name}) options='{' '.join(words)}' ;;")
    lines += ["    esac",
              '    if [[ $cur == -* ]]; then',
              "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))",
              "    else",
              "        compopt -o filenames 2>/dev/null",
              "        COMPREPLY=($(compgen -f -- \"$cur\"))",
              "    fi",
              "}",
              "complete -F _zanfor zanfor"]
    return "\n".join(lines) + "\n"


def main():
    zanfor, man_path, completion_path = sys.argv[1:4]
    top = run(zanfor, "--help")
    version = run(zanfor, "--version").split("\n")[0]
    commands = [(name, run(zanfor, name, "--help")) for name in commands_of(top)]
    with open(man_path, "w") as f:
        f.write(man_page(zanfor, version, top, commands))
    with open(completion_path, "w") as f:
        f.write(completion(zanfor, commands))


if __name__ == "__main__":
    main()
