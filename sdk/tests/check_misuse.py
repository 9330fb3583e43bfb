#!/usr/bin/env python3
"""Runs tsc --noEmit --strict over a project and checks that it reports an error on every line
marked "expect error" in its files and on no other line.

Usage: check_misuse.py TSC PROJECT_DIR
"""
import re
import subprocess
import sys
from pathlib import Path


def main(tsc, project):
    project = Path(project).resolve()
    result = subprocess.run([tsc, "-p", str(project), "--noEmit", "--strict", "--pretty", "false"],
                            capture_output=True, text=True, cwd=project)
    errors = {}
    for line in result.stdout.splitlines():
        found = re.match(r"(.+?)\((\d+),\d+\): error (TS\d+): (.*)", line)
        if found:
            errors.setdefault((Path(project / found.group(1)).resolve(), int(found.group(2))), []).append(found.group(4))
    marked = set()
    for source in project.glob("*.ts"):
        for number, text in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            if re.search(r"//\s*expect error", text):
                marked.add((source.resolve(), number))
    problems = []
    if result.returncode == 0:
        problems.append("tsc accepted the misuse")
    for where in sorted(marked - errors.keys()):
        problems.append(f"{where[0].name}:{where[1]}: compiles, but must not")
    for where in sorted(errors.keys() - marked):
        problems.append(f"{where[0].name}:{where[1]}: unexpected error: {errors[where][0]}")
    if not marked:
        problems.append("no line is marked 'expect error'")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    print(f"tsc refused all {len(marked)} marked lines and nothing else")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
