#!/usr/bin/env python3
"""Writes a program's manual page, compressed as Debian wants it (gzip -9,
no name or time stamp inside).

Either from the program's own --help text, so the page follows the usage
text whatever it becomes, with hand-written sections (description, files,
environment, see also) added from a troff fragment:

  make-manual-page.py --program PATH --name NAME --summary TEXT
                      --sections FILE [--sections FILE...] --version V --date YYYY-MM-DD --output NAME.1.gz

or from a hand-written page, with the same sections added:

  make-manual-page.py --page FILE.1 [--sections FILE...] --output NAME.1.gz
"""
import argparse
import gzip
import subprocess
import sys


def troff_verbatim(text):
    """The text as troff lines that show exactly as written."""
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e").replace("-", "\\-")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


def help_text(program):
    # Some programs print their usage on standard error, or end with a
    # status other than 0 after it: the text is what counts.
    result = subprocess.run([program, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, timeout=60, check=False)
    text = result.stdout.decode("utf-8", "replace")
    if not text.strip():
        sys.exit(f"make-manual-page: {program} --help printed nothing")
    return text


def generated_page(args):
    extra = ""
    for name in args.sections:
        with open(name, encoding="utf-8") as sections:
            extra += sections.read()
    name = args.name
    return "\n".join([
        f'.TH {name.upper()} 1 "{args.date}" "Vantrel {args.version}" "User Commands"',
        ".SH NAME",
        f"{name} \\- {args.summary}",
        ".SH SYNOPSIS AND OPTIONS",
        f"The usage text that \\fB{name} \\-\\-help\\fR prints:",
        ".PP",
        ".nf",
        ".ft CR",
        troff_verbatim(help_text(args.program)),
        ".ft R",
        ".fi",
        extra.rstrip("\n"),
        "",
    ])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--page")
    parser.add_argument("--program")
    parser.add_argument("--name")
    parser.add_argument("--summary")
    parser.add_argument("--sections", action="append", default=[])
    parser.add_argument("--version")
    parser.add_argument("--date")
    args = parser.parse_args()
    if args.page:
        with open(args.page, encoding="utf-8") as page:
            text = page.read()
        for name in args.sections:
            with open(name, encoding="utf-8") as sections:
                text += sections.read()
    else:
        text = generated_page(args)
    with open(args.output, "wb") as output:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=output, mtime=0) as packed:
            packed.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
