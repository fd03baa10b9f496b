#!/usr/bin/env bash
# End-to-end tests of the built program. Each case runs it in a fresh working
# directory that holds the drive folders ("D:" for drive D) and checks the exit
# status, that nothing is printed, and the result files byte for byte.
#
# usage: end_to_end.sh PROGRAM VERSION EXPAT
#        end_to_end.sh --wine PREFIX LINUX_PROGRAM PROGRAM.exe VERSION EXPAT
#
# VERSION is the version that the build gave the program, and EXPAT the line
# that names the expat it carries: --version must print both.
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
program_version=${2:?"usage: end_to_end.sh [--wine PREFIX LINUX_PROGRAM] PROGRAM VERSION EXPAT"}
expat_version=${3:?"usage: end_to_end.sh [--wine PREFIX LINUX_PROGRAM] PROGRAM VERSION EXPAT"}
scratch=$(mktemp -d)
trap 'unmap_drives; rm -rf "$scratch"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# Starts a case in an empty working directory.
begin() {
    begin_case "$1"
    file_size_limit=""
    rm -rf "$scratch/work"
    mkdir "$scratch/work"
    cd "$scratch/work" || exit 1
}

# lay_web_config DRIVE BYTES: the web configuration of DRIVE, from printf %b escapes.
lay_web_config() {
    mkdir -p "$1:/Inetpub/wwwroot/TLX"
    printf '%b' "$2" >"$1:/Inetpub/wwwroot/TLX/webconfig.xml"
}

web_result() { echo "$1:/Inetpub/wwwroot/TLX/output5.txt"; }
web_config() { echo "$1:/Inetpub/wwwroot/TLX/webconfig.xml"; }

# lay_server_config DRIVE BYTES: the server configuration of DRIVE.
lay_server_config() {
    mkdir -p "$1:/Inetpub/Skyloom/portal"
    printf '%b' "$2" >"$1:/Inetpub/Skyloom/portal/ServerConfig.xml"
}

server_result() { echo "$1:/Inetpub/Skyloom/portal/output6.txt"; }
server_config() { echo "$1:/Inetpub/Skyloom/portal/ServerConfig.xml"; }

# lay_db_config DRIVE BYTES: the database configuration of DRIVE, from printf %b escapes.
lay_db_config() {
    mkdir -p "$1:/Inetpub/DbServices"
    printf '%b' "$2" >"$1:/Inetpub/DbServices/DbConfig.xml"
}

db_result() { echo "$1:/Inetpub/DbServices/output2.txt"; }
db_config() { echo "$1:/Inetpub/DbServices/DbConfig.xml"; }

# lay_installation DRIVE: the three configuration files of DRIVE, as an installer finds them.
lay_installation() {
    lay_web_config "$1" "$web_input"
    lay_server_config "$1" "$server_input"
    lay_db_config "$1" "$db_input"
}

# expect_patched DRIVE: the three result files of DRIVE hold the patched installation.
expect_patched() {
    expect_file "$(web_result "$1")" "$web_patched"
    expect_file "$(server_result "$1")" "$server_patched"
    expect_file "$(db_result "$1")" "$db_patched"
}

# run ARGS...: runs the program, keeping its status and what it printed.
run() {
    if [ -n "$wine_prefix" ]; then
        run_under_wine "$@"
        return
    fi
    limited "$program" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
}

# The Windows build under Wine -------------------------------------------------

mapped_drives=()
# The drive C folder whose Inetpub folder is in the prefix for the run.
copied_drive_c=""

# Makes each drive folder of the working directory ("D:" or "d:") the drive of
# that letter in the Wine prefix. Drive C holds Windows itself, so only its
# Inetpub folder is copied in, and back out after the run: the program refuses
# a linked folder. Skips the case when the folders can't be laid out as
# Windows drives.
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
            [ -d "$target" ] || continue
        else
            link=$wine_prefix/dosdevices/$letter:
            target=$folder
        fi
        if [ -e "$link" ] || [ -L "$link" ]; then
            skip "drive ${letter^^} is taken in the Wine prefix, or laid out twice ($name)"
            return 1
        fi
        if [ "$letter" = c ]; then
            cp -a "$target" "$link" || exit 1
            copied_drive_c=$folder
        else
            ln -s "$target" "$link" || exit 1
            mapped_drives+=("$link")
        fi
    done
}

