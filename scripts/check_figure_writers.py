#!/usr/bin/env python3
"""Refuses a write of a stored figure outside postings/.

Stock on hand, back-ordered and on order, a serial number's sale and an item's serial counts,
customer and vendor balances and credit left, amounts paid and owed, the running totals and the
ledgers' rows are written by the postings alone (postings/README.md), each as the difference of a
document's effects. A file of tables/, reports/, routines/ or programs/ that assigns one of them, or
inserts or updates a ledger row or a running total, fails the build, naming the file, the line and
the figure.

    check_figure_writers.py ROOT [--plant PATH=TEXT ...]

--plant adds TEXT as a last line of PATH (for the build's test). Comments and string literals are
not read. A form's working copy that is never stored reads the stored fields, or keeps its own; a
buffer changed for display alone says so on the line itself, with the words "shown, never stored"
in a comment there.
"""
import os
import re
import sys

FOLDERS = ("tables", "reports", "routines", "programs")

# Writers still to move into postings/: an entry goes once its file writes no figure (the check
# then says so). Nothing may be added here: a new writer belongs in postings/.
STILL_TO_MOVE = {
    # convert's recount
    "programs/convert/passes.cpp",
}

# Fields whose value is a stored figure, on whichever record.
FIGURES = (
    "AmountInStock", "AmountBackOrdered", "BackOrderAmount",  # stock on hand, back-ordered, on order
    "SerialNoCount", "SerialNoInStock",                       # an item's serial counts
    "Balance", "CreditLeft",                                  # customer and vendor balances, credit left
    "AmountPaid", "AmountOwed",                               # amounts paid and owed
)
ASSIGN = r"\s*(?:[-+*/]?=(?!=)|\+\+|--)"
PATTERNS = [
    (re.compile(r"(?:\.|->|:)\s*(" + "|".join(FIGURES) + r")\b" + ASSIGN), "{0}"),
    # a serial number's sale
    (re.compile(r"\bSEN\s*\.\s*(COUNTER|INVOICENO|DATESOLD)\b" + ASSIGN), "serial number's {0}"),
    # a running total's buffer
    (re.compile(r"\bTOT\s*\.\s*(?!RECORDNO\b)(\w+)\b" + ASSIGN), "running total's {0}"),
    # the setters of what a document owes and a balance
    (re.compile(r"\b(set_paid|move_balance)\s*\("), "{0}"),
    # a ledger row or a running total written
    (re.compile(r"\bACCESS_(FINANCE|VENFIN|TOTALINV)\s*->\s*(?:Try)?(?:Insert|Update|Add|Put)\s*\("), "{0} row"),
    (re.compile(r"\b(?:insert|update|Insert|Update)\s*\(\s*(?:ACCESS_|FileId::|data::FileId::)(FINANCE|VENFIN|TOTALINV)\b"),
     "{0} row"),
    (re.compile(r"\bfs::(?:ADD|PUT|APPEND)\s*\(\s*(FINANCE|VENFIN|TOTALINV)\b"), "{0} row"),
]


def code_of(text):
    """The text with comments and string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def still_to_move(path):
    return path in STILL_TO_MOVE


SHOWN = "shown, never stored"


def problems_in(path, text):
    found = []
    raw = text.split("\n")
    for no, line in enumerate(code_of(text).split("\n"), 1):
        if no <= len(raw) and SHOWN in raw[no - 1]:
            continue
        for pattern, words in PATTERNS:
            for m in pattern.finditer(line):
                found.append(f"{path}:{no}: writes the stored figure {words.format(m.group(1))}, which only "
                             "postings/ writes")
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    planted = {}
    rest = argv[2:]
    while rest:
        if rest[0] != "--plant" or len(rest) < 2 or "=" not in rest[1]:
            print("check_figure_writers: unknown argument " + rest[0], file=sys.stderr)
            return 2
        path, text = rest[1].split("=", 1)
        planted.setdefault(path, []).append(text)
        rest = rest[2:]

    problems = []
    seen = set()
    for folder in FOLDERS:
        for dirpath, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                seen.add(path)
                if still_to_move(path):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if path in planted:
                    text += "\n" + "\n".join(planted[path]) + "\n"
                problems += problems_in(path, text)
    for path in sorted(STILL_TO_MOVE):
        if path not in seen or not problems_in(path, open(os.path.join(root, path), encoding="utf-8",
                                                       errors="replace").read()):
            problems.append(f"{path} writes no stored figure now: take it off the list of writers still to move")
    for path in planted:
        if path not in seen:
            print("check_figure_writers: no file " + path, file=sys.stderr)
            return 2
    for p in problems:
        print("check_figure_writers: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
