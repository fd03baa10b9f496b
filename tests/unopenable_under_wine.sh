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

if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: needs root, to run Wine as the user nobody"
    exit 77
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
printf "$db_config" >"$db/DbConfig.xml"
chown -R nobody:nogroup "$scratch/home" "$scratch/q"

as_nobody() {
    runuser -u nobody -- env HOME="$scratch/home" WINEPREFIX="$scratch/home/prefix" \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

as_nobody wine wineboot -i >"$scratch/wineboot.log" 2>&1 ||
    { echo "FAIL: wineboot -i as nobody: $(cat "$scratch/wineboot.log")"; exit 1; }
as_nobody ln -s "$scratch/q" "$scratch/home/prefix/dosdevices/q:"

failed=0
fail() {
    echo "FAIL [$case_name]: $*"
    failed=1
}

run() {
    rm -f "$db/output2.txt" "$server/output6.txt"
    as_nobody wine "$scratch/confpatch.exe" edition en,de fr 2.1.4 Q 2>"$scratch/stderr"
    status=$?
}

# The run with the database configuration that can't be opened: status 66, a
# message naming it, that file unchanged and its result empty, the server
# configuration patched.
expect_unopenable() {
    [ "$status" = 66 ] || fail "exit status $status, expected 66"
    grep -qF 'confpatch: Q:\Inetpub\DbServices\DbConfig.xml: ' "$scratch/stderr" ||
        fail "no message names the configuration: $(head -c 300 "$scratch/stderr")"
    cmp -s "$db/DbConfig.xml" <(printf "$db_config") || fail "the configuration was changed"
    [ -f "$db/output2.txt" ] && [ ! -s "$db/output2.txt" ] || fail "its result is not an empty file"
    cmp -s "$server/output6.txt" \
        <(printf '<WFS>\r\n                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n</WFS>\r\n\r\n') ||
        fail "the server configuration was not patched beside it"
}

case_name="the installation as it is"
run
[ "$status" = 1 ] || fail "exit status $status, expected 1"

case_name="a read-only configuration"
as_nobody wine cmd /c attrib +r 'Q:\Inetpub\DbServices\DbConfig.xml'
run
expect_unopenable
as_nobody wine cmd /c attrib -r 'Q:\Inetpub\DbServices\DbConfig.xml'

case_name="a configuration that another program holds locked"
as_nobody wine "$scratch/hold_locked.exe" 'Q:\Inetpub\DbServices\DbConfig.xml' 'Q:\Inetpub\held' &
holder=$!
for _ in $(seq 200); do
    [ -e "$scratch/q/Inetpub/held" ] && break
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.05
done
if [ -e "$scratch/q/Inetpub/held" ]; then
    run
    expect_unopenable
    rm -f "$scratch/q/Inetpub/held"
else
    fail "hold_locked.exe did not take hold of the file"
fi
wait "$holder" || fail "hold_locked.exe ended with status $?"

case_name="the installation once more, the lock released"
run
[ "$status" = 1 ] || fail "exit status $status, expected 1"

[ "$failed" = 0 ] && echo "read-only and locked configurations give exit status 66 under Wine"
exit "$failed"