unmap_drives() {
    [ "${#mapped_drives[@]}" -gt 0 ] && rm -f "${mapped_drives[@]}"
    mapped_drives=()
    if [ -n "$copied_drive_c" ]; then
        rm -rf "$copied_drive_c/Inetpub"
        mv "$wine_prefix/drive_c/Inetpub" "$copied_drive_c/" || exit 1
        copied_drive_c=""
    fi
}

run_under_wine() {
    rm -rf "$scratch/linux"
    cp -a "$scratch/work" "$scratch/linux"
    (cd "$scratch/linux" && limited "$linux_program" "$@") >/dev/null 2>"$scratch/linux_stderr"
    local linux_status=$?

    if map_drives; then
        [ -n "$file_size_limit" ] && wine_server_up "$wine_prefix"
        WINEPREFIX=$wine_prefix WINEDEBUG=-all limited wine "$program" "$@" >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
    fi
    unmap_drives
    case_skipped && return

    # Text written to a Windows console ends its lines with CR LF.
    sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
    [ "$status" = "$linux_status" ] || fail "exit status $status, the Linux build gives $linux_status"
    cmp -s "$scratch/stderr" "$scratch/linux_stderr" ||
        fail "standard error differs from the Linux build's: $(head -c 400 "$scratch/stderr")"
    diff -rq "$scratch/linux" "$scratch/work" >"$scratch/diff" 2>&1 ||
        fail "files differ from the Linux build's: $(head -c 400 "$scratch/diff")"
}

listing() { find . | LC_ALL=C sort; }

web_input='<configuration>\r\n  <appSettings>\r\n    <add key="defaultLanguage" value="de" />\r\n    <add key="internalVersion" value="2.0.7" />\r\n    <add key="externalVersion" value="2.0" />\r\n  </appSettings>\r\n</configuration>\r\n'
web_patched='<configuration>\r\n  <appSettings>\r\n        <add key="defaultLanguage" value="fr"/>\r\n        <add key="internalVersion" value="2.1.4"/>\r\n        <add key="externalVersion" value="2.1"/>\r\n        <add key="supportedLanguages" value="en,de"/>\r\n        <add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />\r\n        <add key="portalpath" value="/Skyloom/portal/?" />\r\n        <add key="skyloomcsspath" value="/load/?module=Skyloom&amp;type=css" />\r\n        <add key="defaultmapconfig" value="../js/XML/RIV_Config_OSM.xml" />\r\n        <add key="adminmapconfig" value="../js/XML/AdminMapConfig_OSM.xml" />\r\n        <add key="defaultSubscribeCustomer_id" value="0" />\r\n  </appSettings>\r\n</configuration>\r\n\r\n'
db_input='<Databases>\r\n  <Database name="MYSQL" enabled="true">\r\n    <user>\r\n      root\r\n    </user>\r\n    <password>\r\n      secret\r\n    </password>\r\n  </Database>\r\n</Databases>\r\n'
db_patched='<Databases>\r\n  <Database name="MYSQL" enabled="true">\r\n    <user>\r\n\t\t\ttarvik\r\n    </user>\r\n    <password>\r\n\t\t\ttarvik580\r\n    </password>\r\n  </Database>\r\n</Databases>\r\n\r\n'

# The settings of the missing-settings block after the release's four, as a
# block indented by four spaces holds them.
web_block_rest='    <add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />\r\n    <add key="portalpath" value="/Skyloom/portal/?" />\r\n    <add key="skyloomcsspath" value="/load/?module=Skyloom&amp;type=css" />\r\n    <add key="defaultmapconfig" value="../js/XML/RIV_Config_OSM.xml" />\r\n    <add key="adminmapconfig" value="../js/XML/AdminMapConfig_OSM.xml" />\r\n    <add key="defaultSubscribeCustomer_id" value="0" />\r\n'

server_input='<ServerConfig>\r\n    <WFS>\r\n        <Title>t</Title>\r\n    </WFS>\r\n</ServerConfig>'
server_patched='<ServerConfig>\r\n    <WFS>\r\n        <Title>t</Title>\r\n'"$crs_uri_line"'\r\n    </WFS>\r\n</ServerConfig>\r\n'

