#!/usr/bin/env bash
# Runs two builds of confpatch on the same generated installations and
# checks that they give the same exit statuses, the same messages and the
# same files, byte for byte: a change that must not alter what the program
# writes is held to the build before it.
#
# usage: same_as_before.sh BEFORE AFTER [COUNT] [SEED]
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
    (cd "$scratch/$name" && exec "$program" "${arguments[@]}") >"$scratch/$name.out" 2>&1
    echo "status $?" >>"$scratch/$name.out"
}

differing=0
for ((number = 0; number < count; number++)); do
    run_in_copy "$before" "$number" before
    run_in_copy "$after" "$number" after
    if ! diff -r "$scratch/before" "$scratch/after" >/dev/null ||
        ! cmp -s "$scratch/before.out" "$scratch/after.out"; then
        differing=$((differing + 1))
        begin_case "installation $number (seed $seed)"
        fail "differs: $(diff -r "$scratch/before" "$scratch/after" | head -c 300)$(diff "$scratch/before.out" "$scratch/after.out" | head -c 300)"
    fi
done
begin_case "$count installations, $differing of them different"
[ "$differing" = 0 ] || fail "$differing of $count installations differ"
summary
