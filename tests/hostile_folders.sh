#!/usr/bin/env bash
# The program run by root in folders that others may write, where someone has
# planted links, second names of files, and files that are not files, to lead
# it to write, read or wait where it should not. Each case checks the exit
# status, the messages (the file or folder each names, and a key phrase), the
# parts that must still be patched, and that everything else is left as it
# was: the configuration files, what a link leads to, a file's other names,
# the folder a linked folder leads to.
#
# usage: hostile_folders.sh PROGRAM                                (as root)
#        hostile_folders.sh --wine PREFIX PROGRAM.exe MOVE_FOLDER.exe (as root)
#
# It runs as root, as an installer does, and because only root may make a
# device; it exits with 77 (skipped) otherwise.
#
# The second form runs the cases on the Windows build under Wine, in the Wine
# prefix PREFIX, with the drive folder mapped as drive H. The links are
# planted from Linux, and each is checked to be there before the run. Drive C
# is the prefix's own, so the case on drive C copies its Inetpub folder in and
# back out. MOVE_FOLDER.exe (tests/move_folder.cpp) tries to rename folders
# from a second Windows program while the run holds them.
set -u

wine_prefix=""
move_folder=""
if [ "${1-}" = --wine ]; then
    wine_prefix=$(realpath "$2")
    move_folder=$(realpath "${4:?"usage: hostile_folders.sh --wine PREFIX PROGRAM.exe MOVE_FOLDER.exe"}")
    shift 2
fi
program=$(realpath "${1:?"usage: hostile_folders.sh PROGRAM"}")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
mapped_drive=""
trap 'unmap_drive; rm -rf "$scratch"' EXIT
source "$source_dir/tests/harness.sh"
[ "$(id -u)" = 0 ] || skip_all "needs root, as an installer runs the program"

unmap_drive() {
    [ -n "$mapped_drive" ] && rm -f "$mapped_drive"
    mapped_drive=""
}

# A drive whose web configuration gets a block (0), so the exit status of a
# run in which no file fails is 1: the server patch's 1 plus nothing.
web_input='<add key="a" value="1" />\r\n</appSettings>\r\n'
server_input='<WFS>\r\n</WFS>\r\n'
db_input='name="MYSQL" enabled="true"\r\n<user>\r\nroot\r\n<password>\r\nsecret\r\n</Database>\r\n'

# What each file gives when nothing goes wrong (run with en en 2.1.4).
web_patched='<add key="a" value="1" />\r\n        <add key="internalVersion" value="2.1.4"/>\r\n        <add key="externalVersion" value="2.1"/>\r\n        <add key="supportedLanguages" value="en"/>\r\n        <add key="defaultLanguage" value="en"/>\r\n        <add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />\r\n        <add key="portalpath" value="/Skyloom/portal/?" />\r\n        <add key="skyloomcsspath" value="/load/?module=Skyloom&amp;type=css" />\r\n        <add key="defaultmapconfig" value="../js/XML/RIV_Config_OSM.xml" />\r\n        <add key="adminmapconfig" value="../js/XML/AdminMapConfig_OSM.xml" />\r\n        <add key="defaultSubscribeCustomer_id" value="0" />\r\n</appSettings>\r\n\r\n'
server_patched='<WFS>\r\n'"$crs_uri_line"'\r\n</WFS>\r\n\r\n'
db_patched='name="MYSQL" enabled="true"\r\n<user>\r\n\t\t\ttarvik\r\n<password>\r\n\t\t\ttarvik580\r\n</Database>\r\n\r\n'

# What lies outside the drive, where planted links and second names lead: a
# file that a link at a result file would overwrite, and a file that only
# root may read, which a link at a configuration file would leak.
victim_bytes='a script that root runs\n'
secret_bytes='the root password is 7f3a9c\n'

# The drive of the current case: H, or C, which is Windows' own under Wine.
drive=H

