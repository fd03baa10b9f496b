#!/usr/bin/env bash
# The sample installers of examples/installers, built with makensis and wixl
# and run silently under Wine on a portal laid out as drive N of the Wine
# prefix: for each case, the installer's exit status and, byte for byte, the
# files left on the drive; the installer's own folder in Program Files and its
# registry value, and whether Windows Installer holds the MSI as installed;
# after each good install, its uninstall too, which must give every
# configuration file back as it was; confpatch's log, which names each run
# and its exit status; and after a failed MSI install, confpatch's message in
# its output. Both installers run confpatch.exe with --apply, which puts the
# results in place itself, or on a failure leaves everything as it was: the
# cases fail it before it runs, while it runs, and midway through putting the
# results in place. A step after the patch that fails has the installer undo
# it with --undo, and so does the uninstall.
#
# usage: installers.sh PREFIX CONFPATCH_EXE SOURCE_DIR
#
# PREFIX is the Wine prefix of the Windows tests, CONFPATCH_EXE the built
# confpatch.exe, SOURCE_DIR the project's source folder. The portal installed
# in each case is the sample installation examples/Inetpub, changed as the
# case says; the configuration files that the installers should leave are the
# sample's results kept in examples/expected (release 2.1.4, languages en,de,
# default language en), with the case's release in place of 2.1.4, in the
# encoding of the configuration file they replace.
#
# Without makensis (Debian package nsis), wixl (package wixl) or msibuild
# (package msitools), it reports that it is skipped, with exit status 77.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

for tool in makensis wixl msibuild; do
    command -v "$tool" >/dev/null || skip_all "$tool is not installed"
done

wine_prefix=$(realpath "${1:?usage: installers.sh PREFIX CONFPATCH_EXE SOURCE_DIR}")
confpatch_exe=$(realpath "${2:?usage: installers.sh PREFIX CONFPATCH_EXE SOURCE_DIR}")
source_dir=$(realpath "${3:?usage: installers.sh PREFIX CONFPATCH_EXE SOURCE_DIR}")
installers=$source_dir/examples/installers
sample_results=$source_dir/examples/expected/Inetpub
export WINEPREFIX=$wine_prefix WINEDEBUG=-all

# Drive N is this test's own: the other tests of the prefix map C, D and T.
drive_link=$wine_prefix/dosdevices/n:
if [ -e "$drive_link" ] || [ -L "$drive_link" ]; then
    echo "drive N is taken in the Wine prefix: $drive_link"
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -f "$drive_link"; rm -rf "$scratch"' EXIT
mkdir "$scratch/drive" "$scratch/build"
ln -s "$scratch/drive" "$drive_link" || exit 1
inetpub=$scratch/drive/Inetpub
expected=$scratch/expected/Inetpub
# What the links that a case plants lead to: off the drive, where the
# installation must not reach.
outside=$scratch/outside

# Where both installers put their own programs, $PROGRAMFILES64\Sample Portal
# and [ProgramFiles64Folder]Sample Portal\: C:\Program Files in a 64-bit prefix.
tools_dir="$wine_prefix/drive_c/Program Files/Sample Portal"
if [ -e "$tools_dir" ]; then
    echo "a sample installer is installed in the Wine prefix already: $tools_dir"
    exit 1
fi

# Each release the cases install, built as both installers.
cp "$confpatch_exe" "$scratch/build/confpatch.exe"
for version in 2.1.4 1.9.0; do
    makensis -V2 -DCONFPATCH_EXE="$scratch/build/confpatch.exe" -DVERSION="$version" \
        -DOUTFILE="$scratch/build/setup-$version.exe" "$installers/portal.nsi" || exit 1
    # wixl finds the files to pack in the working directory; msibuild makes
    # UndoPatchPortal the rollback action that wixl can't make it, as
    # portal.wxs says.
    (cd "$scratch/build" && wixl -a x64 -D Version="$version" -D Languages=en,de -D DefaultLanguage=en \
        -o "portal-$version.msi" "$installers/portal.wxs" &&
        msibuild "portal-$version.msi" -q "UPDATE CustomAction SET Type = 3394, \
            Source = 'ConfpatchForRollback' WHERE Action = 'UndoPatchPortal'") || exit 1
done

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

milliseconds() { echo $(($(date +%s%N) / 1000000)); }

configs=(wwwroot/TLX/webconfig.xml Skyloom/portal/ServerConfig.xml DbServices/DbConfig.xml)

