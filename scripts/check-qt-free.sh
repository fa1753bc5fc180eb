#!/bin/bash
# The dialogs, the application and the demo are written on the framework's own interface, so that
# another face can stand under them: no file in ui/, app/ or demo/, and no public header of
# framework/ (the files directly in it), includes a Qt header or one of the Qt face's.
# Usage: check-qt-free.sh [SOURCE_DIR]; prints each offending line and fails when there is one.
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
offenders=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/[^>"]*|framework/qt/[^>"]*)[>"]' \
    ui/*.h ui/*.cpp app/*.h app/*.cpp demo/*.h demo/*.cpp framework/*.h)
if [ -n "$offenders" ]; then
    echo "Qt below the framework's interface:"
    echo "$offenders"
    exit 1
fi