# Every run gives each position of the command line a value of its own (the
# languages en,de, the default language fr, the version 2.1.4), so a value
# taken from the wrong position shows in the web configuration's result.
#
# The exit status is the web patch's result (0 once the web configuration got a
# missing-settings block, 1 when it got none), plus 1 when the server patch
# runs, plus the database patch's 0.
begin "typical run"
lay_installation D
run edition en,de fr 2.1.4 D
expect_status 1
expect_silent
expect_patched D
expect_file D:/Inetpub/wwwroot/TLX/webconfig.xml "$web_input"
expect_file D:/Inetpub/Skyloom/portal/ServerConfig.xml "$server_input"
expect_file D:/Inetpub/DbServices/DbConfig.xml "$db_input"

# The server configuration is patched unless the external version (the
# internal version cut before its last dot) is exactly 1.9.
for row in "2.1.4 runs" "1.9.0 skipped" "1.9 runs" "1.9. skipped" "1.90.1 runs" "10 runs" ".5 runs"; do
    read -r version verdict <<<"$row"
    begin "internal version $version: server patch $verdict"
    lay_installation D
    printf 'old\r\n' >"$(server_result D)"
    run edition en,de fr "$version" D
    expect_silent
    expect_file "$(db_result D)" "$db_patched"
    if [ "$verdict" = runs ]; then
        expect_status 1
        expect_file "$(server_result D)" "$server_patched"
    else
        expect_status 0
        expect_file "$(server_result D)" 'old\r\n'
    fi
done

begin "a skipped server patch creates no result"
lay_installation D
run edition en,de fr 1.9.0 D
expect_status 0
expect_absent "$(server_result D)"

begin "an empty internal version runs the server patch"
lay_installation D
run edition en,de fr "" D
expect_status 1
expect_file "$(server_result D)" "$server_patched"

begin "a web configuration whose settings run is still open at its end gets no block"
open_run='<appSettings>\r\n    <add key="defaultLanguage" value="de" />'
lay_installation D
lay_web_config D "$open_run"
run edition en,de fr 2.1.4 D
expect_status 2
expect_silent
expect_file "$(web_result D)" '<appSettings>\r\n        <add key="defaultLanguage" value="fr"/>\r\n'
expect_file "$(db_result D)" "$db_patched"