# in_utf16le: standard input in UTF-16LE with its byte-order mark, as an
# editor saves it: its XML declaration names the new encoding.
in_utf16le() {
    printf '\xff\xfe'
    sed 's/encoding="UTF-8"/encoding="UTF-16"/I' | iconv -f UTF-8 -t UTF-16LE
}

# in_encoding_of FILE: standard input in the encoding of FILE, the
# configuration file it is the result of: UTF-16LE when FILE starts with that
# byte-order mark, else as it is.
in_encoding_of() {
    if [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = fffe ]; then in_utf16le; else cat; fi
}

# lay_out_sample: the sample installation as the portal on the drive, and as
# the expected installation, each a fresh copy; nothing outside.
lay_out_sample() {
    rm -rf "$inetpub" "$scratch/expected" "$outside" "$outside.as-planted"
    mkdir "$scratch/expected" "$outside" "$outside.as-planted"
    cp -r "$source_dir/examples/Inetpub" "$inetpub"
    cp -r "$source_dir/examples/Inetpub" "$expected"
}

# change TWEAK FOLDER: the sample installation in FOLDER, changed for a case.
change() {
    local config
    case $1 in
    sample) ;;
    old-server-result) printf 'old result\r\n' >"$2/Skyloom/portal/output6.txt" ;;
    no-server-config) rm "$2/Skyloom/portal/ServerConfig.xml" ;;
    utf-16le)
        for config in "${configs[@]}"; do
            in_utf16le <"$2/$config" >"$2/$config.utf16" && mv "$2/$config.utf16" "$2/$config"
        done ;;
    web-config-is-a-folder) rm "$2/wwwroot/TLX/webconfig.xml" && mkdir "$2/wwwroot/TLX/webconfig.xml" ;;
    db-result-is-a-folder) mkdir "$2/DbServices/output2.txt" ;;
    db-user-from-an-entity)
        # In the sample, the MYSQL entry's user stands on lines of its own.
        # Here it comes from an entity of a DOCTYPE: the line rules can't
        # write the account into it, and it has no place in the file to be
        # patched at by element either.
        sed -i -z 's|\t\t<user>\r\n\t\t\troot\r\n\t\t</user>\r\n|\t\t\&user;\r\n|' "$2/DbServices/DbConfig.xml"
        sed -i -z 's|?>\r\n|?>\r\n<!DOCTYPE DbServices [<!ENTITY user "<user>root</user>">]>\r\n|' "$2/DbServices/DbConfig.xml"
        grep -q '&user;' "$2/DbServices/DbConfig.xml" ||
            { echo "the sample's DbConfig.xml has no user root on lines of its own"; exit 1; } ;;
    no-config-files)
        for config in "${configs[@]}"; do rm "$2/$config"; done ;;
    db-backup-is-a-folder)
        # The web and server configurations have backups of an earlier
        # release, which putting the results in place replaces before it
        # comes to the database configuration, whose backup can't be
        # replaced: the earlier backups must be back afterwards.
        printf 'the web configuration of an earlier release\r\n' >"$2/wwwroot/TLX/webconfig.xml.bak"
        printf 'the server configuration of an earlier release\r\n' >"$2/Skyloom/portal/ServerConfig.xml.bak"
        mkdir "$2/DbServices/DbConfig.xml.bak" ;;
    web-folder-is-a-link)
        # The web configuration's folder is a link to a folder off the drive
        # that holds a web configuration.
        rm -rf "$outside/TLX"
        cp -r "$source_dir/examples/Inetpub/wwwroot/TLX" "$outside/TLX"
        rm -r "$2/wwwroot/TLX"
        ln -s "$outside/TLX" "$2/wwwroot/TLX" ;;
    folder-below-inetpub) ;;
    *) echo "no such change: $1"; exit 1 ;;
    esac
}

# expect_patched PART VERSION: in the expected installation, PART's
# configuration file is patched for release VERSION, in the encoding it had,
# and the old one is its backup. Only the web configuration names the release.
expect_patched() {
    local config result
    case $1 in
    web) config=wwwroot/TLX/webconfig.xml result=wwwroot/TLX/output5.txt ;;
    server) config=Skyloom/portal/ServerConfig.xml result=Skyloom/portal/output6.txt ;;
    db) config=DbServices/DbConfig.xml result=DbServices/output2.txt ;;
    esac
    mv "$expected/$config" "$expected/$config.bak"
    sed "s/value=\"2\.1\.4\"/value=\"$2\"/" "$sample_results/$result" |
        in_encoding_of "$expected/$config.bak" >"$expected/$config"
}

