#!/usr/bin/env bash
# Side by side on this machine: encode and decode of one progress record in memory, by our codec and
# by the runtime's own binary formatter (Mono, through the interop tests' peer program, into a
# memory stream); then the durable save against the floor of its bare system calls.
#
#   bench/nrbf_vs_reference.sh [BUILD_DIR]
#
# BUILD_DIR is a release build with the nrbf_bench target built (default: build/release). The
# durable save writes into $HALVICOR_BENCH_DIR (default: the system's temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
bench=$build/bench/nrbf_bench
seconds=${REFERENCE_SECONDS:-3}

if [ ! -x "$bench" ]; then
    echo "nrbf_vs_reference: build the nrbf_bench target in $build first" >&2
    exit 1
fi
if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
    echo "nrbf_vs_reference: needs mcs and mono (Debian packages mono-mcs and mono-runtime)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mcs -nologo -optimize+ -out:"$work/Halvicor.exe" "$root/tests/data/interop/GameDataPeer.cs"

echo "reference: mono $(mono --version | head -1 | sed 's/.*version \([^ ]*\).*/\1/'), ${seconds} s per case"
for record in defaults items; do
    mono "$work/Halvicor.exe" bench "$record" "$seconds"
done >"$work/reference.txt"
# Repetitions interleaved at random, medians taken: the disk's cost drifts with whatever else runs.
"$bench" --benchmark_format=csv --benchmark_repetitions="${REPETITIONS:-5}" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    2>/dev/null >"$work/ours.csv"

awk -F, '
    FNR == NR {
        # reference RECORD bytes=N encode_ns=E decode_ns=D
        for (i = 3; i <= NF; ++i) split($i, kv, "=")
        split($0, f, " ")
        rec = f[2]
        for (i = 3; i <= 5; ++i) { split(f[i], kv, "="); ref[rec, kv[1]] = kv[2] }
        next
    }
    /^"BM_.*_median"/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
        t = $3; unit = $5; gsub(/"/, "", unit)
        if (unit == "us") t *= 1000; else if (unit == "ms") t *= 1e6
        ours[name] = t
    }
    END {
        printf "\n%-9s %-7s %14s %12s %9s\n", "record", "op", "reference ns", "ours ns", "speed-up"
        n = split("defaults items", recs, " ")
        for (r = 1; r <= n; ++r) {
            arg = r - 1
            for (o = 1; o <= 2; ++o) {
                op = o == 1 ? "encode" : "decode"
                mine = ours[(o == 1 ? "BM_Encode/" : "BM_Decode/") arg]
                theirs = ref[recs[r], op "_ns"]
                printf "%-9s %-7s %14.0f %12.0f %8.0fx\n", recs[r], op, theirs, mine, theirs / mine
            }
        }
        printf "(reference file sizes: defaults %s bytes, items %s bytes)\n", ref["defaults", "bytes"], ref["items", "bytes"]
        save = ours["BM_DurableSave/min_time:2.000"]
        bare = ours["BM_SystemCallFloor/0/min_time:2.000"]
        linked = ours["BM_SystemCallFloor/1/min_time:2.000"]
        printf "\ndurable save %.1f us; floor with the backup link %.1f us (x%.2f); bare floor %.1f us (x%.2f)\n",
            save / 1000, linked / 1000, save / linked, bare / 1000, save / bare
    }' "$work/reference.txt" "$work/ours.csv"
