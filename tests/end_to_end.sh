#!/usr/bin/env bash
# End-to-end tests of the built program. Each case runs it in a fresh working
# directory that holds the drive folders ("D:" for drive D) and checks the exit
# status, that nothing is printed, and the result files byte for byte.
#
# usage: end_to_end.sh PROGRAM
#        end_to_end.sh --wine PREFIX LINUX_PROGRAM PROGRAM.exe
#
# The second form runs the same cases on the Windows build under Wine, in the
# Wine prefix PREFIX, where each drive folder becomes the drive of that letter.
# Besides the case's own checks, every run must then give the exit status and
# the files, byte for byte, that LINUX_PROGRAM gives on a copy of its inputs.
set -u

wine_prefix=""
if [ "${1-}" = --wine ]; then
    wine_prefix=$(realpath "$2")
    linux_program=$(realpath "$3")
    shift 3
fi
program=$(realpath "$1")
scratch=$(mktemp -d)
trap 'unmap_drives; rm -rf "$scratch"' EXIT

passed=0
failed=0
skipped=0
case_name=""
case_ok=1
case_skipped=0

fail() {
    [ "$case_skipped" = 1 ] && return 0
    echo "FAIL [$case_name]: $*"
    case_ok=0
}

# Gives up a case that can't be run here; its checks are not made.
skip() {
    echo "SKIP [$case_name]: $*"
    case_skipped=1
}

# Starts a case in an empty working directory.
begin() {
    finish
    case_name=$1
    case_ok=1
    case_skipped=0
    rm -rf "$scratch/work"
    mkdir "$scratch/work"
    cd "$scratch/work" || exit 1
}

finish() {
    [ -n "$case_name" ] || return 0
    if [ "$case_skipped" = 1 ]; then
        skipped=$((skipped + 1))
    elif [ "$case_ok" = 1 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    case_name=""
}

# lay_db_config DRIVE BYTES: the database configuration of DRIVE, from printf %b escapes.
lay_db_config() {
    mkdir -p "$1:/Inetpub/DbServices"
    printf '%b' "$2" >"$1:/Inetpub/DbServices/DbConfig.xml"
}

db_result() { echo "$1:/Inetpub/DbServices/output2.txt"; }

# run ARGS...: runs the program, keeping its status and what it printed.
run() {
    if [ -n "$wine_prefix" ]; then
        run_under_wine "$@"
        return
    fi
    "$program" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
}

# The Windows build under Wine -------------------------------------------------

mapped_drives=()

# Makes each drive folder of the working directory ("D:" or "d:") the drive of
# that letter in the Wine prefix. Drive C holds Windows itself, so only its
# Inetpub folder is linked in. Skips the case when the folders can't be laid
# out as Windows drives.
map_drives() {
    local folder name letter link target
    for folder in "$scratch"/work/?:; do
        [ -d "$folder" ] || continue
        name=${folder##*/}
        letter=${name:0:1}
        letter=${letter,,}
        case $letter in
        [a-z]) ;;
        *) skip "a drive folder named $name has no Windows drive"; return 1 ;;
        esac
        if [ "$letter" = c ]; then
            link=$wine_prefix/drive_c/Inetpub
            target=$folder/Inetpub
        else
            link=$wine_prefix/dosdevices/$letter:
            target=$folder
        fi
        if [ -e "$link" ] || [ -L "$link" ]; then
            skip "drive ${letter^^} is taken in the Wine prefix, or laid out twice ($name)"
            return 1
        fi
        ln -s "$target" "$link" || exit 1
        mapped_drives+=("$link")
    done
}

unmap_drives() {
    [ "${#mapped_drives[@]}" -gt 0 ] && rm -f "${mapped_drives[@]}"
    mapped_drives=()
}

run_under_wine() {
    rm -rf "$scratch/linux"
    cp -a "$scratch/work" "$scratch/linux"
    (cd "$scratch/linux" && exec "$linux_program" "$@") >/dev/null 2>&1
    local linux_status=$?

    if map_drives; then
        WINEPREFIX=$wine_prefix WINEDEBUG=-all wine "$program" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
    fi
    unmap_drives
    [ "$case_skipped" = 1 ] && return

    # Text written to a Windows console ends its lines with CR LF.
    sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
    [ "$status" = "$linux_status" ] || fail "exit status $status, the Linux build gives $linux_status"
    diff -rq "$scratch/linux" "$scratch/work" >"$scratch/diff" 2>&1 ||
        fail "files differ from the Linux build's: $(head -c 400 "$scratch/diff")"
}

