#!/usr/bin/env bash
# Runs with --apply killed at random moments, on configuration files large
# enough (about 20 MB each) that a kill lands while a run writes its results,
# puts them in place or removes its journal; after each kill the same command
# again, which must undo the stopped run and patch afresh: exit status 0, each
# configuration file the original patched once, each NAME.bak the original,
# and nothing left over (no result file, NAME.bak.tmp, NAME.bak.old or
# journal). Then runs with --undo after a good one with --apply, killed the
# same way; after each kill a run without either option, which finishes an
# undo that had begun: every configuration file the original, or every one
# its result, never some of each; and then --undo, which ends with every
# original. Then two runs at once: the second gets 75 and touches nothing,
# and the first one's outcome holds.
#
# usage: stopped_runs.sh PROGRAM EXAMPLES [KILLS [SEED]]
#        stopped_runs.sh --wine PREFIX PROGRAM.exe EXAMPLES [KILLS [SEED]]
#
# The second form runs the Windows build under Wine, in the Wine prefix
# PREFIX, on drive S of the prefix, mapped to the scratch folder's S:. KILLS
# is the number of killed runs (20), SEED that of the random moments (1).
set -u

wine_prefix=""
if [ "${1-}" = --wine ]; then
    wine_prefix=$(realpath "$2")
    shift 2
fi
program=$(realpath "$1")
examples=$(realpath "$2")
kills=${3:-20}
RANDOM=${4:-1}
scratch=$(mktemp -d)
mapped_drive=""
trap '[ -n "$mapped_drive" ] && rm -f "$mapped_drive"; rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
cd "$scratch" || exit 1

# The kills land by timing on a program that runs at full speed: under the
# sanitizers a run takes many times as long, and the tests on the disk in
# memory, which run there too, stop a run at every step instead.
[ -n "${CONFPATCH_SANITIZED-}" ] && skip_all "the program is built with the sanitizers"

# Under Wine, wine runs the program in its own process: the one that a kill
# ends.
use_drive S
[ -n "$wine_prefix" ] && wine_server_up "$wine_prefix"
inetpub=$drive:/Inetpub
configs=(wwwroot/TLX/webconfig.xml Skyloom/portal/ServerConfig.xml DbServices/DbConfig.xml)
results=(wwwroot/TLX/output5.txt Skyloom/portal/output6.txt DbServices/output2.txt)
arguments=(edition en,de en 2.1.4 "$drive")

milliseconds() { echo $(($(date +%s%N) / 1000000)); }

# The sample installation with each configuration file grown to about 20 MB
# by comment lines after its root element, which the patches copy as they
# are; and what one run makes of each, taken from a run without --apply.
mkdir original
cp -r "$examples/Inetpub" original/
comment_line=$(printf '<!-- %0100d -->\r' 0)
for config in "${configs[@]}"; do
    yes "$comment_line" | head -n 190000 >>"original/Inetpub/$config"
done
rm -rf "$drive:" && mkdir "$drive:" && cp -r original/Inetpub "$drive:/"
"${run_program[@]}" "${arguments[@]}" >/dev/null 2>&1
mkdir -p expected
for i in "${!configs[@]}"; do
    mkdir -p "expected/$(dirname "${configs[i]}")"
    mv "$inetpub/${results[i]}" "expected/${configs[i]}" || exit 1
done

fresh_drive() {
    rm -rf "$drive:"
    mkdir "$drive:"
    cp -r original/Inetpub "$drive:/"
}

apply() {
    "${run_program[@]}" --apply "${arguments[@]}" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ -n "$wine_prefix" ] && sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
}

leftovers() {
    find "$inetpub" -name 'output*.txt' -o -name '*.bak.tmp' -o -name '*.bak.old' \
        -o -name 'confpatch.journal*' -o -name 'confpatch.applied.tmp'
}