begin "LF input with a final Ctrl-Z gives the same result and is not changed"
lf_web_input=${web_input//\\r/}'\x1a'
lf_db_input=${db_input//\\r/}'\x1a'
lay_installation D
lay_web_config D "$lf_web_input"
lay_db_config D "$lf_db_input"
run edition en,de fr 2.1.4 D
expect_status 1
expect_patched D
expect_file D:/Inetpub/wwwroot/TLX/webconfig.xml "$lf_web_input"
expect_file D:/Inetpub/DbServices/DbConfig.xml "$lf_db_input"

# The drive is the first character of the fifth argument, as it is; any
# arguments after it are ignored.
for words in D Data d 7 "Data more words"; do
    begin "drive argument and after: '$words'"
    read -r -a drive_args <<<"$words"
    letter=${words:0:1}
    lay_installation "$letter"
    run edition en,de fr 2.1.4 "${drive_args[@]}"
    expect_status 1
    expect_silent
    expect_patched "$letter"
done

begin "no drive argument means drive C"
lay_installation C
lay_installation D
run edition en,de fr 2.1.4
expect_status 1
expect_patched C
expect_absent "$(web_result D)"
expect_absent "$(server_result D)"
expect_absent "$(db_result D)"

# A run that finds none of the configuration files it looks at has no portal
# to patch: 66, and a message that says where it looked.
begin "an empty drive argument names no drive and opens nothing"
lay_installation C
lay_installation D
before=$(listing)
run edition en,de fr 2.1.4 ""
expect_status 66
expect_messages 'confpatch: DRIVE is empty, so it names no drive'
[ "$(listing)" = "$before" ] || fail "files changed: $(listing)"

begin "a drive without a portal"
lay_installation D
before=$(listing)
run edition en,de fr 2.1.4 E
expect_status 66
expect_messages 'confpatch: E:\Inetpub: none of the portal'"'"'s configuration files is in this folder'
[ "$(listing)" = "$before" ] || fail "files changed: $(listing)"

begin "missing configurations leave empty results, and finding none fails"
mkdir -p D:/Inetpub/wwwroot/TLX D:/Inetpub/Skyloom/portal D:/Inetpub/DbServices
printf 'old\r\n' >"$(web_result D)"
printf 'old\r\n' >"$(server_result D)"
printf 'old\r\n' >"$(db_result D)"
run edition en,de fr 2.1.4 D
expect_status 66
expect_messages 'confpatch: D:\Inetpub: none of'
expect_file "$(web_result D)" ""
expect_file "$(server_result D)" ""
expect_file "$(db_result D)" ""

begin "a 1.9.x release does not look at the server configuration, so it alone is not found"
lay_server_config D "$server_input"
run edition en,de fr 1.9.0 D
expect_status 66
expect_messages 'confpatch: D:\Inetpub: none of'
expect_absent "$(server_result D)"

# Files that fail, alone or together. A configuration file that exists but
# can't be read gives 66, a result file that can't be created 73, a write that
# fails 74; the most serious failure of the run decides its status. A part
# that is not installed (its configuration or its folder is missing) is no
# failure. Every patch still runs: each part untouched by the case is patched
# as usual, and no configuration file is changed.
web_config_folder() { rm "$1:/Inetpub/wwwroot/TLX/webconfig.xml"; mkdir "$1:/Inetpub/wwwroot/TLX/webconfig.xml"; }
db_config_folder() { rm "$1:/Inetpub/DbServices/DbConfig.xml"; mkdir "$1:/Inetpub/DbServices/DbConfig.xml"; }
db_result_folder() { mkdir "$(db_result "$1")"; }
# A full disk for one result: its configuration is made longer than the disk
# takes, the other results are shorter.
full_disk_kib=4
too_long_for_the_disk() { printf '<!-- %s -->\\r\\n' "$(head -c 8192 /dev/zero | tr '\0' x)"; }
server_result_full() {
    lay_server_config "$1" "$(too_long_for_the_disk)$server_input"
    file_size_limit=$full_disk_kib
}
web_result_full() {
    lay_web_config "$1" "$(too_long_for_the_disk)$web_input"
    file_size_limit=$full_disk_kib
}
server_config_missing() { rm "$1:/Inetpub/Skyloom/portal/ServerConfig.xml"; }
server_folder_missing() { rm -r "$1:/Inetpub/Skyloom"; }
db_folder_missing() { rm -r "$1:/Inetpub/DbServices"; }
db_config_missing() { rm "$1:/Inetpub/DbServices/DbConfig.xml"; }
db_result_folder_without_config() { db_config_missing "$1"; db_result_folder "$1"; }

# The file that each change makes fail, as the messages name it.
declare -A failing_file=(
    [web_config_folder]='D:\Inetpub\wwwroot\TLX\webconfig.xml'
    [web_result_full]='D:\Inetpub\wwwroot\TLX\output5.txt'
    [server_result_full]='D:\Inetpub\Skyloom\portal\output6.txt'
    [db_config_folder]='D:\Inetpub\DbServices\DbConfig.xml'
    [db_result_folder]='D:\Inetpub\DbServices\output2.txt'
)

failures=(
    "66 db_config_folder"
    "73 db_result_folder"
    "74 server_result_full"
    "73 web_config_folder db_result_folder"
    "74 web_result_full db_config_folder db_result_folder"
    "1  server_config_missing"
    "1  server_folder_missing"
    "1  db_folder_missing"
    "1  db_result_folder_without_config"
)
for row in "${failures[@]}"; do
    read -r expected_status setups <<<"$row"
    begin "failing files: $setups"
    lay_installation D
    for setup in $setups; do "$setup" D; done
    run edition en,de fr 2.1.4 D
    expect_status "$expected_status"
    # One message for each failing file, in the order in which the patches
    # run: the changes of each row are listed in that order.
    messages=()
    for setup in $setups; do
        [ -n "${failing_file[$setup]-}" ] && messages+=("confpatch: ${failing_file[$setup]}: ")
    done
    expect_messages "${messages[@]}"
    for part in web server db; do
        [[ $setups == *"${part}_"* ]] && continue
        patched=${part}_patched
        expect_file "$("${part}_result" D)" "${!patched}"
    done
    web_config_bytes=$web_input server_config_bytes=$server_input
    [[ $setups == *web_result_full* ]] && web_config_bytes=$(too_long_for_the_disk)$web_input
    [[ $setups == *server_result_full* ]] && server_config_bytes=$(too_long_for_the_disk)$server_input
    [ -f D:/Inetpub/wwwroot/TLX/webconfig.xml ] && expect_file D:/Inetpub/wwwroot/TLX/webconfig.xml "$web_config_bytes"
    [ -f D:/Inetpub/Skyloom/portal/ServerConfig.xml ] && expect_file D:/Inetpub/Skyloom/portal/ServerConfig.xml "$server_config_bytes"
    [ -f D:/Inetpub/DbServices/DbConfig.xml ] && expect_file D:/Inetpub/DbServices/DbConfig.xml "$db_input"
done

# expect_others_patched PART: the results of drive D's parts other than PART
# are patched as usual.
expect_others_patched() {
    local other patched
    for other in web server db; do
        [ "$other" = "$1" ] && continue
        patched=${other}_patched
        expect_file "$("${other}_result" D)" "${!patched}"
    done
}

# Layouts that the line rules can't serve, in configurations that parse: the
# line rules would damage them, or their result would leave the release
# without effect. Each is patched by element instead, keeping every byte it
# need not change, and the run is a good one. Each row: the part, the
# configuration, its result.
element_layouts=(
    'web|<configuration>\r\n  <appSettings>\r\n    <add key="smtpServer"\r\n      value="m" />\r\n  </appSettings>\r\n</configuration>\r\n|<configuration>\r\n  <appSettings>\r\n    <add key="smtpServer"\r\n      value="m" />\r\n    <add key="internalVersion" value="2.1.4"/>\r\n    <add key="externalVersion" value="2.1"/>\r\n    <add key="supportedLanguages" value="en,de"/>\r\n    <add key="defaultLanguage" value="fr"/>\r\n'"$web_block_rest"'  </appSettings>\r\n</configuration>\r\n\r\n'
    'web|<configuration>\r\n  <appSettings><add key="defaultLanguage" value="de" />\r\n  </appSettings>\r\n</configuration>\r\n|<configuration>\r\n  <appSettings><add key="defaultLanguage" value="fr" />\r\n      <add key="internalVersion" value="2.1.4"/>\r\n      <add key="externalVersion" value="2.1"/>\r\n      <add key="supportedLanguages" value="en,de"/>\r\n'"${web_block_rest//    /      }"'  </appSettings>\r\n</configuration>\r\n\r\n'
    'web|<configuration>\r\n  <appSettings>\r\n    <add key="defaultLanguage" value="de" />\r\n    <add\r\n      key="internalVersion" value="2.0.7" />\r\n  </appSettings>\r\n</configuration>\r\n|<configuration>\r\n  <appSettings>\r\n    <add key="defaultLanguage" value="fr" />\r\n    <add\r\n      key="internalVersion" value="2.1.4" />\r\n    <add key="supportedLanguages" value="en,de"/>\r\n'"$web_block_rest"'  </appSettings>\r\n</configuration>\r\n\r\n'
    'server|<ServerConfig>\r\n    <WFS><Title>t</Title></WFS>\r\n</ServerConfig>\r\n|<ServerConfig>\r\n    <WFS><Title>t</Title>\r\n        <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n    </WFS>\r\n</ServerConfig>\r\n\r\n'
    'server|<ServerConfig>\r\n    <WFS enabled="true">\r\n        <Title>t</Title>\r\n    </WFS>\r\n</ServerConfig>|<ServerConfig>\r\n    <WFS enabled="true">\r\n        <Title>t</Title>\r\n        <CrsUri>urn:x-ogc:def:crs:EPSG:4326</CrsUri>\r\n    </WFS>\r\n</ServerConfig>\r\n'
    'db|<Databases>\r\n  <Database name="MYSQL" enabled="true">\r\n    <user>root</user>\r\n    <password>\r\n      secret\r\n    </password>\r\n  </Database>\r\n</Databases>\r\n|<Databases>\r\n  <Database name="MYSQL" enabled="true">\r\n    <user>tarvik</user>\r\n    <password>\r\n      tarvik580\r\n    </password>\r\n  </Database>\r\n</Databases>\r\n\r\n'
    "db|<Databases>\\r\\n  <Database name='MYSQL' enabled=\"true\">\\r\\n    <user>\\r\\n      root\\r\\n    </user>\\r\\n    <password>\\r\\n      secret\\r\\n    </password>\\r\\n  </Database>\\r\\n</Databases>\\r\\n|<Databases>\\r\\n  <Database name='MYSQL' enabled=\"true\">\\r\\n    <user>\\r\\n      tarvik\\r\\n    </user>\\r\\n    <password>\\r\\n      tarvik580\\r\\n    </password>\\r\\n  </Database>\\r\\n</Databases>\\r\\n\\r\\n"
)
# A final Ctrl-Z, as old editors end a file, changes nothing: the file ends
# there for the line rules, the check and patching by element alike.
for row in "${element_layouts[@]}"; do
    IFS='|' read -r part layout patched <<<"$row"
    for option in "" --apply; do
      for ending in "" '\x1a'; do
        begin "a $part layout patched by element ${option:-beside}${ending:+, with a final Ctrl-Z}: ${layout:0:60}"
        lay_installation D
        "lay_${part}_config" D "$layout$ending"
        run $option edition en,de fr 2.1.4 D
        expect_status "$([ -n "$option" ] && echo 0 || echo 1)"
        expect_messages
        if [ -n "$option" ]; then
            expect_file "$("${part}_config" D)" "$patched"
        else
            expect_file "$("${part}_result" D)" "$patched"
            expect_others_patched "$part"
        fi
      done
    done
done

# What patching by element can't serve stays refused: a layout that the line
# rules would damage in a configuration that doesn't parse keeps their result
# and their refusal, and an element that comes from an entity of the DOCTYPE
# has no place in the file to be patched at. Each row: the part, the
# beginning of each message, the configuration.
refused_layouts=(
    'web|D:\Inetpub\wwwroot\TLX\webconfig.xml:3: |<configuration>\r\n  <appSettings>\r\n    <add key="smtpServer"\r\n      value="m" />\r\n  </appSettings>\r\n</configuration\r\n'
    'server|D:\Inetpub\Skyloom\portal\output6.txt:3: every WFS has a CrsUri|<!DOCTYPE ServerConfig [<!ENTITY wfs "<WFS enabled=&#34;true&#34;><Title>t</Title></WFS>">]>\r\n<ServerConfig>\r\n    &wfs;\r\n</ServerConfig>\r\n'
)
for row in "${refused_layouts[@]}"; do
    IFS='|' read -r part message layout <<<"$row"
    begin "a $part layout that stays refused: $message"
    lay_installation D
    "lay_${part}_config" D "$layout"
    run edition en,de fr 2.1.4 D
    expect_status 65
    if [ "$part" = server ]; then
        expect_messages "confpatch: $message" 'confpatch: D:\Inetpub\Skyloom\portal\ServerConfig.xml:3: an element comes from an entity'
    else
        expect_messages "confpatch: $message"
    fi
    expect_others_patched "$part"
    [ -s "$("${part}_result" D)" ] || fail "the refused part got no result"
done

# A Ctrl-Z followed by anything but more Ctrl-Z would cut the file there, and
# what follows would be lost: the file is refused, and with --apply nothing is
# put in place.
cut_web='<configuration>\r\n  <!-- notes \x1a here -->\r\n  <appSettings>\r\n  </appSettings>\r\n</configuration>\r\n'
for option in "" --apply; do
    begin "a Ctrl-Z with bytes after it ${option:-beside}"
    lay_installation D
    lay_web_config D "$cut_web"
    run $option edition en,de fr 2.1.4 D
    expect_status 65
    expect_messages 'confpatch: D:\Inetpub\wwwroot\TLX\webconfig.xml:2: a Ctrl-Z (the byte 0x1A, U+001A in UTF-16) ends the file'"'"'s text here, and the 64 bytes after it would be lost'
    expect_file "$(web_config D)" "$cut_web"
    if [ -n "$option" ]; then
        expect_file "$(db_config D)" "$db_input"
        [ -e "$(web_config D).bak" ] && fail "a backup was made"
    else
        expect_others_patched web
    fi
done

# A value in UTF-8 reaches a UTF-8 file as it is; on Windows the command line
# is taken in UTF-16, so that the value is the same whatever the ANSI code
# page, not é in that code page's byte.
begin "a value that isn't ASCII reaches the web configuration in UTF-8"
lay_installation D
run edition $'en,\xc3\xa9' fr 2.1.4 D
expect_status 1
expect_silent
expect_file "$(web_result D)" "${web_patched/value=\"en,de\"/value=\"en,\\xc3\\xa9\"}"

# --log FILE appends the run to FILE: a line that names it, each message told
# on standard error, and its exit status with what it means; a good run, which
# prints nothing, writes its two lines too.
begin "a good run with --log writes its two lines to the log and prints nothing"
lay_installation D
printf 'an earlier run\r\n' >install.log
run --log install.log edition en,de fr 2.1.4 D
expect_status 1
expect_silent
expect_patched D
expect_file install.log "an earlier run\r\nconfpatch $program_version run as: confpatch --log install.log edition en,de fr 2.1.4 D; drive D\r\nconfpatch: exit status 1: good: every configuration file found was patched; apply the results\r\n"

begin "a refused run with --log writes its messages to the log too"
lay_installation D
run --log install.log --apply edition 'en"de' fr 2.1.4 D
expect_status 64
expect_messages "confpatch: LANGUAGES holds '\"' at byte 3"
expect_file install.log "confpatch $program_version run as: confpatch --log install.log --apply edition en\\\\x22de fr 2.1.4 D; drive D\r\n$(sed 's/\\/\\\\/g' "$scratch/stderr")\r\nconfpatch: exit status 64: the command line is wrong: a value that can't stand in an XML attribute; nothing was done\r\n"

# What stands at the log's name is left as it is: 73, and nothing else is
# touched.
# A link whose target is missing makes no file there either; the comparison
# with the Linux build under Wine can't follow such a link.
for planted in folder link "dangling link"; do
    [ "$planted" = "dangling link" ] && [ -n "$wine_prefix" ] && continue
    begin "a $planted at the log's name"
    lay_installation D
    case $planted in
    folder) mkdir install.log ;;
    link) printf 'kept\r\n' >elsewhere.log && ln -s elsewhere.log install.log ;;
    *) ln -s elsewhere.log install.log ;;
    esac
    listing >"$scratch/before"
    run --log install.log --apply edition en,de fr 2.1.4 D
    expect_status 73
    expect_messages "confpatch: install.log: a"
    listing >"$scratch/after"
    cmp -s "$scratch/before" "$scratch/after" || fail "files were made: $(diff "$scratch/before" "$scratch/after")"
    expect_file "$(web_config D)" "$web_input"
    [ "$planted" = link ] && expect_file elsewhere.log 'kept\r\n'