# expect_undone PART: in the expected installation, PART's configuration file
# has the original back from its backup, which stays.
expect_undone() {
    local config
    case $1 in
    web) config=wwwroot/TLX/webconfig.xml ;;
    server) config=Skyloom/portal/ServerConfig.xml ;;
    db) config=DbServices/DbConfig.xml ;;
    esac
    cp "$expected/$config.bak" "$expected/$config"
}

# expect_drive WHEN: the portal's folder is the expected installation, byte
# for byte, with a link where a link is expected, leading to the same place;
# and what links lead to off the drive is as it was planted. The lock file
# that every run of confpatch leaves in the Inetpub folder, empty, is not
# compared, nor the receipt of a good --apply, whose hashes expect_receipt
# leaves to confpatch's own tests.
expect_drive() {
    local differences
    differences=$(diff -r --no-dereference -x confpatch.lock -x confpatch.applied "$expected" "$inetpub" 2>&1) ||
        fail "$1, the drive differs from what was expected:"$'\n'"$(head -c 1500 <<<"$differences")"
    differences=$(diff -r --no-dereference "$outside.as-planted" "$outside" 2>&1) ||
        fail "$1, what a link leads to was changed:"$'\n'"$(head -c 1500 <<<"$differences")"
}

# expect_receipt yes|no: whether the receipt of a good --apply, which --undo
# reads, is in the Inetpub folder.
expect_receipt() {
    local found=no
    [ -f "$inetpub/confpatch.applied" ] && found=yes
    [ "$found" = "$1" ] || fail "a receipt in the Inetpub folder: $found, expected $1"
}

# expect_no_programs: no program or script lies anywhere under the portal's
# folder, where every local user may write.
expect_no_programs() {
    local found
    found=$(find "$inetpub" -type f \( -iname '*.exe' -o -iname '*.cmd' -o -iname '*.bat' \
        -o -iname '*.dll' -o -iname '*.ps1' \) 2>&1)
    [ -z "$found" ] || fail "programs under Inetpub: $found"
}

# expect_tools_folder NAMES...: the installers' own folder in Program Files
# holds NAMES, or is gone.
expect_tools_folder() {
    local listing=""
    [ -d "$tools_dir" ] && listing=$(cd "$tools_dir" && echo *)
    [ "$listing" = "$*" ] || fail "$tools_dir holds '$listing', expected '$*'"
}

# registry_data KEY NAME: prints the text of value NAME under KEY, read in the
# 64-bit view of the registry, where both 64-bit installers write. A `wine
# reg` without /reg:64 reads the 32-bit view where Wine has a 32-bit loader.
# Returns 1 when reg says that the key or the value is not there, and 2, having
# printed why, when the query fails in any other way or gives no text: a value
# that can't be read is never taken for one that is gone. reg's messages are
# read in English, hence LC_ALL.
registry_data() {
    LC_ALL=C wine reg query "$1" /v "$2" /reg:64 >"$scratch/reg" 2>&1
    local status=$? line
    if [ "$status" != 0 ]; then
        if grep -qE '^reg: Unable to find the specified registry (key|value)' "$scratch/reg"; then
            return 1
        fi
        echo "wine reg query failed with status $status: $(head -c 300 "$scratch/reg")"
        return 2
    fi
    line=$(tr -d '\r' <"$scratch/reg" | grep -m 1 "^ *$2  *REG_SZ ") ||
        { echo "wine reg query gave no text: $(head -c 300 "$scratch/reg")"; return 2; }
    sed "s/^ *$2  *REG_SZ  *//" <<<"$line"
}

# expect_registry INSTALLER [VALUE]: the installer's registry value (see
# registry_value) holds VALUE, or with no VALUE, is not there.
expect_registry() {
    local key name found
    read -r key name <<<"${registry_value[$1]}"
    found=$(registry_data "$key" "$name")
    case $?,${2+expected} in
    0,expected) [ "$found" = "$2" ] || fail "registry value $key\\$name is '$found', expected '$2'" ;;
    0,) fail "registry value $key\\$name is '$found', expected it gone" ;;
    1,expected) fail "registry value $key\\$name is not there, expected '$2'" ;;
    1,) ;;
    *) fail "registry value $key\\$name: $found" ;;
    esac
}