expect_status() {
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

expect_silent() {
    [ -s "$scratch/stdout" ] && fail "printed on standard output: $(head -c 200 "$scratch/stdout")"
    [ -s "$scratch/stderr" ] && fail "printed on standard error: $(head -c 200 "$scratch/stderr")"
    return 0
}

# expect_file PATH BYTES: PATH holds exactly BYTES (printf %b escapes).
expect_file() {
    if [ ! -f "$1" ]; then
        fail "$1 is missing"
    elif ! cmp -s "$1" <(printf '%b' "$2"); then
        fail "$1 differs: $(od -c "$1" | head -5)"
    fi
}

expect_absent() {
    [ -e "$1" ] && fail "$1 exists"
    return 0
}

listing() { find . | LC_ALL=C sort; }

db_input='<Databases>\r\n  <Database name="MYSQL" enabled="true">\r\n    <user>\r\n      root\r\n    </user>\r\n    <password>\r\n      secret\r\n    </password>\r\n  </Database>\r\n</Databases>\r\n'
db_patched='<Databases>\r\n  <Database name="MYSQL" enabled="true">\r\n    <user>\r\n\t\t\ttarvik\r\n    </user>\r\n    <password>\r\n\t\t\ttarvik580\r\n    </password>\r\n  </Database>\r\n</Databases>\r\n\r\n'

begin "typical run"
lay_db_config D "$db_input"
run edition en en 2.1.4 D
expect_status 0
expect_silent
expect_file "$(db_result D)" "$db_patched"
expect_file D:/Inetpub/DbServices/DbConfig.xml "$db_input"

begin "LF input with a final Ctrl-Z gives the same result and is not changed"
lf_input=${db_input//\\r/}'\x1a'
lay_db_config D "$lf_input"
run edition en en 2.1.4 D
expect_status 0
expect_file "$(db_result D)" "$db_patched"
expect_file D:/Inetpub/DbServices/DbConfig.xml "$lf_input"

begin "six or more arguments: the ones after the drive are ignored"
lay_db_config D "$db_input"
run edition en en 2.1.4 Data more words
expect_status 0
expect_silent
expect_file "$(db_result D)" "$db_patched"

for drive in D Data d 7; do
    begin "drive argument '$drive'"
    letter=${drive:0:1}
    lay_db_config "$letter" "$db_input"
    run edition en en 2.1.4 "$drive"
    expect_status 0
    expect_silent
    expect_file "$(db_result "$letter")" "$db_patched"
done

begin "no drive argument means drive C"
lay_db_config C "$db_input"
lay_db_config D "$db_input"
run edition en en 2.1.4
expect_status 0
expect_file "$(db_result C)" "$db_patched"
expect_absent "$(db_result D)"

begin "an empty drive argument opens nothing"
lay_db_config C "$db_input"
lay_db_config D "$db_input"
before=$(listing)
run edition en en 2.1.4 ""
expect_status 0
expect_silent
[ "$(listing)" = "$before" ] || fail "files changed: $(listing)"

begin "a missing configuration leaves an empty result"
mkdir -p D:/Inetpub/DbServices
printf 'old\r\n' >"$(db_result D)"
run edition en en 2.1.4 D
expect_status 0
expect_silent
expect_file "$(db_result D)" ""

begin "an edition word that looks like an option is just an edition word"
lay_db_config C "$db_input"
run --version en en 2.1.4
expect_status 0
expect_silent
expect_file "$(db_result C)" "$db_patched"

for count in 0 1 2 3; do
    begin "$count arguments: usage on standard error, nothing patched"
    lay_db_config C "$db_input"
    args=(edition en en)
    run "${args[@]:0:count}"
    expect_status 64
    [ -s "$scratch/stdout" ] && fail "printed on standard output"
    grep -q '^usage: confpatch ' "$scratch/stderr" || fail "no usage text on standard error"
    expect_absent "$(db_result C)"
done

begin "--help answers on standard output"
run --help
expect_status 0
grep -q '^usage: confpatch ' "$scratch/stdout" || fail "no usage text on standard output"
[ -s "$scratch/stderr" ] && fail "printed on standard error"

begin "--version answers on standard output"
run --version
expect_status 0
grep -Eq '^confpatch [0-9]+\.[0-9]+\.[0-9]+$' "$scratch/stdout" || fail "no version line: $(cat "$scratch/stdout")"

finish
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