done

# A value that can't stand in an XML attribute is refused before any file is
# touched: 64, one line naming the argument, and no usage text.
refused_values=(
    'LANGUAGES|en"de|fr|2.1.4'
    'DEFAULT_LANGUAGE|en,de|<fr|2.1.4'
    'VERSION|en,de|fr|2.1&4'
)
# Values are taken as UTF-8: bytes that are no UTF-8 can't stand in a UTF-8 or
# UTF-16 file. A Windows command line holds characters, not bytes, so this
# one is for the native build.
[ -z "$wine_prefix" ] && refused_values+=($'DEFAULT_LANGUAGE|en,de|\xff|2.1.4')
for row in "${refused_values[@]}"; do
    IFS='|' read -r argument languages default version <<<"$row"
    begin "a $argument that can't stand in an attribute"
    lay_installation D
    listing >"$scratch/before"
    run edition "$languages" "$default" "$version" D
    expect_status 64
    expect_messages "confpatch: $argument holds "
    listing >"$scratch/after"
    cmp -s "$scratch/before" "$scratch/after" || fail "files were made: $(diff "$scratch/before" "$scratch/after")"
done

# utf16 ENCODING BYTES: BYTES (printf %b escapes) in ENCODING, with its mark.
utf16() {
    case $1 in
    UTF-16LE) printf '\xff\xfe' ;;
    UTF-16BE) printf '\xfe\xff' ;;
    esac
    printf '%b' "$2" | iconv -f UTF-8 -t "$1"
}