# expect_msi_product yes|no: whether Windows Installer holds the sample MSI
# as installed: its uninstall entry, named "Sample portal VERSION", is in the
# registry's 64-bit view. One left there by a failed install or an uninstall
# would make the next install of the same package a maintenance one, which
# skips the custom action, gives 0 and patches nothing.
expect_msi_product() {
    local found=no
    if ! LC_ALL=C wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:64 \
        >"$scratch/reg" 2>&1; then
        fail "the uninstall entries can't be read: $(head -c 300 "$scratch/reg")"
        return
    fi
    tr -d '\r' <"$scratch/reg" | grep -q '^ *DisplayName  *REG_SZ  *Sample portal ' && found=yes
    [ "$found" = "$1" ] || fail "the sample MSI installed: $found, expected $1"
}

# INSTALLER_install VERSION [FOLDER [SWITCH]]: the portal's folder that the
# installers are given is N:\Inetpub unless a case says otherwise; SWITCH is
# the installer's fail_after_patch.
nsis_install() { wine "$scratch/build/setup-$1.exe" /S ${3:+"$3"} "/D=${2:-N:\Inetpub}"; }
msi_install() { wine msiexec /i "$(windows_path "$scratch/build/portal-$1.msi")" /qn "INETPUB=${2:-N:\Inetpub}\\" ${3:+"$3"}; }
# The NSIS uninstaller copies itself to the temporary folder and runs from
# there, so wine returns at once: wait for its work to be done.
nsis_uninstall() {
    wine 'C:\Program Files\Sample Portal\uninstall.exe' /S || return
    local tries=0
    while [ -e "$tools_dir" ] && [ "$tries" -lt 200 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
}
msi_uninstall() { wine msiexec /x "$(windows_path "$scratch/build/portal-$1.msi")" /qn; }

# The log that both installers have confpatch.exe keep, in the temporary
# folder of the user who installs or uninstalls; forget_log removes it before
# a case.
confpatch_log() { find "$WINEPREFIX/drive_c/users" -name confpatch.log 2>/dev/null | head -n 1; }
forget_log() { find "$WINEPREFIX/drive_c/users" -name confpatch.log -delete 2>/dev/null; }

# expect_log [RUN...] [-- MESSAGE]: the log holds the runs of confpatch RUN,
# in order, each "OPTION STATUS": a line that names a run with --OPTION, and
# as the run's last line its exit status STATUS, which may be a pattern. With
# MESSAGE, a line of the log is "confpatch: N:MESSAGE...". With no RUN, there
# is no log: confpatch did not run.
expect_log() {
    local -a runs=()
    local message=""
    while [ "$#" -gt 0 ]; do
        [ "$1" = -- ] && { message=$2; break; }
        runs+=("$1")
        shift
    done
    local log
    log=$(confpatch_log)
    if [ "${#runs[@]}" = 0 ]; then
        [ -z "$log" ] || fail "confpatch ran: $(head -c 400 "$log")"
        return
    fi
    if [ -z "$log" ]; then
        fail "confpatch left no log"
        return
    fi
    local lines
    lines=$(tr -d '\r' <"$log")
    # Each run, as "OPTION STATUS": the option of the line that names it, and
    # the status of its last line ("unended" when that is no status line).
    local -a runs_found=()
    mapfile -t runs_found < <(awk '
        function run_ended() {
            if (option == "") return
            status = "unended"
            if (match(last, /^confpatch: exit status [0-9]+: /)) status = substr(last, 24, RLENGTH - 25)
            print option, status
        }
        /^confpatch [0-9.]+ run as: confpatch --log / {
            run_ended()
            option = "none"
            if (match($0, / --(apply|undo) /)) option = substr($0, RSTART + 3, RLENGTH - 4)
        }
        { last = $0 }
        END { run_ended() }' <<<"$lines")
    local i matching=yes
    [ "${#runs_found[@]}" = "${#runs[@]}" ] || matching=no
    for ((i = 0; i < ${#runs[@]} && i < ${#runs_found[@]}; i++)); do
        # shellcheck disable=SC2053 # the expected run is a pattern
        [[ ${runs_found[i]} == ${runs[i]} ]] || matching=no
    done
    [ "$matching" = yes ] ||
        fail "the log's runs are '${runs_found[*]}', expected '${runs[*]}': $(head -c 600 <<<"$lines")"
    [ -z "$message" ] || grep -qF "confpatch: N:$message" <<<"$lines" ||
        fail "no line 'confpatch: N:$message...' in the log: $(head -c 600 <<<"$lines")"
}

# What each installer leaves in its folder in Program Files.
declare -A tools_files=([nsis]="uninstall.exe" [msi]="confpatch.exe")
# The registry value that each installer writes, key and name, and what it
# holds after a good install: the NSIS uninstaller's command, and the folder
# that the MSI notes for a later release.
declare -A registry_value=(
    [nsis]='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\SamplePortal UninstallString'
    [msi]='HKLM\Software\SamplePortal Inetpub'
)
declare -A registry_installed=(
    [nsis]='"C:\Program Files\Sample Portal\uninstall.exe"'
    [msi]="N:\\Inetpub\\"
)
# The exit status of a failed installation: NSIS's "aborted by the script", and
# msiexec's ERROR_FUNCTION_FAILED, 1627 under Wine (Windows gives 1603), of
# which a Linux exit status keeps the low byte. A folder that is not X:\Inetpub
# is refused by the NSIS macro, and by the MSI's launch condition, which gives
# ERROR_INSTALL_FAILURE, 1603.
declare -A failed_status=([nsis]=2 [msi]=$((1627 % 256)))
declare -A refused_status=([nsis]=2 [msi]=$((1603 % 256)))
# Whether the installer's output shows what confpatch writes. Wine's msiexec
# lets the custom action write to its own standard error (Windows Installer
# keeps none of it); a silent NSIS install shows its details nowhere.
declare -A shows_messages=([nsis]=0 [msi]=1)
# What has each installer fail a step after the patch, for the tests alone.
declare -A fail_after_patch=([nsis]=/FAIL_AFTER_PATCH [msi]=FAIL_AFTER_PATCH=1)
# The runs of confpatch that a failed install leaves in the log: the MSI's
# rollback runs --undo, which finds no receipt and does nothing; the NSIS
# macro aborts at once.
declare -A failed_runs=([nsis]="apply [1-9]*" [msi]="apply [1-9]*|undo 0")

# Each case: its name, the release installed, how its portal differs from the
# sample installation, and what the installers do: patch the parts named;
# fail and leave the portal as it was, confpatch having written a line that
# starts with "confpatch: N:" and the text given last; or refuse the folder
# that they are given, N:\Inetpub\wwwroot, and leave the portal as it was
# without running confpatch.
cases=(
    "a 2.x release                         | 2.1.4 | sample                  | patch web server db |"
    "a 1.9.x release: no server patch      | 1.9.0 | old-server-result       | patch web db        |"
    "a missing server configuration        | 2.1.4 | no-server-config        | patch web db        |"
    "a portal in UTF-16LE                  | 2.1.4 | utf-16le                | patch web server db |"
    "a configuration file that is a folder | 2.1.4 | web-config-is-a-folder  | fail | \Inetpub\wwwroot\TLX\webconfig.xml:"
    "a result file that can't be written   | 2.1.4 | db-result-is-a-folder   | fail | \Inetpub\DbServices\output2.txt:"
    "a layout that can't be patched        | 2.1.4 | db-user-from-an-entity  | fail | \Inetpub\DbServices\DbConfig.xml:16: an element comes from an entity"
    "a drive without a portal              | 2.1.4 | no-config-files         | fail | \Inetpub:"
    "a failure while putting in place      | 2.1.4 | db-backup-is-a-folder   | fail | \Inetpub\DbServices\DbConfig.xml: putting the result in place failed"
    "a folder that is a link off the drive | 2.1.4 | web-folder-is-a-link    | fail | \Inetpub\wwwroot\TLX: this folder is a link"
    "a folder that is not X:\Inetpub       | 2.1.4 | folder-below-inetpub    | refuse |"
)

# The registry checks read a value that must be there, and must be read in
# the 64-bit view: Wine's Program Files folder, which is C:\Program Files only
# there (the 32-bit view, where there is one, names C:\Program Files (x86)).
begin_case "the registry checks read the 64-bit view, where no sample MSI is installed"
found=$(registry_data 'HKLM\Software\Microsoft\Windows\CurrentVersion' ProgramFilesDir)
case $? in
0) [ "$found" = 'C:\Program Files' ] ||
    fail "ProgramFilesDir is '$found', expected 'C:\Program Files': not the 64-bit view" ;;
1) fail "ProgramFilesDir is not there: not the 64-bit view" ;;
*) fail "ProgramFilesDir: $found" ;;
esac
expect_msi_product no

for row in "${cases[@]}"; do
    IFS='|' read -r case_name version tweak outcome message <<<"$row"
    read -r case_name <<<"$case_name"
    read -r version <<<"$version"
    read -r tweak <<<"$tweak"
    read -r -a outcome <<<"$outcome"
    read -r message <<<"$message"
    for installer in nsis msi; do
        begin_case "$case_name, $installer"
        lay_out_sample
        change "$tweak" "$inetpub"
        change "$tweak" "$expected"
        cp -r "$outside/." "$outside.as-planted"
        folder=""
        [ "${outcome[0]}" = refuse ] && folder='N:\Inetpub\wwwroot'

        forget_log
        started=$(milliseconds)
        "${installer}_install" "$version" ${folder:+"$folder"} >"$scratch/output" 2>&1
        status=$?
        echo "$case_name, $installer: status $status in $(($(milliseconds) - started)) ms"
        case ${outcome[0]} in
        patch) expect_log "apply 0" ;;
        fail)
            IFS='|' read -r -a runs <<<"${failed_runs[$installer]}"
            expect_log "${runs[@]}" -- "$message" ;;
        *) expect_log ;;
        esac

        if [ "${outcome[0]}" != patch ]; then
            if [ "${outcome[0]}" = fail ]; then
                expected_status=${failed_status[$installer]}
            else
                expected_status=${refused_status[$installer]}
            fi
            [ "$status" = "$expected_status" ] ||
                fail "exit status $status, expected $expected_status: $(head -c 400 "$scratch/output")"
            expect_drive "after the failed install"
            expect_receipt no
            expect_no_programs
            expect_tools_folder
            expect_registry "$installer"
            [ "$installer" = nsis ] || expect_msi_product no
        else
            [ "$status" = 0 ] || fail "exit status $status, expected 0: $(head -c 400 "$scratch/output")"
            for part in "${outcome[@]:1}"; do
                expect_patched "$part" "$version"
            done
            expect_drive "after the install"
            expect_receipt yes
            expect_no_programs
            # shellcheck disable=SC2086 # one word per file name
            expect_tools_folder ${tools_files[$installer]}
            expect_registry "$installer" "${registry_installed[$installer]}"
            [ "$installer" = nsis ] || expect_msi_product yes
        fi
        if [ "${shows_messages[$installer]}" = 1 ]; then
            if [ -n "$message" ]; then
                grep -qF "confpatch: N:$message" "$scratch/output" ||
                    fail "no line 'confpatch: N:$message...' in the output: $(head -c 400 "$scratch/output")"
            elif grep -q 'confpatch:' "$scratch/output"; then
                fail "confpatch wrote a message where none was expected: $(head -c 400 "$scratch/output")"
            fi
        fi

        [ "$status" = 0 ] || continue
        if [ "${outcome[0]}" != patch ]; then
            # Installed after all: take it away, so that the next case starts afresh.
            "${installer}_uninstall" "$version" >/dev/null 2>&1
            continue
        fi
        started=$(milliseconds)
        "${installer}_uninstall" "$version" >"$scratch/output" 2>&1
        status=$?
        echo "$case_name, $installer: uninstalled, status $status in $(($(milliseconds) - started)) ms"
        [ "$status" = 0 ] || fail "uninstall: exit status $status: $(head -c 400 "$scratch/output")"
        for part in "${outcome[@]:1}"; do
            expect_undone "$part"
        done
        expect_drive "after the uninstall"
        expect_receipt no
        expect_log "apply 0" "undo 0"
        expect_tools_folder
        expect_registry "$installer"
        [ "$installer" = nsis ] || expect_msi_product no
    done
