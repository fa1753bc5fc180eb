#!/bin/bash
# The window's saved reports against docs/report.schema.json, by the tool's own check: the
# report test keeps the files it saves through the context menu in a folder of this run
# (KRM_UI_REPORT_DIR), then report-schema.py holds them. Exits 77 (skipped) without
# python3-jsonschema, as the tool's check does.
# Usage: report-schema.sh PYTHON UI_TESTS CHECKER SCHEMA
set -eu
python=$1 ui_tests=$2 checker=$3 schema=$4
if ! "$python" -c 'import jsonschema' 2>/dev/null; then
    echo "python3-jsonschema is missing" >&2
    exit 77
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
KRM_UI_REPORT_DIR=$folder "$ui_tests" --gtest_filter='ReportSaveTest.SavedReports*'
shopt -s nullglob
files=("$folder"/*.json)
if [ ${#files[@]} -ne 2 ]; then
    echo "the test saved ${#files[@]} reports, not 2" >&2
    exit 1
fi
"$python" "$checker" --files "$schema" "${files[@]}"