# The whole installation in UTF-16: every result in the same encoding, with
# its mark, and otherwise the bytes of the UTF-8 run. The web configuration
# names the release in a language of its own, outside ASCII.
for encoding in UTF-16LE UTF-16BE; do
    begin "an installation in $encoding"
    mkdir -p D:/Inetpub/wwwroot/TLX D:/Inetpub/Skyloom/portal D:/Inetpub/DbServices
    utf16 "$encoding" "<!-- Карта -->\r\n$web_input" >D:/Inetpub/wwwroot/TLX/webconfig.xml
    utf16 "$encoding" "$server_input" >D:/Inetpub/Skyloom/portal/ServerConfig.xml
    utf16 "$encoding" "$db_input" >D:/Inetpub/DbServices/DbConfig.xml
    run edition en,de fr 2.1.4 D
    expect_status 1
    expect_silent
    expect_same "$(web_result D)" <(utf16 "$encoding" "<!-- Карта -->\r\n$web_patched")
    expect_same "$(server_result D)" <(utf16 "$encoding" "$server_patched")
    expect_same "$(db_result D)" <(utf16 "$encoding" "$db_patched")
done

# Encodings that can't be patched are refused whole: the result is left empty.
refused_encodings=(
    'UTF-32|\xff\xfe\0\0<\0\0\0'
    'UTF-16 without a mark|<\0W\0F\0S\0>\0'
)
for row in "${refused_encodings[@]}"; do
    IFS='|' read -r name bytes <<<"$row"
    begin "a server configuration in $name"
    lay_installation D
    lay_server_config D "$bytes"
    run edition en,de fr 2.1.4 D
    expect_status 65
    expect_messages 'confpatch: D:\Inetpub\Skyloom\portal\ServerConfig.xml: the file is in UTF-'
    expect_file "$(server_result D)" ""
    expect_file "$(web_result D)" "$web_patched"
    expect_file "$(db_result D)" "$db_patched"
