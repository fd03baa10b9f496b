#!/usr/bin/env bash
# The program with --apply on the sample installation: a good run puts every
# result in place and keeps backups; a failed run, a full disk while a backup
# is copied, or a planted link, changes nothing; a 1.9 release and a missing part are left alone; owner and mode stay.
# Then --undo: after a good run it gives every original back; twice, or with
# other values, it changes nothing; after a hand edit it names the file and
# changes nothing.
#
# usage: apply.sh PROGRAM EXAMPLES
#        apply.sh --wine PREFIX PROGRAM.exe EXAMPLES
#
# The second form runs the Windows build under Wine, in the Wine prefix
# PREFIX, on drive K of the prefix, mapped to the scratch folder's K:.
set -u

wine_prefix=""
if [ "${1-}" = --wine ]; then
    wine_prefix=$(realpath "$2")
    shift 2
fi
program=$(realpath "$1")
examples=$(realpath "$2")
scratch=$(mktemp -d)
mapped_drive=""
trap '[ -n "$mapped_drive" ] && rm -f "$mapped_drive"; rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
cd "$scratch" || exit 1

use_drive K

web=$drive:/Inetpub/wwwroot/TLX/webconfig.xml
server=$drive:/Inetpub/Skyloom/portal/ServerConfig.xml
db=$drive:/Inetpub/DbServices/DbConfig.xml
configs=("$web" "$server" "$db")

# The sample's configuration files, and the results that the demo's
# arguments (edition en,de en 2.1.4 D) give.
original() { printf '%s' "$examples/${1#"$drive":/}"; }
patched() {
    local result
    case $1 in
    "$web") result=wwwroot/TLX/output5.txt ;;
    "$server") result=Skyloom/portal/output6.txt ;;
    "$db") result=DbServices/output2.txt ;;
    esac
    printf '%s' "$examples/expected/Inetpub/$result"
}

fresh_drive() {
    rm -rf "$drive:"
    mkdir "$drive:"
    cp -r "$examples/Inetpub" "$drive:/"
}

apply() {
    limited "${run_program[@]}" --apply edition en,de en "${1:-2.1.4}" "$drive" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    # Wine's console ends each line with CR LF.
    [ -n "$wine_prefix" ] && sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
}

# Every configuration file as it was, no backup and no result file.
expect_untouched() {
    local config
    for config in "${configs[@]}"; do
        expect_same "$config" "$(original "$config")"
        expect_absent "$config.bak"
    done
    [ -z "$(find "$drive:" -name 'output*.txt' -o -name '*.tmp' -o -name '*.bak.old')" ] ||
        fail "left behind: $(find "$drive:" -name 'output*.txt' -o -name '*.tmp' -o -name '*.bak.old')"
}

begin_case "a good run puts every result in place, with a backup of each"
fresh_drive
apply
expect_status 0
expect_messages
for config in "${configs[@]}"; do
    expect_same "$config" "$(patched "$config")"
    expect_same "$config.bak" "$(original "$config")"
done
[ -z "$(find "$drive:" -name 'output*.txt' -o -name '*.tmp' -o -name '*.bak.old')" ] || fail "left behind"

undo() {
    limited "${run_program[@]}" "$@" --undo edition en,de en "${undone_version:-2.1.4}" "$drive" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    [ -n "$wine_prefix" ] && sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
}
receipt=$drive:/Inetpub/confpatch.applied

# Every configuration file as it was, and its NAME.bak too; no receipt,
# journal, result or copy left.
expect_undone() {
    local config
    for config in "${configs[@]}"; do
        expect_same "$config" "$(original "$config")"
        expect_same "$config.bak" "$(original "$config")"
    done
    expect_absent "$receipt"
    [ -z "$(find "$drive:" -name 'output*.txt' -o -name '*.tmp' -o -name '*.bak.old' -o -name 'confpatch.journal')" ] ||
        fail "left behind: $(find "$drive:" -name 'output*.txt' -o -name '*.tmp' -o -name '*.bak.old' -o -name 'confpatch.journal')"
}

begin_case "a good run leaves its receipt, and --undo gives every original back"
[ -f "$receipt" ] || fail "no receipt after a good run"
grep -q '^version 2.1.4$' "$receipt" || fail "the receipt names no version 2.1.4: $(head -c 300 "$receipt")"
undo --log "$scratch/confpatch.log"
expect_status 0
expect_messages
expect_undone
[ "$(grep -c 'run as: confpatch --log' "$scratch/confpatch.log")" = 1 ] &&
    grep -q '^confpatch: exit status 0: good: the last good run with --apply' "$scratch/confpatch.log" ||
    fail "the log lacks the undo's lines: $(head -c 400 "$scratch/confpatch.log")"

