#!/usr/bin/env bash
# Prints the fault matrix as a Markdown table: every cell through krm2468-tool and through the
# window, from a build directory's cli_tests and ui_tests (default: build).
set -euo pipefail
build=${1:-build}

rows() {  # binary, test suite
    "$1" --gtest_filter="Matrix/$2.*" | grep '^| '
}

echo '| fault | point | expected | tool | tool: exit code, last line | window | window: status line, Close button | second update |'
echo '|---|---|---|---|---|---|---|---|'
paste -d '\n' <(rows "$build/tests/cli/cli_tests" ToolFaultMatrixTest) \
    <(rows "$build/tests/ui/ui_tests" WindowFaultMatrixTest) |
    awk -F ' [|] ' '
        NR % 2 == 1 { split($0, tool, / [|] /); next }
        {
            split($0, window, / [|] /)
            sub(/ [|]$/, "", tool[7]); sub(/ [|]$/, "", window[7])
            second = tool[7] == window[7] ? tool[7] : "tool " tool[7] ", window " window[7]
            printf "%s | %s | %s | %s | %s | %s | %s | %s |\n", tool[1], tool[2], tool[3],
                   tool[5], tool[6], window[5], window[6], second
        }'