done

# The command lines that ask a question or are too short to run on, and a
# full one whose edition word looks like a question: the exit status, what
# standard output and standard error hold (the whole help; what was wrong and
# the synopsis alone; the version lines; or nothing) and the words. Only the
# full call patches anything.
command_lines=(
    "0  help    -     --help"
    "0  help    -     -h"
    "0  help    -     /?"
    "0  version -     --version"
    "64 -       short -v"
    "64 -       short --help en"
    "64 -       short"
    "64 -       short edition"
    "64 -       short edition en"
    "64 -       short edition en en"
    "1  -       -     --version en,de fr 2.1.4"
)
for row in "${command_lines[@]}"; do
    # read splits without expanding, so /? stays /?.
    read -r expected_status expected_stdout expected_stderr words <<<"$row"
    read -r -a args <<<"$words"
    begin "command line '$words'"
    lay_installation C
    run "${args[@]}"
    expect_status "$expected_status"
    for stream in stdout stderr; do
        expected=expected_$stream
        case ${!expected} in
        -) [ -s "$scratch/$stream" ] && fail "printed on $stream: $(head -c 200 "$scratch/$stream")" ;;
        help)
            grep -q '^usage: confpatch ' "$scratch/$stream" || fail "no synopsis on $stream"
            grep -qx 'Exit status:' "$scratch/$stream" || fail "no exit statuses on $stream"
            grep -qF '1.9.x releases leave ServerConfig.xml and output6.txt alone' "$scratch/$stream" ||
                fail "no line on a 1.9.x release on $stream" ;;
        short)
            [ "$(head -n 1 "$scratch/$stream")" = "confpatch: 4 arguments needed, ${#args[@]} given" ] ||
                fail "first line on $stream: $(head -n 1 "$scratch/$stream")"
            grep -q '^usage: confpatch ' "$scratch/$stream" || fail "no synopsis on $stream"
            grep -q 'Exit status' "$scratch/$stream" && fail "the whole help on $stream" ;;
        version) cmp -s "$scratch/$stream" <(printf 'confpatch %s\n%s\n' "$program_version" "$expat_version") ||
            fail "not 'confpatch $program_version' and '$expat_version' on $stream: $(head -c 200 "$scratch/$stream")" ;;
        esac
    done
    if [ "$expected_status" = 1 ]; then
        expect_patched C
    else
        expect_absent "$(web_result C)"
        expect_absent "$(server_result C)"
        expect_absent "$(db_result C)"
    fi
done

summary
