#!/usr/bin/env bash
# A configuration file that is there but can't be opened for writing on
# Windows: one with the read-only attribute, and one that another program
# holds open without sharing it. For each, confpatch.exe must end with status
# 66, leave the file as it was and still patch the other parts.
#
# Wine honours the read-only attribute for an ordinary user only (root may
# open any file), so this runs as the user nobody, in a Wine prefix of that
# user's own; the attribute is set by `attrib +r`, and the file is held by
# HOLD_LOCKED.exe (tests/hold_locked.cpp).
#
# usage: unopenable_under_wine.sh PROGRAM.exe HOLD_LOCKED.exe   (as root; exits 77 otherwise)
set -u
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
    skip_all "needs root, to run Wine as the user nobody"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$1" "$scratch/confpatch.exe"
cp "$2" "$scratch/hold_locked.exe"
db=$scratch/q/Inetpub/DbServices
server=$scratch/q/Inetpub/Skyloom/portal
mkdir -p "$scratch/home" "$scratch/q/Inetpub/wwwroot/TLX" "$server" "$db"
printf '<add key="a" value="1" />\r\n</appSettings>\r\n' >"$scratch/q/Inetpub/wwwroot/TLX/webconfig.xml"
printf '<WFS>\r\n</WFS>\r\n' >"$server/ServerConfig.xml"
db_config='name="MYSQL" enabled="true"\r\n<user>\r\nroot\r\n</Database>\r\n'
printf '%b' "$db_config" >"$db/DbConfig.xml"
chown -R nobody:nogroup "$scratch/home" "$scratch/q"
# Wine starts each program in the working directory it is given, and when
# that has gone (the build tree that ctest runs the test in, removed or made
# afresh by another run meanwhile), it writes "could not open working
# directory" on the program's standard error. The test's own folder stays.
cd "$scratch/home" || exit 1

as_nobody() {
    runuser -u nobody -- env HOME="$scratch/home" WINEPREFIX="$scratch/home/prefix" \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

as_nobody wine wineboot -i >"$scratch/wineboot.log" 2>&1 ||
    { echo "FAIL: wineboot -i as nobody: $(cat "$scratch/wineboot.log")"; exit 1; }
as_nobody ln -s "$scratch/q" "$scratch/home/prefix/dosdevices/q:"

# Ways to keep confpatch.exe from opening the database configuration: hold_X
# takes hold of it (and returns 1 when it can't), release_X lets it go.

hold_read_only() { as_nobody wine cmd /c attrib +r 'Q:\Inetpub\DbServices\DbConfig.xml'; }
release_read_only() { as_nobody wine cmd /c attrib -r 'Q:\Inetpub\DbServices\DbConfig.xml'; }

hold_locked() {
    as_nobody wine "$scratch/hold_locked.exe" 'Q:\Inetpub\DbServices\DbConfig.xml' 'Q:\Inetpub\held' &
    holder=$!
    for _ in $(seq 200); do
        [ -e "$scratch/q/Inetpub/held" ] && return 0
        kill -0 "$holder" 2>/dev/null || break
        sleep 0.05
    done
    fail "hold_locked.exe did not take hold of the file"
    wait "$holder" || fail "hold_locked.exe ended with status $?"
    return 1
}
release_locked() {
    rm -f "$scratch/q/Inetpub/held"
    wait "$holder" || fail "hold_locked.exe ended with status $?"
}

# Each row: the case, how the configuration is held (or "-"), and the exit
# status. Without a hold, the run patches all three files; with one, it ends
# with 66 and a message naming the configuration, which is left as it was,
# its result empty, and the server configuration still patched beside it.
cases=(
    "the installation as it is                          | -         | 1"
    "a read-only configuration                          | read_only | 66"
    "a configuration that another program holds locked | locked    | 66"
    "the installation once more, the lock released      | -         | 1"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name hold expected_status <<<"$row"
    read -r name <<<"$name"
    read -r hold <<<"$hold"
    read -r expected_status <<<"$expected_status"
    begin_case "$name"
    [ "$hold" = - ] || "hold_$hold" || continue

    rm -f "$db/output2.txt" "$server/output6.txt"
    as_nobody wine "$scratch/confpatch.exe" edition en,de fr 2.1.4 Q >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    # Text written to a Windows console ends its lines with CR LF.
    sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"

    [ "$hold" = - ] || "release_$hold"
    expect_status "$expected_status"
    expect_file "$server/output6.txt" '<WFS>\r\n'"$crs_uri_line"'\r\n</WFS>\r\n\r\n'
    expect_file "$db/DbConfig.xml" "$db_config"
    if [ "$hold" = - ]; then
        expect_silent
        expect_file "$db/output2.txt" 'name="MYSQL" enabled="true"\r\n<user>\r\n\t\t\ttarvik\r\n</Database>\r\n\r\n'
    else
        expect_messages 'confpatch: Q:\Inetpub\DbServices\DbConfig.xml: '
        expect_file "$db/output2.txt" ''
    fi
done

summary