begin_case "--undo again, or with other values, changes nothing"
rm -rf "$scratch/before"
cp -a "$drive:" "$scratch/before"
undo
expect_status 0
expect_messages
diff -r "$scratch/before" "$drive:" >"$scratch/diff" 2>&1 || fail "changed: $(head -c 400 "$scratch/diff")"
apply
rm -rf "$scratch/before"
cp -a "$drive:" "$scratch/before"
undone_version=2.1.5 undo
expect_status 0
expect_messages
diff -r "$scratch/before" "$drive:" >"$scratch/diff" 2>&1 || fail "changed: $(head -c 400 "$scratch/diff")"

begin_case "--undo after a hand edit names the file and changes nothing"
printf 'edited by hand\r\n' >"$db"
rm -rf "$scratch/before"
cp -a "$drive:" "$scratch/before"
undo
expect_status 74
expect_messages_holding "confpatch: $drive:\\Inetpub\\DbServices\\DbConfig.xml: holds 16 bytes with SHA-256 " \
    ", not the result that the receipt names ("
diff -r -x confpatch.lock "$scratch/before" "$drive:" >"$scratch/diff" 2>&1 ||
    fail "changed: $(head -c 400 "$scratch/diff")"
fresh_drive
apply

begin_case "a second run keeps the first run's result as the backup"
apply
expect_status 0
for config in "${configs[@]}"; do
    expect_same "$config.bak" "$(patched "$config")"
done

begin_case "a refused file changes nothing"
fresh_drive
printf '\xff\xfe\x00\x00<\x00\x00\x00' >"$scratch/utf32"
cp "$scratch/utf32" "$db"
apply
expect_status 65
expect_messages "confpatch: $drive:\\Inetpub\\DbServices\\DbConfig.xml: the file is in UTF-32"
expect_same "$db" "$scratch/utf32"
cp "$(original "$db")" "$db"
expect_untouched

begin_case "a 1.9 release leaves the server configuration and an old output6.txt alone"
fresh_drive
printf 'old\r\n' >"$drive:/Inetpub/Skyloom/portal/output6.txt"
apply 1.9.3
expect_status 0
expect_same "$server" "$(original "$server")"
expect_absent "$server.bak"
expect_file "$drive:/Inetpub/Skyloom/portal/output6.txt" 'old\r\n'
expect_same "$db.bak" "$(original "$db")"

begin_case "a part that is not installed is left alone"
fresh_drive
rm "$db"
apply
expect_status 0
expect_messages
[ -z "$(ls -A "$drive:/Inetpub/DbServices")" ] || fail "written: $(ls -A "$drive:/Inetpub/DbServices")"
expect_same "$web.bak" "$(original "$web")"

begin_case "a configuration keeps its owner and mode, and so does its backup"
fresh_drive
[ -z "$wine_prefix" ] || skip "Wine can't show Unix owners and modes through Windows"
chmod 0600 "$db"
chown nobody: "$db" 2>/dev/null || skip "can't give a file to nobody here"
apply
expect_status 0
for file in "$db" "$db.bak"; do
    [ "$(stat -c '%a %U' "$file")" = "600 nobody" ] ||
        fail "$file is $(stat -c '%a %U' "$file"), expected 600 nobody"
done

# A full disk while a backup is made: a file that the run copies whole, the
# database configuration as its new backup or an earlier backup kept while the
# new one takes its name, is longer than the disk takes. The configuration
# ends in Ctrl-Z, as old editors end a file, so that its result fits.
longer_than_the_disk() { cat "$(original "$db")"; printf '\x1a'; head -c 8192 /dev/zero | tr '\0' '\032'; }
for copied in "$db" "$db.bak"; do
    begin_case "a full disk while ${copied##*/} is copied changes nothing"
    fresh_drive
    longer_than_the_disk >"$copied"
    rm -rf "$scratch/before"
    cp -a "$drive:" "$scratch/before"
    file_size_limit=4
    [ -n "$wine_prefix" ] && wine_server_up "$wine_prefix"
    apply
    file_size_limit=""
    expect_status 74
    expect_messages "confpatch: $drive:\\Inetpub\\DbServices\\DbConfig.xml: putting the result in place failed"
    # Everything as it was, but for the lock file that every run leaves.
    diff -r -x confpatch.lock "$scratch/before" "$drive:" >"$scratch/diff" 2>&1 ||
        fail "changed: $(head -c 400 "$scratch/diff")"
done

begin_case "a link planted at a backup's name changes nothing"
fresh_drive
printf 'victim\n' >"$scratch/victim"
ln -s "$scratch/victim" "$db.bak"
apply
expect_status 74
expect_messages "confpatch: $drive:\\Inetpub\\DbServices\\DbConfig.xml: putting the result in place failed"
[ -L "$db.bak" ] || fail "the link is gone"
rm "$db.bak"
expect_file "$scratch/victim" 'victim\n'
expect_untouched

summary
