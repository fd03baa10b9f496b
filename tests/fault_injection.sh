#!/usr/bin/env bash
# The program on inputs and file systems that go wrong: huge lines, many lines,
# a file of Ctrl-Z bytes, a full disk, a configuration that is a folder, a
# missing folder. Each case checks the exit status, the messages (or silence)
# and the files afterwards.
#
# usage: fault_injection.sh PROGRAM
set -u

program=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
cd "$scratch" || exit 1

web=D:/Inetpub/wwwroot/TLX
server=D:/Inetpub/Skyloom/portal
db=D:/Inetpub/DbServices

# A drive whose web configuration gets a block (0), so the exit status of a
# run in which no file fails is 1: the server patch's 1 plus nothing.
web_input='<add key="a" value="1" />\r\n</appSettings>\r\n'
server_input='<WFS>\r\n</WFS>\r\n'
db_input='name="MYSQL" enabled="true"\r\n<user>\r\nroot\r\n</Database>\r\n'

# What each file gives when nothing goes wrong (run with en en 2.1.4).
web_patched='<add key="a" value="1" />\r\n        <add key="internalVersion" value="2.1.4"/>\r\n        <add key="externalVersion" value="2.1"/>\r\n        <add key="supportedLanguages" value="en"/>\r\n        <add key="defaultLanguage" value="en"/>\r\n        <add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />\r\n        <add key="portalpath" value="/Skyloom/portal/?" />\r\n        <add key="skyloomcsspath" value="/load/?module=Skyloom&amp;type=css" />\r\n        <add key="defaultmapconfig" value="../js/XML/RIV_Config_OSM.xml" />\r\n        <add key="adminmapconfig" value="../js/XML/AdminMapConfig_OSM.xml" />\r\n        <add key="defaultSubscribeCustomer_id" value="0" />\r\n</appSettings>\r\n\r\n'
server_patched='<WFS>\r\n'"$crs_uri_line"'\r\n</WFS>\r\n\r\n'
db_patched='name="MYSQL" enabled="true"\r\n<user>\r\n\t\t\ttarvik\r\n</Database>\r\n\r\n'

fresh_drive() {
    rm -rf D:
    mkdir -p "$web" "$server" "$db"
    printf '%b' "$web_input" >"$web/webconfig.xml"
    printf '%b' "$server_input" >"$server/ServerConfig.xml"
    printf '%b' "$db_input" >"$db/DbConfig.xml"
}

thirty_two_mib_of_x() { head -c $((32 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; }
huge_setting() { printf '<add key="blob" value="'; thirty_two_mib_of_x; printf '"/>'; }

# Each fault is a change to the fresh drive, named for the part (web, server,
# db) whose files it changes, and, where there is more to check than the
# status and the messages, a function expect_CHANGE for what must hold after
# the run. The parts that no change of a case names must be patched as usual,
# and their configuration files left as they were.

db_config_huge_line() { thirty_two_mib_of_x >"$db/DbConfig.xml"; }
expect_db_config_huge_line() {
    expect_same "$db/output2.txt" <(thirty_two_mib_of_x; printf '\r\n')
}

# A whole document, so that the result is read by the XML check too.
web_config_huge_setting() {
    { printf '<appSettings>\n'; huge_setting; printf '\n</appSettings>\n'; } >"$web/webconfig.xml"
}
expect_web_config_huge_setting() {
    [ -f "$web/output5.txt" ] || { fail "$web/output5.txt is missing"; return; }
    head -n 2 "$web/output5.txt" >"$scratch/first_lines"
    tail -n +3 "$web/output5.txt" >"$scratch/after_them"
    expect_same "$scratch/first_lines" <(printf '<appSettings>\r\n'; huge_setting; printf '\r\n')
    # The block of missing settings comes after it, then the closing line
    # and the empty last line, as in web_patched.
    expect_same "$scratch/after_them" <(printf '%b' "${web_patched#*\\r\\n}")
}

server_config_million_lines() { yes '<Title>t</Title>' | head -n 1000000 >"$server/ServerConfig.xml"; }
expect_server_config_million_lines() {
    expect_same "$server/output6.txt" <(yes $'<Title>t</Title>\r' | head -n 1000000; printf '\r\n')
}

db_config_of_ctrl_z() { printf '\x1a\x1a\x1a' >"$db/DbConfig.xml"; }
expect_db_config_of_ctrl_z() {
    expect_file "$db/output2.txt" '\r\n'
    expect_file "$db/DbConfig.xml" '\x1a\x1a\x1a'
}

# A full disk for a result: its configuration is made longer than the disk
# takes (see file_size_limit in harness.sh); the database result is shorter.
too_long_for_the_disk() { printf '<!-- %s -->\\r\\n' "$(head -c 8192 /dev/zero | tr '\0' x)"; }
web_result_full() {
    printf '%b' "$(too_long_for_the_disk)$web_input" >"$web/webconfig.xml"
    file_size_limit=4
}
expect_web_result_full() { expect_file "$web/webconfig.xml" "$(too_long_for_the_disk)$web_input"; }
server_result_full() {
    printf '%b' "$(too_long_for_the_disk)$server_input" >"$server/ServerConfig.xml"
    file_size_limit=4
}
expect_server_result_full() {
    expect_file "$server/ServerConfig.xml" "$(too_long_for_the_disk)$server_input"
}

db_config_folder() {
    rm "$db/DbConfig.xml"
    mkdir "$db/DbConfig.xml"
    printf 'old\r\n' >"$db/output2.txt"
}
expect_db_config_folder() { expect_file "$db/output2.txt" ''; }

server_folder_missing() { rm -r D:/Inetpub/Skyloom; }
expect_server_folder_missing() { expect_absent D:/Inetpub/Skyloom; }

# The file that each failing change names in its message.
declare -A failing_file=(
    [web_result_full]='D:\Inetpub\wwwroot\TLX\output5.txt'
    [server_result_full]='D:\Inetpub\Skyloom\portal\output6.txt'
    [db_config_folder]='D:\Inetpub\DbServices\DbConfig.xml'
)

# Each row: the exit status, and the changes, in the order in which the
# patches run, so that their messages come in that order too.
faults=(
    "1  db_config_huge_line"
    "1  web_config_huge_setting"
    "1  server_config_million_lines"
    "1  db_config_of_ctrl_z"
    "74 web_result_full server_result_full"
    "66 db_config_folder"
    "1  server_folder_missing"
)
for row in "${faults[@]}"; do
    read -r expected_status changes <<<"$row"
    begin_case "$changes"
    fresh_drive
    file_size_limit=""
    for change in $changes; do "$change"; done
    limited "$program" edition en en 2.1.4 D >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    expect_status "$expected_status"
    messages=()
    for change in $changes; do
        [ -n "${failing_file[$change]-}" ] && messages+=("confpatch: ${failing_file[$change]}: ")
    done
    expect_messages "${messages[@]}"
    for change in $changes; do
        declare -F "expect_$change" >/dev/null && "expect_$change"
    done
    for part in web server db; do
        [[ $changes == *"${part}_"* ]] && continue
        patched=${part}_patched input=${part}_input
        case $part in
        web) result=$web/output5.txt config=$web/webconfig.xml ;;
        server) result=$server/output6.txt config=$server/ServerConfig.xml ;;
        db) result=$db/output2.txt config=$db/DbConfig.xml ;;
        esac
        expect_file "$result" "${!patched}"
        expect_file "$config" "${!input}"
    done
done

summary