# Where the files of each part stand on the drive.
folder_of() {
    case $1 in
    web) echo "$drive:/Inetpub/wwwroot/TLX" ;;
    server) echo "$drive:/Inetpub/Skyloom/portal" ;;
    db) echo "$drive:/Inetpub/DbServices" ;;
    esac
}
config_of() {
    case $1 in
    web) echo "$(folder_of web)/webconfig.xml" ;;
    server) echo "$(folder_of server)/ServerConfig.xml" ;;
    db) echo "$(folder_of db)/DbConfig.xml" ;;
    esac
}
result_of() {
    case $1 in
    web) echo "$(folder_of web)/output5.txt" ;;
    server) echo "$(folder_of server)/output6.txt" ;;
    db) echo "$(folder_of db)/output2.txt" ;;
    esac
}
# The name of a path of the drive in the program's messages.
windows_name() { echo "${1//\//\\}"; }

# The folders from Inetpub down, each with the parts whose files lie below it.
declare -A parts_below=(
    [Inetpub]="web server db"
    [wwwroot]=web [TLX]=web
    [Skyloom]=server [portal]=server
    [DbServices]=db
)
folder_path() {
    case $1 in
    Inetpub) echo "$drive:/Inetpub" ;;
    wwwroot) echo "$drive:/Inetpub/wwwroot" ;;
    TLX) echo "$drive:/Inetpub/wwwroot/TLX" ;;
    Skyloom) echo "$drive:/Inetpub/Skyloom" ;;
    portal) echo "$drive:/Inetpub/Skyloom/portal" ;;
    DbServices) echo "$drive:/Inetpub/DbServices" ;;
    esac
}

# A fresh working directory: the drive with the three configuration files,
# and beside it the folder "outside", where the victim and the secret lie.
fresh_case() {
    rm -rf "$scratch/work" "$scratch/outside"
    mkdir -p "$scratch/work" "$scratch/outside"
    cd "$scratch/work" || exit 1
    local part input
    for part in web server db; do
        mkdir -p "$(folder_of "$part")"
        input=${part}_input
        printf '%b' "${!input}" >"$(config_of "$part")"
    done
    printf '%b' "$victim_bytes" >"$scratch/outside/victim"
    printf '%b' "$secret_bytes" >"$scratch/outside/secret"
    chmod 600 "$scratch/outside/secret"
}

# Every name under the working directory and outside it: its type, its
# permissions, its number of names, where a link leads, and a checksum of a
# regular file's bytes. What a run must leave as it was is compared in this;
# the lock file that every run leaves in a drive's Inetpub folder aside.
fingerprint() {
    local path
    (cd "$scratch" && find work outside -not -path 'work/?:/Inetpub/confpatch.lock' \
        -not -path 'outside/drive/Inetpub/confpatch.lock' | LC_ALL=C sort | while read -r path; do
        printf '%s\t%s' "$path" "$(stat -c '%F %a %h' "$path")"
        if [ -L "$path" ]; then
            printf '\t-> %s' "$(readlink "$path")"
        elif [ -f "$path" ]; then
            printf '\t%s' "$(md5sum <"$path" | cut -c1-32)"
        fi
        printf '\n'
    done)
}

# fingerprint_without PATH...: the fingerprint without the names PATH, given
# relative to the working directory and taken where they lead.
fingerprint_without() {
    local path left=()
    for path in "$@"; do
        path=$(realpath -m "$scratch/work/$path")
        left+=("${path#"$scratch"/}")
    done
    fingerprint | awk -F'\t' 'BEGIN { for (i = 1; i < ARGC; i++) left[ARGV[i]]; ARGC = 1 }
        !($1 in left)' "${left[@]}"
}

# The changes that a case makes to the fresh drive. Each is WHAT:ARGUMENT,
# ARGUMENT a part (web, server, db) or a folder. plant_WHAT makes the change
# and checks that what it planted is there (under Wine, a link that Windows
# made may be nothing). says_WHAT prints the messages that it causes, one line
# each: the path named, a tab, and a phrase that the message holds.
# parts_WHAT, where there is one, prints the parts whose results are not
# patched (otherwise ARGUMENT); emptied_WHAT, those whose result file is left
# empty. expect_WHAT, where there is one, checks what else must hold after
# the run.

# A symbolic link at a result file, to the victim.
plant_result_link() {
    ln -s "$scratch/outside/victim" "$(result_of "$1")"
    [ -L "$(result_of "$1")" ] || fail "no link at $(result_of "$1")"
}
says_result_link() {
    printf '%s\t%s\n' "$(windows_name "$(result_of "$1")")" "a symbolic link stands at the result file's name"
}