# The three facts of a good run: each configuration file patched once from
# the original, its NAME.bak the original, nothing left over.
expect_patched_once() {
    local config
    for config in "${configs[@]}"; do
        cmp -s "$inetpub/$config" "expected/$config" || fail "$config is not the original patched once"
        cmp -s "$inetpub/$config.bak" "original/Inetpub/$config" || fail "$config.bak is not the original"
    done
    [ -z "$(leftovers)" ] || fail "left over: $(leftovers | tr '\n' ' ')"
}

# Whether each configuration file is whole, the original or its result.
expect_whole() {
    local config
    for config in "${configs[@]}"; do
        cmp -s "$inetpub/$config" "original/Inetpub/$config" || cmp -s "$inetpub/$config" "expected/$config" ||
            fail "after the kill, $config is neither the original nor its result"
    done
}

begin_case "a whole run, timed"
fresh_drive
started=$(milliseconds)
apply
run_ms=$(($(milliseconds) - started))
expect_status 0
expect_messages
expect_patched_once
echo "a whole run with --apply on three configuration files of $(stat -c %s "original/Inetpub/${configs[0]}") bytes: $run_ms ms"

seconds_of() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# Conditions that a kill may wait for: the backup of the first pair begun,
# and that of the last one, which putting in place makes in turn before it
# replaces the configuration files; and the first configuration replaced.
first_backup_begun() { [ -e "$inetpub/${configs[0]}.bak.tmp" ] || [ -e "$inetpub/${configs[0]}.bak" ]; }
last_backup_begun() { [ -e "$inetpub/${configs[2]}.bak.tmp" ] || [ -e "$inetpub/${configs[2]}.bak" ]; }
first_replaced() { [ "$(stat -c %i "$inetpub/${configs[0]}" 2>/dev/null)" != "$first_inode" ]; }

# wait_for CONDITION: polls until CONDITION holds or the run has ended.
wait_for() {
    while kill -0 "$pid" 2>/dev/null && ! "$1"; do sleep 0.01; done
}

# run_killed OPTION: runs the program with OPTION in the background, and
# kills it $delay_ms ms after $when holds (after it starts, for "start").
run_killed() {
    first_inode=$(stat -c %i "$inetpub/${configs[0]}")
    "${run_program[@]}" "$1" "${arguments[@]}" >/dev/null 2>&1 &
    pid=$!
    [ "$when" = start ] || wait_for "$when"
    sleep "$(seconds_of "$delay_ms")"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# configs_like FOLDER: how many configuration files hold what those in
# FOLDER hold.
configs_like() {
    local config like=0
    for config in "${configs[@]}"; do
        cmp -s "$inetpub/$config" "$1/$config" && like=$((like + 1))
    done
    echo "$like"
}

# Most of a run is spent writing and checking its results, a short part (a
# tenth, natively) putting them in place: a quarter of the kills come at a
# random moment of the whole run, the others within 30 ms of one of the
# conditions above.
declare -A outcomes=()
for ((kill_number = 1; kill_number <= kills; kill_number++)); do
    case $((kill_number % 4)) in
    0) when=start delay_ms=$((RANDOM * (run_ms + run_ms / 10) / 32768)) ;;
    1) when=first_backup_begun ;;
    2) when=last_backup_begun ;;
    3) when=first_replaced ;;
    esac
    [ "$when" = start ] || delay_ms=$((RANDOM * 30 / 32768))
    begin_case "killed $delay_ms ms after $when (kill $kill_number)"
    fresh_drive
    run_killed --apply
    expect_whole
    replaced=$(configs_like expected)
    if [ -e "$inetpub/confpatch.journal" ]; then
        outcome="stopped with its journal, $replaced of 3 replaced"
    elif [ -n "$(leftovers)" ]; then
        outcome="stopped before its journal"
    elif [ "$replaced" = 3 ]; then
        outcome="done before the kill"
    else
        # Killed before it had made a file: under Wine, the program's start
        # alone takes a good part of a run.
        outcome="stopped before it wrote a file"
    fi
    outcomes[$outcome]=$((${outcomes[$outcome]:-0} + 1))
    echo "kill $kill_number, $delay_ms ms after $when: $outcome"
    if [ "$outcome" = "done before the kill" ]; then
        expect_patched_once
        continue
    fi
    apply
    expect_status 0
    expect_messages
    expect_patched_once
