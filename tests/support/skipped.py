#!/usr/bin/env python3
"""Lists every test that CTest skipped, with its reason, from CTest's JUnit
file (ctest --output-junit). A skip is for what a machine may truly lack; it
must never pass unseen, so `make test` ends with this list.

Reasons: a GoogleTest case prints "<file>:<line>: Skipped" and the message
on the lines after it; a script prints "SKIP: <reason>" and exits 77.
"""
import sys
import xml.etree.ElementTree as ET


def reason(output: str) -> str:
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("SKIP: "):
            return line[len("SKIP: "):]
        if line.endswith(": Skipped"):
            said = []
            for more in lines[i + 1:]:
                if more.startswith("[  SKIPPED ]") or more.startswith("[       OK ]"):
                    break
                said.append(more.strip())
            return " ".join(s for s in said if s) or "(no reason given)"
    return "(no reason given)"


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: skipped.py CTEST_JUNIT_FILE", file=sys.stderr)
        return 2
    try:
        cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as error:
        print(f"skipped.py: cannot read {sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    skipped = [(c.get("name"), reason(c.findtext("system-out") or ""))
               for c in cases if c.find("skipped") is not None]
    if not skipped:
        print("Skipped tests: none")
        return 0
    print(f"Skipped tests ({len(skipped)}):")
    for name, why in skipped:
        print(f"  {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
