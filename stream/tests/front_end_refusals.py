# SPDX-License-Identifier: BSD-2-Clause
"""The settings every front end refuses out loud (front_end_refusals.txt
beside this file), for the Python front ends' tests: each test passes the
keyword to its own call and checks its own message."""
import pathlib

CASES_FILE = pathlib.Path(__file__).with_name("front_end_refusals.txt")


def front_end_refusals():
    """(kind, keyword, value) for each case: the option with underscores, a
    value of digits as an int, as a caller would write it."""
    with open(CASES_FILE, encoding="ascii") as cases:
        for line in cases:
            fields = line.split()
            if len(fields) == 3 and not fields[0].startswith("#"):
                kind, option, value = fields
                yield kind, option.replace("-", "_"), int(value) if value.isdigit() else value
