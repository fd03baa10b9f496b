#!/usr/bin/env bash
# Runs two builds of confpatch on the same generated installations and
# checks that they give the same files, byte for byte, the same exit statuses
# and the same messages: a change that must not alter what the program writes
# is held to the build before it. One difference is allowed, as the XML check
# of the results makes it: a run that the build before ended with 0, 1, 2 or
# 65 may end with 65, with every message it gave and more.
#
# usage: same_as_before.sh BEFORE AFTER [COUNT] [SEED]
#
# With OPTION set (OPTION=--apply), both builds run with it before the values.
set -u

before=$(realpath "$1")
after=$(realpath "$2")
count=${3:-300}
seed=${4:-1}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

python3 "$(dirname "${BASH_SOURCE[0]}")/generate_installations.py" "$seed" "$count" \
    "$scratch/generated" || skip_all "python3 can't generate the installations"

# Runs PROGRAM in a copy of installation N named NAME; the status goes to a
# file beside what it printed.
run_in_copy() {
    local program=$1 number=$2 name=$3
    rm -rf "$scratch/$name"
    cp -r "$scratch/generated/$number" "$scratch/$name"
    mapfile -t arguments <"$scratch/$name/arguments"
    (cd "$scratch/$name" && exec "$program" ${OPTION:+"$OPTION"} "${arguments[@]}") \
        >"$scratch/$name.out" 2>&1
    echo "status $?" >>"$scratch/$name.out"
}

# Whether the run after refused a result that the run before handed over, or
# refused it for more reasons, and told everything the run before told.
refused_by_the_check() {
    local before_status after_status
    before_status=$(tail -n 1 "$scratch/before.out")
    after_status=$(tail -n 1 "$scratch/after.out")
    [ "$after_status" = "status 65" ] || return 1
    case $before_status in
    "status 0" | "status 1" | "status 2" | "status 65") ;;
    *) return 1 ;;
    esac
    # Every line the run before printed, its status aside, is among the
    # lines printed after.
    [ -z "$(head -n -1 "$scratch/before.out" | grep -vxF -f <(head -n -1 "$scratch/after.out"))" ]
}

differing=0
refused=0
for ((number = 0; number < count; number++)); do
    run_in_copy "$before" "$number" before
    run_in_copy "$after" "$number" after
    if ! diff -r "$scratch/before" "$scratch/after" >/dev/null; then
        differing=$((differing + 1))
        begin_case "installation $number (seed $seed)"
        fail "files differ: $(diff -r "$scratch/before" "$scratch/after" | head -c 300)"
    elif cmp -s "$scratch/before.out" "$scratch/after.out"; then
        :
    elif refused_by_the_check; then
        refused=$((refused + 1))
    else
        differing=$((differing + 1))
        begin_case "installation $number (seed $seed)"
        fail "status or messages differ: $(diff "$scratch/before.out" "$scratch/after.out" | head -c 600)"
    fi
done
echo "$count installations: $differing different, $refused more refused by the XML check"
begin_case "$count installations"
[ "$differing" = 0 ] || fail "$differing of $count installations differ"
summary
