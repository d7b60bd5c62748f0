#!/usr/bin/env python3
"""Builds Vantrel's language files from the one text table.

The table (data/strings/texts.tsv) is UTF-8, tab-separated, with the header
    identifier<TAB>portuguese<TAB>english<TAB>used_for
and one row per text identifier, 1, 2, 3 ... in order. A text identifier is
the 1-based position of its entry in every language file, so the table must
hold every identifier exactly once and no entry may be dropped: an empty text
is written as the filler "-" so that the positions after it hold.

Usage:
    generate-language-files.py --table texts.tsv --output-dir DIR
        checks the table and writes DIR/portugues.ksl (language 0) and
        DIR/english.ksl (language 1); fails with a message when the table is
        malformed, so the build stops.
    generate-language-files.py --table texts.tsv --check
        checks the table only.
    generate-language-files.py --table texts.tsv --check-descriptions DIR
        checks the table and that it covers the description files in DIR:
        every user text of them is a known text, and every enumeration
        representation is the Portuguese text of its row (edited values are
        translated back to Portuguese before they are matched against the
        description).
    generate-language-files.py --table texts.tsv --append-description-texts DIR
        appends a row for every user text of the description files (*.kdd,
        *.kid) in DIR that no row holds yet, with the text in both language
        columns, to be translated by hand afterwards.

Description files are written in the base language, Portuguese: their texts
go into the Portuguese column and the English column holds the translation.
A description text that equals a text of the program's own rows (a parity
"Par", a "Não") uses that row and gets none of its own.
"""

import argparse
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

HEADER = ["identifier", "portuguese", "english", "used_for"]
FILLER = "-"
LANGUAGE_FILES = (("portugues.ksl", 0), ("english.ksl", 1))

# Elements of device (kdd) and interface (kid) descriptions whose text the
# program shows through the description-text translation, as
# (element, parent element or None for any parent, role). The descriptions
# of categories and screens are never shown.
DESCRIPTION_TEXT_ELEMENTS = {
    "kdd": (
        ("ComercialName", "About", "device name"),
        ("Description", "About", "device description"),
        ("ExpandedName", None, "register name"),
        ("Description", "PhysicalInformation", "register description"),
        ("Description", "VirtualInformation", "register description"),
        ("Description", "Information", "register description"),
        ("Message", None, "confirmation message"),
        ("Representation", None, "enumeration representation"),
    ),
    "kid": (("ExpandedName", None, "category or screen name"),),
}

# A representation is translated back to language 0 before it is matched
# against the description, so its row must hold the description's own text
# in the Portuguese column.
REPRESENTATION_NOTE = "keep the description's text in the Portuguese column"


class TableError(Exception):
    pass


def read_table(path):
    """Returns the rows as (identifier, portuguese, english, used_for) tuples."""
    try:
        raw = path.read_bytes()
    except OSError as error:
        raise TableError(f"{path}: cannot be read ({error.strerror})")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise TableError(f"{path}: not UTF-8 ({error})")
    if text.startswith("\ufeff"):
        raise TableError(f"{path}: starts with a byte-order mark")
    if "\r" in text:
        raise TableError(f"{path}: holds a carriage return (lines must end with a line feed only)")
    if not text.endswith("\n"):
        raise TableError(f"{path}: the last line has no line break")

    lines = text[:-1].split("\n")
    if lines[0].split("\t") != HEADER:
        raise TableError(f"{path}:1: header must be {chr(9).join(HEADER)!r}")

    rows = []
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        if len(fields) != len(HEADER):
            raise TableError(
                f"{path}:{number}: {len(fields)} fields instead of {len(HEADER)}"
                " (a tab or line break inside a text?)")
        identifier_text, portuguese, english, used_for = fields
        if not identifier_text.isascii() or not identifier_text.isdigit():
            raise TableError(f"{path}:{number}: identifier {identifier_text!r} is not a positive number")
        identifier = int(identifier_text)
        expected = len(rows) + 1
        if identifier != expected:
            seen = {row[0] for row in rows}
            problem = "appears twice" if identifier in seen else "is out of order or a gap precedes it"
            raise TableError(f"{path}:{number}: identifier {identifier} {problem}; expected {expected}")
        for name, value in (("portuguese", portuguese), ("english", english), ("used_for", used_for)):
            bad = [c for c in value if ord(c) < 0x20 or ord(c) in (0x7F, 0xFFFE, 0xFFFF)]
            if bad:
                raise TableError(f"{path}:{number}: {name} text holds the control character {ord(bad[0]):#04x}")
        rows.append((identifier, portuguese or FILLER, english or FILLER, used_for))
    if not rows:
        raise TableError(f"{path}: holds no identifier")
    return rows


def text_lookup(rows):
    """The program's description-text look-up over the table.

    A text is looked up among all language texts: the lowest identifier
    holding it in English wins, else the lowest one holding it in Portuguese.
    Returns a function from text to identifier, or None for an unknown text.
    """
    first_portuguese, first_english = {}, {}
    for identifier, portuguese, english, _ in rows:
        first_portuguese.setdefault(portuguese, identifier)
        first_english.setdefault(english, identifier)
    return lambda text: first_english.get(text, first_portuguese.get(text))