done
for outcome in "${!outcomes[@]}"; do
    echo "${outcomes[$outcome]} of $kills kills: $outcome"
done

undo() {
    "${run_program[@]}" --undo "${arguments[@]}" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ -n "$wine_prefix" ] && sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
}

# Every configuration file the original, and its NAME.bak too; no receipt,
# and nothing left over.
expect_undone() {
    local config
    for config in "${configs[@]}"; do
        cmp -s "$inetpub/$config" "original/Inetpub/$config" || fail "$config is not the original"
        cmp -s "$inetpub/$config.bak" "original/Inetpub/$config" || fail "$config.bak is not the original"
    done
    [ ! -e "$inetpub/confpatch.applied" ] || fail "the receipt is left"
    [ -z "$(leftovers)" ] || fail "left over: $(leftovers | tr '\n' ' ')"
}

begin_case "apply, then undo, timed"
fresh_drive
apply
expect_status 0
[ -e "$inetpub/confpatch.applied" ] || fail "no receipt after a good run"
started=$(milliseconds)
undo
undo_ms=$(($(milliseconds) - started))
expect_status 0
expect_messages
expect_undone
echo "an undo of three configuration files of $(stat -c %s "original/Inetpub/${configs[0]}") bytes: $undo_ms ms"

# Conditions that a kill of an undo may wait for: the copy of the first
# NAME.bak begun, and the first configuration file given its original back.
first_copy_begun() { [ -e "$inetpub/${configs[0]}.bak.tmp" ] || first_replaced; }
undo_kills=$(((kills + 1) / 2))
for ((kill_number = 1; kill_number <= undo_kills; kill_number++)); do
    case $((kill_number % 3)) in
    0) when=start delay_ms=$((RANDOM * (undo_ms + undo_ms / 10) / 32768)) ;;
    1) when=first_copy_begun ;;
    2) when=first_replaced ;;
    esac
    [ "$when" = start ] || delay_ms=$((RANDOM * 30 / 32768))
    begin_case "undo killed $delay_ms ms after $when (kill $kill_number)"
    fresh_drive
    apply
    expect_status 0
    run_killed --undo
    expect_whole
    "${run_program[@]}" "${arguments[@]}" >/dev/null 2>&1
    originals=$(configs_like original/Inetpub)
    [ "$originals" = 0 ] || [ "$originals" = 3 ] ||
        fail "after the next run, $originals of 3 configuration files are the originals"
    echo "undo kill $kill_number, $delay_ms ms after $when: $originals of 3 originals after the next run"
    for result in "${results[@]}"; do rm -f "$inetpub/$result"; done
    undo
    expect_status 0
    expect_messages
    expect_undone
done

for second in --apply ""; do
    begin_case "two runs at once, the second ${second:-without --apply}"
    fresh_drive
    "${run_program[@]}" --apply "${arguments[@]}" >"$scratch/first.out" 2>&1 &
    first=$!
    # The first run holds the lock once its first result appears.
    for ((tries = 0; tries < 200; tries++)); do
        [ -e "$inetpub/${results[0]}" ] && break
        sleep 0.05
    done
    "${run_program[@]}" $second "${arguments[@]}" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ -n "$wine_prefix" ] && sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
    kill -0 "$first" 2>/dev/null || fail "the first run had ended when the second one did"
    expect_status 75
    expect_messages "confpatch: $drive:\\Inetpub: another run of confpatch is patching this installation"
    wait "$first"
    status=$?
    expect_status 0
    [ -s "$scratch/first.out" ] && fail "the first run said: $(head -c 300 "$scratch/first.out")"
    expect_patched_once
done

summary
