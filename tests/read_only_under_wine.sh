#!/usr/bin/env bash
# A configuration file with the read-only attribute can't be opened for
# writing on Windows, so confpatch.exe must end with status 66 and leave the
# file as it was. Wine honours the attribute for an ordinary user only (root
# may open any file), so this runs confpatch.exe as the user nobody, in a Wine
# prefix of that user's own, with the attribute set by `attrib +r`.
#
# usage: read_only_under_wine.sh PROGRAM.exe      (as root; exits 77 otherwise)
set -u

if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: needs root, to run Wine as the user nobody"
    exit 77
fi
exe=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$exe" "$scratch/confpatch.exe"
mkdir -p "$scratch/home" "$scratch/q/Inetpub/wwwroot/TLX" "$scratch/q/Inetpub/Skyloom/portal" \
    "$scratch/q/Inetpub/DbServices"
printf '<add key="a" value="1" />\r\n</appSettings>\r\n' >"$scratch/q/Inetpub/wwwroot/TLX/webconfig.xml"
printf '<WFS>\r\n</WFS>\r\n' >"$scratch/q/Inetpub/Skyloom/portal/ServerConfig.xml"
db_config='name="MYSQL" enabled="true"\r\n<user>\r\nroot\r\n</Database>\r\n'
printf "$db_config" >"$scratch/q/Inetpub/DbServices/DbConfig.xml"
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
    echo "FAIL: $*"
    failed=1
}

# The same installation, first as it is, then with the attribute set.
as_nobody wine "$scratch/confpatch.exe" edition en,de fr 2.1.4 Q
status=$?
[ "$status" = 1 ] || fail "exit status $status before the attribute was set, expected 1"

as_nobody wine cmd /c attrib +r 'Q:\Inetpub\DbServices\DbConfig.xml'
as_nobody wine "$scratch/confpatch.exe" edition en,de fr 2.1.4 Q
status=$?
[ "$status" = 66 ] || fail "exit status $status with a read-only configuration, expected 66"
cmp -s "$scratch/q/Inetpub/DbServices/DbConfig.xml" <(printf "$db_config") ||
    fail "the read-only configuration was changed"
[ -f "$scratch/q/Inetpub/DbServices/output2.txt" ] && [ ! -s "$scratch/q/Inetpub/DbServices/output2.txt" ] ||
    fail "the result of the read-only configuration is not an empty file"
cmp -s "$scratch/q/Inetpub/Skyloom/portal/output6.txt" \
    <(printf '<WFS>\r\n                <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n</WFS>\r\n\r\n') ||
    fail "the server configuration was not patched beside the read-only one"

[ "$failed" = 0 ] && echo "a read-only configuration gives exit status 66 under Wine"
exit "$failed"