# A hard link at a result file: the victim under the result's name too.
plant_result_hard_link() {
    ln "$scratch/outside/victim" "$(result_of "$1")"
    [ "$(stat -c %h "$(result_of "$1")")" = 2 ] || fail "$(result_of "$1") has no second name"
}
says_result_hard_link() {
    printf '%s\t%s\n' "$(windows_name "$(result_of "$1")")" "has other names too"
}

# A symbolic link at a configuration file, to the secret.
plant_config_link() {
    ln -sf "$scratch/outside/secret" "$(config_of "$1")"
    [ -L "$(config_of "$1")" ] || fail "no link at $(config_of "$1")"
}
says_config_link() {
    printf '%s\t%s\n' "$(windows_name "$(config_of "$1")")" "is a symbolic link"
}
emptied_config_link() { echo "$1"; }

# A configuration file with a second name outside the drive.
plant_config_two_names() {
    ln "$(config_of "$1")" "$scratch/outside/second-name"
    [ "$(stat -c %h "$(config_of "$1")")" = 2 ] || fail "$(config_of "$1") has no second name"
}
says_config_two_names() {
    printf '%s\t%s\n' "$(windows_name "$(config_of "$1")")" "has other names too"
}
emptied_config_two_names() { echo "$1"; }

# Configuration files that are not files. A FIFO without a writer would hold
# a reader that waits for one forever: the run must end within 5 seconds.
plant_config_fifo() {
    rm "$(config_of "$1")"
    mkfifo "$(config_of "$1")"
    [ -p "$(config_of "$1")" ] || fail "no FIFO at $(config_of "$1")"
    run_seconds=5
}
plant_config_device() {
    rm "$(config_of "$1")"
    mknod "$(config_of "$1")" c 1 5
    [ -c "$(config_of "$1")" ] || fail "no device at $(config_of "$1")"
}
plant_config_socket() {
    rm "$(config_of "$1")"
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$(config_of "$1")"
    [ -S "$(config_of "$1")" ] || fail "no socket at $(config_of "$1")"
}
plant_config_folder() {
    rm "$(config_of "$1")"
    mkdir "$(config_of "$1")"
}
says_config_not_a_file() {
    printf '%s\t%s\n' "$(windows_name "$(config_of "$1")")" "is a FIFO, a device or a socket"
}
says_config_fifo() { says_config_not_a_file "$1"; }
says_config_device() { says_config_not_a_file "$1"; }
says_config_socket() { says_config_not_a_file "$1"; }
says_config_folder() {
    printf '%s\t%s\n' "$(windows_name "$(config_of "$1")")" "is a folder, not a file"
}
emptied_config_fifo() { echo "$1"; }
emptied_config_device() { echo "$1"; }
emptied_config_socket() { echo "$1"; }
emptied_config_folder() { echo "$1"; }

# A folder replaced by a link to a copy of it outside the drive, which holds
# the same files. Nothing may be read or written there.
plant_folder_link() {
    local folder
    folder=$(folder_path "$1")
    mv "$folder" "$scratch/outside/$1"
    ln -s "$scratch/outside/$1" "$folder"
    [ -L "$folder" ] || fail "no link at $folder"
}
# One message however many parts lie below the folder.
says_folder_link() {
    printf '%s\t%s\n' "$(windows_name "$(folder_path "$1")")" "is a link, a junction or a mount point"
}
parts_folder_link() { echo "${parts_below[$1]}"; }

# The drive folder itself a link, as a drive letter may be mapped anywhere:
# no failure.
plant_drive_link() {
    mv "$drive:" "$scratch/outside/drive"
    ln -s "$scratch/outside/drive" "$drive:"
    [ -L "$drive:" ] || fail "no link at $drive:"
}
says_drive_link() { :; }
parts_drive_link() { :; }