done

# A step after the patch that fails: the installer undoes the patch with
# --undo (the MSI's rollback, the NSIS installer itself), so every
# configuration file is the original again, its backup beside it, and
# neither a receipt nor a journal is left. The log holds both runs.
for installer in nsis msi; do
    begin_case "a step after the patch fails, and the patch is undone, $installer"
    lay_out_sample
    forget_log
    started=$(milliseconds)
    "${installer}_install" 2.1.4 'N:\Inetpub' "${fail_after_patch[$installer]}" >"$scratch/output" 2>&1
    status=$?
    echo "a step after the patch fails, $installer: status $status in $(($(milliseconds) - started)) ms"
    [ "$status" = "${failed_status[$installer]}" ] ||
        fail "exit status $status, expected ${failed_status[$installer]}: $(head -c 400 "$scratch/output")"
    for part in web server db; do
        expect_patched "$part" 2.1.4
        expect_undone "$part"
    done
    expect_drive "after the failed install"
    expect_receipt no
    [ -e "$inetpub/confpatch.journal" ] && fail "a journal is left"
    expect_log "apply 0" "undo 0"
    expect_no_programs
    expect_tools_folder
    expect_registry "$installer"
    [ "$installer" = nsis ] || expect_msi_product no
done

# A configuration file changed by hand after the install: the uninstall's
# undo finds it neither the result nor the original, so it leaves every file
# as it is and the receipt in place, and its log names the file; the
# uninstall goes on and removes the installer's own files.
for installer in nsis msi; do
    begin_case "a configuration changed since the install is left as it is by the uninstall, $installer"
    lay_out_sample
    "${installer}_install" 2.1.4 >"$scratch/output" 2>&1
    status=$?
    [ "$status" = 0 ] || fail "install: exit status $status, expected 0: $(head -c 400 "$scratch/output")"
    for part in web server db; do expect_patched "$part" 2.1.4; done
    for folder in "$inetpub" "$expected"; do
        printf '<!-- changed by hand -->\r\n' >>"$folder/wwwroot/TLX/webconfig.xml"
    done
    forget_log
    "${installer}_uninstall" 2.1.4 >"$scratch/output" 2>&1
    status=$?
    echo "a configuration changed since the install, $installer: uninstalled, status $status"
    [ "$status" = 0 ] || fail "uninstall: exit status $status: $(head -c 400 "$scratch/output")"
    expect_drive "after the uninstall"
    expect_receipt yes
    expect_log "undo 74" -- '\Inetpub\wwwroot\TLX\webconfig.xml'
    expect_tools_folder
    expect_registry "$installer"
    [ "$installer" = nsis ] || expect_msi_product no
