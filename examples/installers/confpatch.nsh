; confpatch.nsh - brings the configuration files of an installed portal in line
; with the release that an NSIS installer installs, by running confpatch.exe.
;
;   !define CONFPATCH_EXE "path\to\confpatch.exe"  ; where makensis finds it
;   !include "confpatch.nsh"
;   Section
;     !insertmacro ConfpatchPatchPortal "$INSTDIR" "edition" "en,de" "en" "2.1.4"
;   SectionEnd
;
; ConfpatchPatchPortal INETPUB EDITION LANGUAGES DEFAULT_LANGUAGE VERSION
;
; INETPUB is the portal's Inetpub folder, which must be X:\Inetpub on the
; portal's drive X. The macro runs confpatch.exe (packed into the installer,
; extracted to $PLUGINSDIR) with the release's edition, languages, default
; language and internal version, without a console window, and decides on its
; exit status:
;
; - 0, 1 or 2: the run is good. Each configuration file of a part whose patch
;   ran is replaced by its result file, and the old configuration is kept
;   beside it as a backup (webconfig.xml.bak); an older backup is replaced. A
;   part whose configuration file is not there is not installed and is left
;   alone, and so is the server configuration of a 1.9.x release, whose patch
;   does not run (an old output6.txt there is not this run's).
; - any other status (64, 65, 66, 73, 74, or the program did not start): the
;   installation is aborted and every configuration file is left as it was.
;
; Either way the result files that the run wrote are removed. Should a
; configuration file fail to be replaced, the ones already replaced are put
; back before the installation is aborted.
;
; When a run fails, confpatch.exe writes one line per failure, such as
; "confpatch: D:\Inetpub\DbServices\DbConfig.xml:15: ...". The macro shows
; each line in the installer's details, after the exit status, and in the
; message of an aborted installation, below the reason. nsExec keeps the first
; NSIS_MAX_STRLEN - 1 characters of what the program writes (1023 in the usual
; build); a note in the details says when the messages may have been cut off.
;
; The macro uses $R0 to $R9 and gives them back as they were; pass none of
; them as an argument.

!include "LogicLib.nsh"

!ifndef CONFPATCH_EXE
  !define CONFPATCH_EXE "confpatch.exe"
!endif

; The most that nsExec keeps of what a program writes: one string less its end.
!define /ifndef /math _CONFPATCH_OUTPUT_KEPT ${NSIS_MAX_STRLEN} - 1

; Replaces CONFIG by RESULT, keeping CONFIG as CONFIG.bak, when the part's
; patch ran (RAN is 1) and its configuration file is there. Sets APPLIED to 1
; when it did, and $R4 to the reason when it failed. Does nothing once $R4 is
; set.
!macro _ConfpatchApplyPart CONFIG RESULT RAN APPLIED
  StrCpy ${APPLIED} 0
  ${If} $R4 == ""
  ${AndIf} ${RAN} == 1
  ${AndIf} ${FileExists} "${CONFIG}"
  ${AndIfNot} ${FileExists} "${CONFIG}\*.*"
    ${IfNot} ${FileExists} "${RESULT}"
    ${OrIf} ${FileExists} "${RESULT}\*.*"
      StrCpy $R4 "${RESULT} was not written"
    ${Else}
      Delete "${CONFIG}.bak"
      ${If} ${FileExists} "${CONFIG}.bak"
        StrCpy $R4 "the old backup ${CONFIG}.bak can't be removed"
      ${Else}
        ClearErrors
        Rename "${CONFIG}" "${CONFIG}.bak"
        ${If} ${Errors}
          StrCpy $R4 "${CONFIG} can't be renamed to ${CONFIG}.bak"
        ${Else}
          Rename "${RESULT}" "${CONFIG}"
          ${If} ${Errors}
            Rename "${CONFIG}.bak" "${CONFIG}"
            StrCpy $R4 "${RESULT} can't be renamed to ${CONFIG}"
          ${Else}
            StrCpy ${APPLIED} 1
            DetailPrint "Patched ${CONFIG}; the old one is ${CONFIG}.bak"
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Shows each line of TEXT in the details, empty lines left out. Uses $R0, $R3
; and $R9, which must not hold anything the caller still needs.
!macro _ConfpatchDetailLines TEXT
  ; $R0: what is left of TEXT; $R3: the line so far; $R9: its next character.
  StrCpy $R0 "${TEXT}"
  StrCpy $R3 ""
  ${DoWhile} $R0 != ""
    StrCpy $R9 $R0 1
    StrCpy $R0 $R0 "" 1
    ${If} $R9 == "$\n"
      ${If} $R3 != ""
        DetailPrint "$R3"
      ${EndIf}
      StrCpy $R3 ""
    ${ElseIf} $R9 != "$\r"
      StrCpy $R3 "$R3$R9"
    ${EndIf}
  ${Loop}
  ${If} $R3 != ""
    DetailPrint "$R3"
  ${EndIf}
!macroend

; Puts CONFIG.bak back in place of CONFIG when APPLIED is 1.
!macro _ConfpatchUndoPart CONFIG APPLIED
  ${If} ${APPLIED} == 1
    Delete "${CONFIG}"
    Rename "${CONFIG}.bak" "${CONFIG}"
  ${EndIf}
!macroend

; Removes RESULT when the part's patch ran (RAN is 1) and it is a file.
!macro _ConfpatchRemoveResult RESULT RAN
  ${If} ${RAN} == 1
  ${AndIf} ${FileExists} "${RESULT}"
  ${AndIfNot} ${FileExists} "${RESULT}\*.*"
    Delete "${RESULT}"
  ${EndIf}
!macroend

!macro ConfpatchPatchPortal INETPUB EDITION LANGUAGES DEFAULT_LANGUAGE VERSION
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  Push $R8
  Push $R9

  ; $R8: the Inetpub folder without a final backslash; $R1: its drive letter,
  ; and once the program has run, what it wrote (its messages).
  StrCpy $R8 "${INETPUB}"
  StrCpy $R0 $R8 1 -1
  ${If} $R0 == "\"
    StrCpy $R8 $R8 -1
  ${EndIf}
  StrCpy $R1 $R8 1
  StrCpy $R0 $R8 "" 1
  StrCpy $R4 ""
  ${If} $R0 != ":\Inetpub"
    StrCpy $R4 "the portal must be in X:\Inetpub on its drive X, not in $R8"
    StrCpy $R2 "not run"
    StrCpy $R1 ""
  ${Else}
    InitPluginsDir
    File "/oname=$PLUGINSDIR\confpatch.exe" "${CONFPATCH_EXE}"
    DetailPrint 'Running confpatch.exe "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    ; ExecToStack leaves the exit status ("error" when the program did not
    ; start) on the stack, and below it what the program wrote on standard
    ; output and standard error, without its last line end.
    nsExec::ExecToStack '"$PLUGINSDIR\confpatch.exe" "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    Pop $R2
    Pop $R1
    DetailPrint "confpatch.exe exit status: $R2"
    !insertmacro _ConfpatchDetailLines $R1
    StrLen $R0 $R1
    ${If} $R0 >= ${_CONFPATCH_OUTPUT_KEPT}
      DetailPrint "(Only the first ${_CONFPATCH_OUTPUT_KEPT} characters of confpatch.exe's messages are shown; run it in a console to see them all.)"
    ${EndIf}
    ${If} $R2 != 0
    ${AndIf} $R2 != 1
    ${AndIf} $R2 != 2
      StrCpy $R4 "confpatch.exe failed with status $R2"
    ${EndIf}
  ${EndIf}

  ; $R3: 1 when the server patch ran. It is skipped when the external version
  ; (the version cut before its last dot) is 1.9: a version "1.9." followed by
  ; no other dot.
  StrCpy $R3 1
  StrCpy $R0 "${VERSION}" 4
  ${If} $R2 == "not run"
    StrCpy $R3 0
  ${ElseIf} $R0 == "1.9."
    StrCpy $R3 0
    StrCpy $R0 "${VERSION}" "" 4
    ${DoWhile} $R0 != ""
      StrCpy $R9 $R0 1
      ${If} $R9 == "."
        StrCpy $R3 1
      ${EndIf}
      StrCpy $R0 $R0 "" 1
    ${Loop}
  ${EndIf}
  ; $R9: 1 when the web and database patches ran.
  StrCpy $R9 1
  ${If} $R2 == "not run"
    StrCpy $R9 0
  ${EndIf}

  !insertmacro _ConfpatchApplyPart "$R8\wwwroot\TLX\webconfig.xml" "$R8\wwwroot\TLX\output5.txt" $R9 $R5
  !insertmacro _ConfpatchApplyPart "$R8\Skyloom\portal\ServerConfig.xml" "$R8\Skyloom\portal\output6.txt" $R3 $R6
  !insertmacro _ConfpatchApplyPart "$R8\DbServices\DbConfig.xml" "$R8\DbServices\output2.txt" $R9 $R7
  ${If} $R4 != ""
    !insertmacro _ConfpatchUndoPart "$R8\wwwroot\TLX\webconfig.xml" $R5
    !insertmacro _ConfpatchUndoPart "$R8\Skyloom\portal\ServerConfig.xml" $R6
    !insertmacro _ConfpatchUndoPart "$R8\DbServices\DbConfig.xml" $R7
  ${EndIf}
  !insertmacro _ConfpatchRemoveResult "$R8\wwwroot\TLX\output5.txt" $R9
  !insertmacro _ConfpatchRemoveResult "$R8\Skyloom\portal\output6.txt" $R3
  !insertmacro _ConfpatchRemoveResult "$R8\DbServices\output2.txt" $R9

  ; $R4: the reason, followed by the program's messages, for the abort message.
  ${If} $R4 != ""
    DetailPrint "The configuration files were left as they were: $R4"
    ${If} $R1 != ""
      StrCpy $R4 "$R4:$\r$\n$\r$\n$R1"
    ${EndIf}
  ${EndIf}

  ; Give the registers back, keeping $R4 on the stack meanwhile.
  Pop $R9
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Exch $R4
  Exch
  Pop $R3
  Exch
  Pop $R2
  Exch
  Pop $R1
  Exch
  Pop $R0
  Exch $R4
  ${If} $R4 != ""
    MessageBox MB_OK|MB_ICONSTOP "The portal's configuration could not be patched: $R4" /SD IDOK
    Pop $R4
    Abort
  ${EndIf}
  Pop $R4
!macroend
