#!/usr/bin/env python3
"""Checks that every GoogleTest name under tests/ follows the project's convention.

  TEST(Unit, Behaviour)        both UpperCamelCase, no underscores: `ctest -R Unit.` finds a unit
  TEST_F(UnitTest, Behaviour)  a fixture may add `Test` when the class under test has the name
  TEST_P(...)                  likewise for a table of cases

A plain TEST's unit never ends in `Test`, and one file does not split a unit over `Unit` and
`UnitTest`. Prints every name that does not follow and exits 1.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DECLARATION = re.compile(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
UPPER_CAMEL = re.compile(r"^[A-Z][A-Za-z0-9]*$")


def problems():
    for path in sorted((ROOT / "tests").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        name = path.relative_to(ROOT).as_posix()
        units = set()
        for macro, unit, behaviour in DECLARATION.findall(path.read_text(encoding="utf-8")):
            units.add(unit)
            for part in (unit, behaviour):
                if not UPPER_CAMEL.match(part):
                    yield f"{name}: {macro}({unit}, {behaviour}): {part} is not UpperCamelCase"
            if macro == "TEST" and unit.endswith("Test"):
                yield f"{name}: TEST({unit}, {behaviour}): a plain test's unit does not end in Test"
        for unit in sorted(units):
            if unit + "Test" in units:
                yield f"{name}: the unit {unit} is split over {unit} and {unit}Test"


def main():
    found = list(problems())
    for problem in found:
        print(problem, file=sys.stderr)
    if not found:
        print("every test name follows TEST(Unit, Behaviour)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