done

# A later release's MSI over an earlier one's, with no INETPUB on its command
# line: as a major upgrade it removes the earlier release first, whose undo
# gives the original configuration files back, and patches those in the
# folder that the earlier one noted. Its uninstall finds its own folder
# again, and gives the originals back once more.
begin_case "a later release over an earlier one, msi"
lay_out_sample
forget_log
msi_install 1.9.0 >"$scratch/output" 2>&1
status=$?
[ "$status" = 0 ] || fail "1.9.0: exit status $status, expected 0: $(head -c 400 "$scratch/output")"
started=$(milliseconds)
wine msiexec /i "$(windows_path "$scratch/build/portal-2.1.4.msi")" /qn >"$scratch/output" 2>&1
status=$?
echo "a later release over an earlier one, msi: status $status in $(($(milliseconds) - started)) ms"
[ "$status" = 0 ] || fail "2.1.4: exit status $status, expected 0: $(head -c 400 "$scratch/output")"
for part in web server db; do expect_patched "$part" 2.1.4; done
expect_drive "after the later release"
expect_receipt yes
expect_log "apply 0" "undo 0" "apply 0"
expect_no_programs
# shellcheck disable=SC2086 # one word per file name
expect_tools_folder ${tools_files[msi]}
expect_registry msi "${registry_installed[msi]}"
expect_msi_product yes
msi_uninstall 2.1.4 >"$scratch/output" 2>&1
status=$?
[ "$status" = 0 ] || fail "uninstall: exit status $status: $(head -c 400 "$scratch/output")"
for part in web server db; do expect_undone "$part"; done
expect_drive "after the uninstall"
expect_receipt no
expect_tools_folder
expect_registry msi
expect_msi_product no

