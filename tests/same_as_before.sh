#!/usr/bin/env bash
# Runs two builds of confpatch on the same generated installations and
# checks that they give the same files, byte for byte, the same exit statuses
# and the same messages: a change that must not alter what the program writes
# is held to the build before it. Two differences are allowed. As the XML
# check of the results makes it: a run that the build before ended with 0, 1,
# 2 or 65 may end with 65, with every message it gave and more. As patching by
# element makes it: a run that the build before refused with 65 may be a good
# one now, silent, with other result files.
# The lock file that every run leaves in the Inetpub folder, empty, is not
# compared.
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

# Whether the run after patched by element files that the run before refused:
# the run before ended with 65; the run after told nothing that it did not
# tell, and less; and only result files differ (with --apply, which puts
# results in place, the configuration files and their backups too).
patched_by_element() {
    [ "$(tail -n 1 "$scratch/before.out")" = "status 65" ] || return 1
    case $(tail -n 1 "$scratch/after.out") in
    "status 0" | "status 1" | "status 2" | "status 65") ;;
    *) return 1 ;;
    esac
    local told_before told_after
    told_before=$(head -n -1 "$scratch/before.out")
    told_after=$(head -n -1 "$scratch/after.out")
    [ "$told_before" != "$told_after" ] || return 1
    [ -z "$told_after" ] || [ -z "$(grep -vxF -f <(echo "$told_before") <(echo "$told_after"))" ] ||
        return 1
    [ -n "${OPTION:-}" ] ||
        [ -z "$(diff -rq -x confpatch.lock "$scratch/before" "$scratch/after" | grep -v '/output[0-9]*\.txt differ$')" ]
}

differing=0
refused=0
patched=0
for ((number = 0; number < count; number++)); do
    run_in_copy "$before" "$number" before
    run_in_copy "$after" "$number" after
    if patched_by_element; then
        patched=$((patched + 1))
    elif ! diff -r -x confpatch.lock "$scratch/before" "$scratch/after" >/dev/null; then
        differing=$((differing + 1))
        begin_case "installation $number (seed $seed)"
        fail "files differ: $(diff -r -x confpatch.lock "$scratch/before" "$scratch/after" | head -c 300)"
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
echo "$count installations: $differing different, $refused more refused by the XML check," \
    "$patched patched by element"
begin_case "$count installations"
[ "$differing" = 0 ] || fail "$differing of $count installations differ"
summary
