# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # its variables are read and set by the tests that source it
# Bookkeeping and checks shared by the shell tests; each of them sources this
# file. A test is a series of named cases. A case passes unless one of its
# checks fails, or is skipped when it can't be run here, and then the checks
# after that are not made:
#
#   begin_case NAME   ends the case before and starts the case NAME
#   fail MESSAGE      a check of the current case failed: says why
#   skip MESSAGE      gives up the current case
#   summary           ends the last case, prints the counts and returns 0 only
#                     when no case failed and at least one passed
#   skip_all MESSAGE  the whole test can't run here: exits with 77, which
#                     ctest reports as skipped where SKIP_RETURN_CODE says so
#
# The expect_... checks read the last run of the program: its exit status in
# $status, what it printed in $scratch/stdout and $scratch/stderr. Files are
# given as printf %b escapes.

# The line that the server patch puts before the end of a WFS section.
crs_uri_line='                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>'

harness_passed=0
harness_failed=0
harness_skipped=0
harness_case=""
harness_state=""

begin_case() {
    end_case
    harness_case=$1
    harness_state=passed
}

end_case() {
    case $harness_state in
    passed) harness_passed=$((harness_passed + 1)) ;;
    failed) harness_failed=$((harness_failed + 1)) ;;
    skipped) harness_skipped=$((harness_skipped + 1)) ;;
    esac
    harness_case=""
    harness_state=""
}

# Outside a case (while a test lays out what its cases share), a failure
# counts on its own.
fail() {
    case $harness_state in
    skipped) ;;
    "")
        echo "FAIL: $*"
        harness_failed=$((harness_failed + 1)) ;;
    *)
        echo "FAIL [$harness_case]: $*"
        harness_state=failed ;;
    esac
    return 0
}

# A case that failed before it was given up stays failed.
skip() {
    echo "SKIP [$harness_case]: $*"
    [ "$harness_state" = passed ] && harness_state=skipped
    return 0
}

case_skipped() { [ "$harness_state" = skipped ]; }

summary() {
    end_case
    echo "$harness_passed passed, $harness_failed failed, $harness_skipped skipped"
    [ "$harness_failed" = 0 ] && [ "$harness_passed" -gt 0 ]
}

skip_all() {
    echo "SKIP: $*"
    exit 77
}

expect_status() {
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
    return 0
}

expect_silent() {
    [ -s "$scratch/stdout" ] && fail "printed on standard output: $(head -c 200 "$scratch/stdout")"
    [ -s "$scratch/stderr" ] && fail "printed on standard error: $(head -c 200 "$scratch/stderr")"
    return 0
}

# expect_messages LINE...: standard output is empty, and standard error holds
# one line for each LINE, in order, that begins with it: "confpatch: PATH: "
# or "confpatch: PATH:LINE: ". With no LINE, the run printed nothing.
expect_messages() {
    [ -s "$scratch/stdout" ] && fail "printed on standard output: $(head -c 200 "$scratch/stdout")"
    local -a lines=()
    mapfile -t lines <"$scratch/stderr"
    if [ "${#lines[@]}" != "$#" ]; then
        fail "${#lines[@]} lines on standard error, expected $#: $(head -c 600 "$scratch/stderr")"
        return 0
    fi
    local i=0 expected
    for expected in "$@"; do
        [[ ${lines[i]} == "$expected"* ]] || fail "message '${lines[i]}', expected '$expected...'"
        i=$((i + 1))
    done
    return 0
}

# expect_file PATH BYTES: PATH is a file that holds exactly BYTES.
expect_file() {
    expect_same "$1" <(printf '%b' "$2")
}

# expect_same PATH OTHER: PATH is a file that holds exactly what OTHER holds
# (a file or a process substitution).
expect_same() {
    if [ ! -f "$1" ]; then
        fail "$1 is missing, or not a file"
    elif ! cmp -s "$1" "$2"; then
        fail "$1 differs: $(od -c "$1" | head -5)"
    fi
    return 0
}

expect_absent() {
    [ -e "$1" ] || [ -L "$1" ] && fail "$1 exists"
    return 0
}

# expect_messages_holding PREFIX PHRASE [PREFIX PHRASE]...: as expect_messages
# with each PREFIX, and each line holds its PHRASE after its prefix.
expect_messages_holding() {
    local -a prefixes=() phrases=()
    while [ "$#" -ge 2 ]; do
        prefixes+=("$1")
        phrases+=("$2")
        shift 2
    done
    expect_messages "${prefixes[@]}"
    local -a lines=()
    mapfile -t lines <"$scratch/stderr"
    [ "${#lines[@]}" = "${#prefixes[@]}" ] || return 0
    local i
    for i in "${!phrases[@]}"; do
        [[ ${lines[i]#"${prefixes[i]}"} == *"${phrases[i]}"* ]] ||
            fail "message '${lines[i]}' does not say '${phrases[i]}'"
    done
    return 0
}

# A full disk, made without one: while $file_size_limit is set, a number of
# KiB (bash's ulimit -f counts blocks of 1024 bytes), no file may grow past
# it. SIGXFSZ is ignored, so that a write past the limit is cut short or fails
# as on a full disk, instead of ending the program.
file_size_limit=""

# limited COMMAND...: runs COMMAND within $file_size_limit, when it is set.
limited() {
    if [ -z "$file_size_limit" ]; then
        "$@"
        return
    fi
    (
        trap '' XFSZ
        ulimit -f "$file_size_limit" && exec "$@"
    )
}

# use_drive LETTER: the drive that a script lays its installation out on, in
# its scratch folder: D natively; under Wine (wine_prefix set), LETTER of the
# prefix, mapped to the scratch folder's LETTER: (mapped_drive, which the
# script's trap removes), skipping the whole script when the prefix maps that
# letter already. Sets drive, and run_program to run the program with.
use_drive() {
    drive=D
    run_program=("$program")
    [ -n "${wine_prefix-}" ] || return 0
    drive=$1
    mapped_drive=$wine_prefix/dosdevices/${1,,}:
    if [ -e "$mapped_drive" ] || [ -L "$mapped_drive" ]; then
        mapped_drive=""
        skip_all "drive $1 is taken in the Wine prefix"
    fi
    ln -s "$scratch/$1:" "$mapped_drive" || exit 1
    run_program=(env WINEPREFIX="$wine_prefix" WINEDEBUG=-all wine "$program")
}

# wine_server_up PREFIX: makes sure that the Wine server of PREFIX runs, before
# a program is run under Wine within $file_size_limit: a server that such a
# program starts would keep the limit, and it serves every program of the
# prefix until a few seconds after the last one ends.
wine_server_up() {
    WINEPREFIX=$1 WINEDEBUG=-all wine cmd /c exit
}