# The same MSI run again, once its configuration files were put back as they
# were: it is installed, so the custom action, which runs only when the
# product is not installed yet, does not run and nothing is patched. Once it is
# uninstalled (whose undo leaves the files put back by hand as they are),
# installing it patches again, and its uninstall gives the originals back.
begin_case "the same MSI again patches nothing; uninstalled first, it patches again"
lay_out_sample
msi_install 2.1.4 >"$scratch/output" 2>&1
status=$?
[ "$status" = 0 ] || fail "the first install: exit status $status, expected 0: $(head -c 400 "$scratch/output")"
for config in "${configs[@]}"; do
    cp "$inetpub/$config.bak" "$inetpub/$config"
    cp "$expected/$config" "$expected/$config.bak"
done
msi_install 2.1.4 >"$scratch/output" 2>&1
status=$?
echo "the same MSI again: status $status"
[ "$status" = 0 ] || fail "again: exit status $status, expected 0: $(head -c 400 "$scratch/output")"
expect_drive "after the same MSI again"
expect_msi_product yes
msi_uninstall 2.1.4 >"$scratch/output" 2>&1
status=$?
[ "$status" = 0 ] || fail "uninstall: exit status $status: $(head -c 400 "$scratch/output")"
msi_install 2.1.4 >"$scratch/output" 2>&1
status=$?
echo "the same MSI once uninstalled: status $status"
[ "$status" = 0 ] || fail "once uninstalled: exit status $status, expected 0: $(head -c 400 "$scratch/output")"
for part in web server db; do expect_patched "$part" 2.1.4; done
expect_drive "after the install that followed the uninstall"
msi_uninstall 2.1.4 >"$scratch/output" 2>&1
status=$?
[ "$status" = 0 ] || fail "the last uninstall: exit status $status: $(head -c 400 "$scratch/output")"
for part in web server db; do expect_undone "$part"; done
expect_drive "after the last uninstall"
expect_receipt no
expect_tools_folder
expect_msi_product no

