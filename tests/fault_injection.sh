#!/usr/bin/env bash
# The program on inputs and file systems that go wrong: huge lines, many lines,
# a file of Ctrl-Z bytes, a full disk, a configuration that is a folder or
# whose reads fail, a missing folder. Each case checks the exit status and the
# files afterwards.
#
# usage: fault_injection.sh PROGRAM
set -u

program=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

passed=0
failed=0

check() {
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name"; fi
}

web=D:/Inetpub/wwwroot/TLX
server=D:/Inetpub/Skyloom/portal
db=D:/Inetpub/DbServices

# A drive whose web configuration gets a block (0), so the exit status of a
# run in which no file fails is 1: the server patch's 1 plus nothing.
fresh_drive() {
    rm -rf D:
    mkdir -p "$web" "$server" "$db"
    printf '<add key="a" value="1" />\r\n</appSettings>\r\n' >"$web/webconfig.xml"
    printf '<WFS>\r\n</WFS>\r\n' >"$server/ServerConfig.xml"
    printf 'name="MYSQL" enabled="true"\r\n<user>\r\nroot\r\n</Database>\r\n' >"$db/DbConfig.xml"
}

db_patched() { printf 'name="MYSQL" enabled="true"\r\n<user>\r\n\t\t\ttarvik\r\n</Database>\r\n\r\n'; }

# Runs the program. A good run prints nothing; a failed one prints only on
# standard error, one "confpatch: PATH: ..." line for each failure.
run() {
    "$program" edition en en 2.1.4 D >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    local printed_well=1
    [ -s "$scratch/stdout" ] && printed_well=0
    if [ "$status" -le 2 ]; then
        [ -s "$scratch/stderr" ] && printed_well=0
    else
        [ -s "$scratch/stderr" ] && ! grep -qv '^confpatch: D:\\Inetpub\\' "$scratch/stderr" || printed_well=0
    fi
    [ "$printed_well" = 1 ] || { echo "printed: $(head -c 300 "$scratch/stdout" "$scratch/stderr")"; status=printed; }
}

fresh_drive
head -c $((32 * 1024 * 1024)) /dev/zero | tr '\0' 'x' >"$db/DbConfig.xml"
run
check "a 32 MiB line is copied whole" \
    cmp -s "$db/output2.txt" <(head -c $((32 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '\r\n')
check "exit status with a 32 MiB line" test "$status" = 1

fresh_drive
{ printf '<add key="blob" value="'; head -c $((32 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '"/>\n'; } >"$web/webconfig.xml"
run
check "a 32 MiB settings line is copied whole before the block" \
    cmp -s <(head -n 1 "$web/output5.txt") <({ printf '<add key="blob" value="'; head -c $((32 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '"/>\r\n'; })
check "exit status with a 32 MiB settings line" test "$status" = 1

fresh_drive
yes '<Title>t</Title>' | head -n 1000000 >"$server/ServerConfig.xml"
run
check "a million lines are copied" \
    cmp -s "$server/output6.txt" <(yes $'<Title>t</Title>\r' | head -n 1000000; printf '\r\n')

fresh_drive
printf '\x1a\x1a\x1a' >"$db/DbConfig.xml"
run
check "an input of Ctrl-Z bytes reads as an empty file" cmp -s "$db/output2.txt" <(printf '\r\n')
check "the Ctrl-Z input is left as it was" cmp -s "$db/DbConfig.xml" <(printf '\x1a\x1a\x1a')

fresh_drive
ln -s /dev/full "$web/output5.txt"
ln -s /dev/full "$server/output6.txt"
run
check "a failed write gives exit status 74" test "$status" = 74
check "a full disk for one result leaves the others written" cmp -s "$db/output2.txt" <(db_patched)
check "the link to the full disk is kept" test -L "$server/output6.txt"

fresh_drive
rm "$db/DbConfig.xml"
mkdir "$db/DbConfig.xml"
printf 'old\r\n' >"$db/output2.txt"
run
check "a configuration that is a folder leaves an empty result" test -f "$db/output2.txt" -a ! -s "$db/output2.txt"
check "a configuration that is a folder gives exit status 66" test "$status" = 66

fresh_drive
rm "$db/DbConfig.xml"
# Reads of a process's memory at address 0 fail with an I/O error.
ln -s /proc/self/mem "$db/DbConfig.xml"
run
check "a configuration whose reads fail gives exit status 66" test "$status" = 66
check "the other results are written when a read fails" cmp -s "$server/output6.txt" <(printf '<WFS>\r\n                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n</WFS>\r\n\r\n')

fresh_drive
rm -rf D:/Inetpub/Skyloom
run
check "a missing folder is not created" test ! -e D:/Inetpub/Skyloom
check "a missing folder leaves the other results written" cmp -s "$db/output2.txt" <(db_patched)
check "exit status with a missing folder" test "$status" = 1

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
