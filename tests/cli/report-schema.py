#!/usr/bin/env python3
"""Holds every kind of report file against docs/report.schema.json: `report` on an emulated
device, `update --report` after an update that worked and one that failed, the replay fixtures
kept in the repository, and any further files named on the command line.

Usage: report-schema.py TOOL SCHEMA FIXTURE_DIR [REPORT...]
       report-schema.py --files SCHEMA REPORT...   (the named files alone, e.g. the window's)
Exits 77 (skipped) without python3-jsonschema."""

import json
import pathlib
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing", file=sys.stderr)
    sys.exit(77)


def check(validator, files):
    """Prints each file's verdict; returns the number of faults found."""
    failures = 0
    for path in files:
        if not path.exists():
            print(f"{path.name}: not written")
            failures += 1
            continue
        document = json.loads(path.read_text())
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        for error in errors:
            print(f"{path.name}: {'/'.join(map(str, error.path))}: {error.message}")
        failures += len(errors)
        if "KRMSERIAL0042" in path.read_text():
            print(f"{path.name}: holds the device's serial number")
            failures += 1
        print(f"{path.name}: {'ok' if not errors else 'INVALID'}")
    return failures


def validator_of(schema_path):
    return jsonschema.Draft202012Validator(json.loads(pathlib.Path(schema_path).read_text()))


def main():
    if sys.argv[1] == "--files":
        files = [pathlib.Path(p) for p in sys.argv[3:]]
        failures = check(validator_of(sys.argv[2]), files) if files else 1
        sys.exit(1 if failures else 0)
    tool, schema_path, fixtures = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    validator = validator_of(schema_path)
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        runs = {
            "report": ["--emulate=serial=KRMSERIAL0042", "report"],
            "updated": ["--emulate=speedup=100,restart-ms=100", "update", "--yes", "--report"],
            "unplugged": ["--emulate=speedup=100,unplug=block:1", "update", "--yes", "--report"],
        }
        files = []
        for name, args in runs.items():
            path = work / (name + ".json")
            subprocess.run([tool] + args + [str(path)], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            files.append(path)
        files += sorted(fixtures.glob("*.json"))
        files += [pathlib.Path(p) for p in sys.argv[4:]]
        failures = check(validator, files)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