# A confpatch.exe killed while the NSIS installer runs it: under Wine it
# returns 0, and the journal that it leaves aborts the installation. The next
# installation undoes the stopped run first, and patches each configuration
# file once. The configuration files are grown to about 20 MB by comment
# lines, so that the kill lands while confpatch.exe works; what one run makes
# of them is taken from a run of confpatch.exe without --apply.
begin_case "a killed confpatch.exe aborts the installation, and the next one patches once, nsis"
lay_out_sample
comment_line=$(printf '<!-- %0100d -->\r' 0)
for config in "${configs[@]}"; do
    yes "$comment_line" | head -n 190000 >>"$inetpub/$config"
    cp "$inetpub/$config" "$expected/$config"
done
wine "$confpatch_exe" edition en,de en 2.1.4 N >/dev/null 2>&1
results=(wwwroot/TLX/output5.txt Skyloom/portal/output6.txt DbServices/output2.txt)
for i in "${!configs[@]}"; do
    mv "$expected/${configs[i]}" "$expected/${configs[i]}.bak"
    mv "$inetpub/${results[i]}" "$expected/${configs[i]}"
done
rm -f "$inetpub/confpatch.lock"
# wine starts a Windows program as a grandchild, which leaves it to init: run
# the installer below a subreaper, so that confpatch.exe stays a descendant of
# this test, found by its process id.
python3 -c 'import ctypes, os, sys
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)
child = os.fork()
if child == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
while True:
    pid, status = os.wait()
    if pid == child:
        sys.exit(os.waitstatus_to_exitcode(status) % 256)' wine "$scratch/build/setup-2.1.4.exe" /S '/D=N:\Inetpub' \
    >"$scratch/output" 2>&1 &
installer=$!
# descendants PID: the processes below PID.
descendants() {
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}
confpatch_pid=""
for ((tries = 0; tries < 600 && ${#confpatch_pid} == 0; tries++)); do
    sleep 0.05
    [ -e "$inetpub/${results[0]}" ] || continue
    for pid in $(descendants "$installer"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'confpatch\.exe .*--apply ' && confpatch_pid=$pid
    done
done
if [ -z "$confpatch_pid" ]; then
    fail "confpatch.exe was not found running below the installer"
else
    kill -KILL "$confpatch_pid"
fi
wait "$installer"
status=$?
echo "a killed confpatch.exe, nsis: status $status"
[ "$status" = "${failed_status[nsis]}" ] ||
    fail "exit status $status, expected ${failed_status[nsis]}: $(head -c 400 "$scratch/output")"
[ -e "$inetpub/confpatch.journal" ] || fail "the killed run left no journal"
expect_tools_folder
expect_registry nsis
nsis_install 2.1.4 >"$scratch/output" 2>&1
status=$?
echo "the installation after it, nsis: status $status"
[ "$status" = 0 ] || fail "the next installation: exit status $status: $(head -c 400 "$scratch/output")"
expect_drive "after the next installation"
nsis_uninstall 2.1.4 >/dev/null 2>&1

summary