def check_translations(rows):
    """Every text must translate back to its own row's texts.

    A text shared by rows with different translations would make the
    description-text look-up pick the wrong translation.
    """
    find = text_lookup(rows)
    by_identifier = {row[0]: row for row in rows}
    problems = []
    for identifier, portuguese, english, _ in rows:
        for text in (portuguese, english):
            found = find(text)
            other = by_identifier[found]
            if (other[1], other[2]) != (portuguese, english):
                problems.append(
                    f"identifier {identifier}: the text {text!r} is looked up as identifier {found}"
                    f" ({other[1]!r} / {other[2]!r}), which translates it differently")
    if problems:
        raise TableError("ambiguous translations:\n  " + "\n  ".join(problems))


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def language_file(rows, column, language):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<Strings language="{language}">']
    lines += [f"  <s>{xml_escape(row[column])}</s>" for row in rows]
    lines.append("</Strings>")
    return "\n".join(lines) + "\n"


def write_file(path, content):
    # Written whole and renamed, so a failed run never leaves half a file.
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_bytes(content.encode("utf-8"))
    temporary.replace(path)


def write_language_files(rows, output_dir):
    output_dir.mkdir(parents=True, exist_ok=True)
    for (name, language), column in zip(LANGUAGE_FILES, (1, 2)):
        write_file(output_dir / name, language_file(rows, column, language))


def description_name(path):
    """The model a description file belongs to: the ProductName of the device
    description of the same name (an interface description has none), else
    the file name."""
    try:
        product = ElementTree.parse(path.with_suffix(".kdd")).getroot().findtext("About/ProductName")
    except (OSError, ElementTree.ParseError):
        product = None
    return product.strip() if product and product.strip() else path.name


def description_texts(descriptors_dir):
    """Distinct user texts of the description files, in file and document
    order, each with where it is used ("bundled description KX-110: register
    name")."""
    uses = {}
    for extension, wanted in DESCRIPTION_TEXT_ELEMENTS.items():
        for path in sorted(descriptors_dir.glob(f"*.{extension}")):
            try:
                root = ElementTree.parse(path).getroot()
            except ElementTree.ParseError as error:
                print(f"warning: {path} skipped ({error})", file=sys.stderr)
                continue
            model = description_name(path)
            parents = {child: parent for parent in root.iter() for child in parent}
            for element in root.iter():
                # Only plain text elements: an element with children is no text.
                if len(element) or not (element.text or "").strip():
                    continue
                parent = parents.get(element)
                for tag, parent_tag, role in wanted:
                    if element.tag == tag and (parent_tag is None or parent is not None and parent.tag == parent_tag):
                        models, roles = uses.setdefault(element.text, ({}, {}))
                        models.setdefault(model)
                        roles.setdefault(role)
                        break
    texts = {}
    for text, (models, roles) in uses.items():
        plural = "s" if len(models) > 1 else ""
        texts[text] = f"bundled description{plural} {', '.join(models)}: {', '.join(roles)}"
    return texts


def append_description_texts(table_path, rows, descriptors_dir):
    known = {row[1] for row in rows} | {row[2] for row in rows}
    new = [(text, where) for text, where in description_texts(descriptors_dir).items() if text not in known]
    bad = [text for text, _ in new if "\t" in text or "\n" in text or "\r" in text]
    if bad:
        raise TableError(f"description text with a tab or line break cannot enter the table: {bad[0]!r}")
    with table_path.open("a", encoding="utf-8", newline="\n") as table:
        for offset, (text, where) in enumerate(new, start=1):
            note = REPRESENTATION_NOTE if "representation" in where else "translate"
            table.write(f"{len(rows) + offset}\t{text}\t{text}\t{where}; {note}\n")
    print(f"{len(new)} description texts appended to {table_path} from identifier {len(rows) + 1};"
          " fill in the missing language by hand")


def check_description_texts(rows, descriptors_dir):
    """The table must cover the description texts.

    Every user text of a description needs a row, or it is shown in
    Portuguese whatever the language. Representations must moreover survive
    the trip through the language texts: the page shows a representation in
    the current language and, before converting an edit, translates it back
    to language 0 and matches it against the description. A representation
    that is a known text whose Portuguese column differs from it therefore
    never matches again.
    """
    find = text_lookup(rows)
    by_identifier = {row[0]: row for row in rows}
    missing, problems = [], []
    for text, where in description_texts(descriptors_dir).items():
        found = find(text)
        if found is None:
            missing.append(f"{text!r} ({where})")
        elif "representation" in where and by_identifier[found][1] != text:
            problems.append(f"{text!r} ({where}) is identifier {found}, whose Portuguese text is"
                            f" {by_identifier[found][1]!r}: an edited value would not convert back")
    messages = []
    if missing:
        messages.append("description texts that no row holds (add them with --append-description-texts"
                        " and translate them):\n  " + "\n  ".join(missing))
    if problems:
        messages.append("representations that do not survive translation:\n  " + "\n  ".join(problems))
    if messages:
        raise TableError("\n".join(messages))


def main():
    parser = argparse.ArgumentParser(description="Builds the language files from the text table.")
    parser.add_argument("--table", required=True, type=pathlib.Path)
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--output-dir", type=pathlib.Path)
    action.add_argument("--check", action="store_true")
    action.add_argument("--append-description-texts", metavar="DESCRIPTORS_DIR", type=pathlib.Path)
    action.add_argument("--check-descriptions", metavar="DESCRIPTORS_DIR", type=pathlib.Path)
    arguments = parser.parse_args()
    try:
        rows = read_table(arguments.table)
        if arguments.append_description_texts:
            append_description_texts(arguments.table, rows, arguments.append_description_texts)
            return 0
        check_translations(rows)
        if arguments.check_descriptions:
            check_description_texts(rows, arguments.check_descriptions)
        if arguments.output_dir:
            write_language_files(rows, arguments.output_dir)
    except TableError as error:
        print(f"generate-language-files: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