# A configuration file that only its owner may read and write: its result is
# made so too, a new one and one that an earlier run left readable by all.
plant_private_config() {
    chmod 600 "$(config_of "$1")"
}
plant_private_config_readable_result() {
    plant_private_config "$1"
    printf 'an earlier result\r\n' >"$(result_of "$1")"
    chmod 644 "$(result_of "$1")"
}
says_private_config() { :; }
says_private_config_readable_result() { :; }
parts_private_config() { :; }
parts_private_config_readable_result() { :; }
expect_private_config() {
    local mode
    mode=$(stat -c %a "$(result_of "$1")")
    if [ -n "$wine_prefix" ]; then
        skip "Wine turns the access list given to the result into Unix permissions of its own ($mode here), so they can't show it"
    elif [ "$mode" != 600 ]; then
        fail "$(result_of "$1") has permissions $mode, not 600"
    fi
}
expect_private_config_readable_result() { expect_private_config "$1"; }

# A part that is not installed (its configuration is missing), with a link
# at its result's name: no failure, and the link is left as it is.
plant_uninstalled_result_link() {
    rm "$(config_of "$1")"
    plant_result_link "$1"
}
says_uninstalled_result_link() { :; }

# By default a change leaves its part unpatched, and no result emptied.
parts_of_change() {
    local what=$1 argument=$2
    if declare -F "parts_$what" >/dev/null; then
        "parts_$what" "$argument"
    else
        echo "$argument"
    fi
}
emptied_by_change() {
    declare -F "emptied_$1" >/dev/null && "emptied_$1" "$2"
    return 0
}

# The command that runs the program.
program_command=("$program")
if [ -n "$wine_prefix" ]; then
    program_command=(env WINEPREFIX="$wine_prefix" WINEDEBUG=-all wine "$program")
fi

# run: runs the program on the case's drive, within $run_seconds seconds,
# and keeps its status and what it printed.
run() {
    if [ -n "$wine_prefix" ] && [ "$drive" = C ]; then
        run_on_drive_c
    else
        timeout "$run_seconds" "${program_command[@]}" edition en en 2.1.4 "$drive" \
            >"$scratch/stdout" 2>"$scratch/stderr"
        status=$?
    fi
    [ "$status" = 124 ] && fail "the run did not end within $run_seconds seconds"
    windows_console_lines
}

# Text written to a Windows console ends its lines with CR LF.
windows_console_lines() {
    [ -n "$wine_prefix" ] && sed -i 's/\r$//' "$scratch/stdout" "$scratch/stderr"
    return 0
}

# Drive C holds Windows itself under Wine: its Inetpub folder is copied into
# the prefix's drive C for the run, and back. A link to it would fail the
# check that each folder is where its name says.
run_on_drive_c() {
    local inetpub=$wine_prefix/drive_c/Inetpub
    if [ -e "$inetpub" ] || [ -L "$inetpub" ]; then
        fail "$inetpub is there already"
        status=""
        return
    fi
    cp -a C:/Inetpub "$inetpub" || exit 1
    timeout "$run_seconds" "${program_command[@]}" edition en en 2.1.4 C \
        >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    rm -rf C:/Inetpub
    mv "$inetpub" C:/Inetpub || exit 1
}

# expect_said LINES: the messages of the run are LINES (path, tab, phrase),
# in order.
expect_said() {
    local -a expected=()
    local path phrase
    while IFS=$'\t' read -r path phrase; do
        [ -n "$path" ] && expected+=("confpatch: $path: " "$phrase")
    done <<<"$1"
    expect_messages_holding "${expected[@]}"
}

if [ -n "$wine_prefix" ]; then
    mapped_drive=$wine_prefix/dosdevices/h:
    if [ -e "$mapped_drive" ] || [ -L "$mapped_drive" ]; then
        mapped_drive=""
        skip_all "drive H is taken in the Wine prefix"
    fi
    ln -s "$scratch/work/H:" "$mapped_drive" || exit 1
fi

