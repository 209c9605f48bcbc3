#!/usr/bin/env bash
# The benchmarks refuse a name they do not know, with the names they know,
# instead of running something else.
#   unknown_names.sh <fault_outage> <bench_kiosk>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
FAULT_OUTAGE="$1"
BENCH_KIOSK="$2"

# refused <name> <expected text> <command...>: ends at once with status 2, saying the text.
refused() {
    local name="$1" text="$2" status=0
    shift 2
    timeout 30 "$@" >"$T/out" 2>&1 || status=$?
    ((status == 2)) || fail "$name: ended with status $status, not 2"
    expect_in "$name" "$T/out" "$text"
}
refused "misspelt fault" "unknown fault 'desk_freeze'" "$FAULT_OUTAGE" --fault desk_freeze
refused "fault list" "|freeze|kill)" "$FAULT_OUTAGE" --fault desk_freeze
refused "empty fault" "unknown fault ''" "$FAULT_OUTAGE" --fault ""
refused "misspelt option" "unknown option '--fualt'" "$FAULT_OUTAGE" --fualt kill
refused "option without value" "--seconds needs a value" "$FAULT_OUTAGE" --seconds
refused "short edition" "unknown edition 'u2'" "$BENCH_KIOSK" u2 1
refused "edition list" "Kelvasi_u1_2024|Kelvasi_u2_2024" "$BENCH_KIOSK" u2 1
refused "desk edition" "unknown edition 'TandroReg_u3_2024'" "$BENCH_KIOSK" TandroReg_u3_2024 1
refused "machines' edition" "unknown edition u3 (known: Kelvasi_u1_2024, Kelvasi_u2_2024, u1, u2)" \
    env BUILD="$(dirname "$(dirname "$BENCH_KIOSK")")" "$ROOT/bench/kiosk_machines.sh" 1 2 48 u3 confirming
finish