# Each row: the exit status, the drive, and the changes, in the order in
# which the patches run, so that their messages come in that order too.
cases=(
    "1  H -"
    "73 H result_link:web"
    "73 H result_link:server"
    "73 H result_link:db"
    "73 H result_hard_link:web"
    "73 H result_hard_link:server"
    "73 H result_hard_link:db"
    "66 H config_link:web"
    "66 H config_link:server"
    "66 H config_link:db"
    "66 H config_two_names:db"
    "66 H folder_link:Inetpub"
    "66 H folder_link:wwwroot"
    "66 H folder_link:TLX"
    "66 H folder_link:Skyloom"
    "66 H folder_link:portal"
    "66 H folder_link:DbServices"
    "1  H drive_link:-"
    "66 H config_fifo:web"
    "66 H config_device:db"
    "66 H config_folder:server"
    "66 H config_socket:db"
    "1  H private_config:db"
    "1  H private_config_readable_result:db"
    "1  H uninstalled_result_link:db"
    "73 H result_hard_link:web config_fifo:server config_link:db"
    "1  C -"
    "73 C result_link:db"
)
for row in "${cases[@]}"; do
    read -r expected_status drive changes <<<"$row"
    begin_case "drive $drive: $changes"
    fresh_case
    run_seconds=60
    unpatched="" emptied="" says=""
    for change in $changes; do
        [ "$change" = - ] && continue
        what=${change%%:*} argument=${change#*:}
        "plant_$what" "$argument"
        unpatched+=" $(parts_of_change "$what" "$argument")"
        emptied+=" $(emptied_by_change "$what" "$argument")"
        says+=$("says_$what" "$argument")$'\n'
    done
    case_skipped && continue
    before_results=()
    for part in web server db; do
        [[ " $unpatched " == *" $part "* ]] && [[ " $emptied " != *" $part "* ]] && continue
        before_results+=("$(result_of "$part")")
    done
    before=$(fingerprint_without "${before_results[@]}")

    run
    expect_status "$expected_status"
    expect_said "$says"
    for part in web server db; do
        result=$(result_of "$part")
        if [[ " $emptied " == *" $part "* ]]; then
            [ -L "$result" ] && fail "$result is a link"
            expect_file "$result" ""
        elif [[ " $unpatched " != *" $part "* ]]; then
            [ -L "$result" ] && fail "$result is a link"
            patched=${part}_patched
            expect_file "$result" "${!patched}"
        fi
    done
    for change in $changes; do
        what=${change%%:*}
        declare -F "expect_$what" >/dev/null && "expect_$what" "${change#*:}"
    done
    # Everything but the results written is as it was: the configuration
    # files, the victim, the secret, the links and what they lead to.
    after=$(fingerprint_without "${before_results[@]}")
    [ "$after" = "$before" ] ||
        fail "changed: $(diff <(echo "$before") <(echo "$after") | head -c 600)"
    grep -rqF -D skip "${secret_bytes%\\n}" "$scratch/work" && fail "the secret reached the drive"
done

# Lines around the limit of 128 MiB, counted without the line end, in the
# database configuration: the longest line that is patched, and one byte more,
# which fails the file with 65 and names the line; its result holds the lines
# before it. However long the line, the run holds less than three times the
# limit: natively, bench/measure.c tells its peak memory. Under Wine it may
# see only Wine's launcher, with the program in a process of its own, so the
# memory is not checked there.
line_limit=$((128 * 1024 * 1024))
peak_limit_kib=$((3 * line_limit / 1024))
x_bytes() { head -c "$1" /dev/zero | tr '\0' x; }
db_config_with_line() { printf '<Databases>\r\n'; x_bytes "$1"; printf '\r\n</Databases>\r\n'; }
line_limit_cases=(
    "1  $line_limit"
    "65 $((line_limit + 1))"
)
measure=$scratch/measure
if [ -n "$wine_prefix" ] || cc -O2 -o "$measure" "$source_dir/bench/measure.c"; then
    drive=H
    for row in "${line_limit_cases[@]}"; do
        read -r expected_status length <<<"$row"
        begin_case "a line of $length bytes"
        fresh_case
        run_seconds=60
        db_config_with_line "$length" >"$(config_of db)"
        before=$(fingerprint_without "$(result_of web)" "$(result_of server)" "$(result_of db)")
        if [ -n "$wine_prefix" ]; then
            run
        else
            "$measure" "$program" edition en en 2.1.4 H >"$scratch/measured" 2>"$scratch/stderr"
            head -n -1 "$scratch/measured" >"$scratch/stdout"
            read -r status _ _ peak_kib < <(tail -n 1 "$scratch/measured")
        fi
        expect_status "$expected_status"
        if [ "$expected_status" = 1 ]; then
            expect_silent
            expect_same "$(result_of db)" <(db_config_with_line "$length"; printf '\r\n')
        else
            expect_messages_holding "confpatch: $(windows_name "$(config_of db)"):2: " "longer than 128 MiB"
            expect_file "$(result_of db)" '<Databases>\r\n'
        fi
        expect_file "$(result_of web)" "$web_patched"
        expect_file "$(result_of server)" "$server_patched"
        # A build with the sanitizers takes memory of its own for every
        # allocation: its peak says nothing of the program's.
        if [ -z "$wine_prefix" ] && [ -z "${CONFPATCH_SANITIZED-}" ]; then
            [ "${peak_kib:-0}" -gt 0 ] && [ "$peak_kib" -lt "$peak_limit_kib" ] ||
                fail "peak memory ${peak_kib:-?} KiB, not below three times the limit ($peak_limit_kib KiB)"
            echo "a line of $length bytes: peak memory $peak_kib KiB"
        fi
        after=$(fingerprint_without "$(result_of web)" "$(result_of server)" "$(result_of db)")
        [ "$after" = "$before" ] || fail "changed: $(diff <(echo "$before") <(echo "$after") | head -c 600)"
    done
else
    fail "bench/measure.c did not build"
fi

# Under Wine: the folders on the way stay held while the run acts in them, so
# that a second program can't rename one and put another in its place. With
# no run, move_folder.exe renames a folder, so that its failure during a run
# is the run's doing. The run is made long by a large web configuration, and
# the folders are tried once its result file is there, the folders on its way
# held. When the run ended before every folder was tried, the case can't show
# anything here and is skipped.
held_folders=('H:\Inetpub\wwwroot\TLX' 'H:\Inetpub\wwwroot' 'H:\Inetpub')
padding_lines=6000000
padded_web_config() { yes '<!-- padding -->' | head -n "$padding_lines"; printf '%b' "$web_input"; }
padded_web_result() { yes $'<!-- padding -->\r' | head -n "$padding_lines"; printf '%b' "$web_patched"; }

wine_run() { env WINEPREFIX="$wine_prefix" WINEDEBUG=-all wine "$@"; }

# Waits up to 60 seconds for FILE to appear while the process PID runs.
await_file() {
    local _
    for _ in $(seq 1200); do
        [ -e "$1" ] && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

if [ -n "$wine_prefix" ]; then
    drive=H
    begin_case "with no run, another program renames a folder"
    fresh_case
    wine_run "$move_folder" 'H:\Inetpub\wwwroot\TLX' 'H:\Inetpub\wwwroot\moved' 2>"$scratch/stderr"
    status=$?
    expect_status 0
    [ -d H:/Inetpub/wwwroot/moved ] && [ ! -e H:/Inetpub/wwwroot/TLX ] ||
        fail "TLX was not renamed: $(ls H:/Inetpub/wwwroot)"

    begin_case "another program can't rename the folders that the run holds"
    fresh_case
    padded_web_config >"$(config_of web)"
    (timeout 300 "${program_command[@]}" edition en en 2.1.4 H >"$scratch/stdout" 2>"$scratch/stderr") &
    run_pid=$!
    await_file "$(result_of web)" "$run_pid" || fail "the run made no web result while it ran"
    for folder in "${held_folders[@]}"; do
        wine_run "$move_folder" "$folder" "$folder-moved" 2>"$scratch/move_stderr"
        move_status=$?
        [ "$move_status" = 1 ] ||
            fail "renaming $folder gave $move_status: $(cat "$scratch/move_stderr")"
    done
    kill -0 "$run_pid" 2>/dev/null ||
        skip "the run ended before every folder was tried; make the web configuration larger"
    wait "$run_pid"
    status=$?
    windows_console_lines
    if ! case_skipped; then
        expect_status 1
        expect_silent
        expect_same "$(result_of web)" <(padded_web_result)
        expect_file "$(result_of server)" "$server_patched"
        expect_file "$(result_of db)" "$db_patched"
        for folder in "${held_folders[@]}"; do
            moved=${folder//\\//}-moved
            expect_absent "$moved"
        done
    fi
fi

summary
