; confpatch.nsh - brings the configuration files of an installed portal in line
; with the release that an NSIS installer installs, by running confpatch.exe.
;
;   !define CONFPATCH_EXE "path\to\confpatch.exe"  ; where makensis finds it
;   !include "confpatch.nsh"
;   Section
;     !insertmacro ConfpatchPatchPortal "$INSTDIR" "edition" "en,de" "en" "2.1.4"
;   SectionEnd
;   Section "Uninstall"
;     !insertmacro ConfpatchUndoPatch "D:\Inetpub" "edition" "en,de" "en" "2.1.4"
;     Pop $0  ; its exit status
;   SectionEnd
;
; ConfpatchPatchPortal INETPUB EDITION LANGUAGES DEFAULT_LANGUAGE VERSION
;
; INETPUB is the portal's Inetpub folder, which must be X:\Inetpub on the
; portal's drive X; the macro refuses any other folder. It runs
; "confpatch.exe --log CONFPATCH_LOG --apply" (packed into the installer,
; extracted to $PLUGINSDIR) with the release's edition, languages, default
; language and internal version and the drive X, without a console window.
; CONFPATCH_LOG is the log that the program appends each run to,
; $TEMP\confpatch.log unless it is defined before the include. The program
; does the rest itself:
;
; - When the run is good, it puts each result in place of its configuration
;   file, keeps the old configuration beside it as a backup (webconfig.xml.bak;
;   an older backup is replaced), leaves its receipt,
;   INETPUB\confpatch.applied, and exits with 0. A part whose configuration
;   file is not there is not installed and is left alone, and so is the server
;   configuration of a 1.9.x release (an old output6.txt there stays).
; - When the run fails, or putting a result in place fails, it leaves every
;   configuration file and backup as it was, removes the result files that it
;   wrote, and exits with 64, 65, 66, 73 or 74. Should undoing fail too, its
;   messages say which name holds what.
;
; - A run that is stopped (killed, the machine stopped) leaves its journal,
;   INETPUB\confpatch.journal, which the next run of the program undoes
;   first; a killed program may still return 0 (under Wine it does).
; - While another run patches the same installation, it exits with 75 at
;   once, touching nothing.
;
; The macro lets the installation go on when the status is 0 and no journal
; is left, and on nothing else: on any other status, a journal left behind, or
; when the program did not start, it aborts the installation.
;
; confpatch.exe writes one line per failure, such as
; "confpatch: D:\Inetpub\DbServices\DbConfig.xml:15: ...". The macro shows
; each line in the installer's details, after the exit status, and in the
; message of an aborted installation, below the reason. nsExec keeps the first
; NSIS_MAX_STRLEN - 1 characters of what the program writes (1023 in the usual
; build); a note in the details says when the messages may have been cut off.
;
; ConfpatchUndoPatch INETPUB EDITION LANGUAGES DEFAULT_LANGUAGE VERSION
;
; Runs "confpatch.exe --log CONFPATCH_LOG --undo" with the words that
; ConfpatchPatchPortal was given: when the receipt is that of a run with
; these words, the program gives each configuration file that the run
; replaced its original back from NAME.bak (NAME.bak stays), removes the
; receipt and exits with 0. With no receipt, or the receipt of other words,
; it touches nothing and exits with 0 too. A file that was changed since the
; run (it holds neither the result nor, in NAME.bak, the original) leaves
; every file as it is and the receipt in place, with 74 and a line naming the
; file. Run it when a step after ConfpatchPatchPortal fails, and from the
; uninstaller, with the words of the installation.
;
; The macro shows in the details the exit status and the lines that the run
; added to the log (or, when it added none, what the program wrote), and
; never aborts: it leaves the exit status on the stack ("error" when the
; program did not start, or INETPUB is no X:\Inetpub), for the caller to
; Pop. FileRead cuts a line longer than NSIS_MAX_STRLEN - 1 characters into
; pieces, each shown on a line of its own.
;
; The macros use $R0 to $R6 and give them back as they were; pass none of
; them as an argument.

!include "LogicLib.nsh"

!ifndef CONFPATCH_EXE
  !define CONFPATCH_EXE "confpatch.exe"
!endif
!ifndef CONFPATCH_LOG
  !define CONFPATCH_LOG "$TEMP\confpatch.log"
!endif

; The most that nsExec keeps of what a program writes: one string less its end.
!define /ifndef /math _CONFPATCH_OUTPUT_KEPT ${NSIS_MAX_STRLEN} - 1

; Shows each line of TEXT in the details, empty lines left out. Uses $R0, $R5
; and $R6, which must not hold anything the caller still needs.
!macro _ConfpatchDetailLines TEXT
  ; $R0: what is left of TEXT; $R5: the line so far; $R6: its next character.
  StrCpy $R0 "${TEXT}"
  StrCpy $R5 ""
  ${DoWhile} $R0 != ""
    StrCpy $R6 $R0 1
    StrCpy $R0 $R0 "" 1
    ${If} $R6 == "$\n"
      ${If} $R5 != ""
        DetailPrint "$R5"
      ${EndIf}
      StrCpy $R5 ""
    ${ElseIf} $R6 != "$\r"
      StrCpy $R5 "$R5$R6"
    ${EndIf}
  ${Loop}
  ${If} $R5 != ""
    DetailPrint "$R5"
  ${EndIf}
!macroend

; Sets $R3 to INETPUB without a final backslash, $R1 to its drive letter and
; $R4 to ""; or, when INETPUB is not X:\Inetpub, $R1 to "" and $R4 to why.
; Uses $R0.
!macro _ConfpatchDrive INETPUB
  StrCpy $R3 "${INETPUB}"
  StrCpy $R0 $R3 1 -1
  ${If} $R0 == "\"
    StrCpy $R3 $R3 -1
  ${EndIf}
  StrCpy $R1 $R3 1
  StrCpy $R0 $R3 "" 1
  StrCpy $R4 ""
  ${If} $R0 != ":\Inetpub"
    StrCpy $R4 "the portal must be in X:\Inetpub on its drive X, not in $R3"
    StrCpy $R1 ""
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

  ; $R3: the Inetpub folder without a final backslash; $R1: its drive letter,
  ; and once the program has run, what it wrote (its messages); $R2: the
  ; program's exit status; $R4: why the installation is aborted, or "".
  !insertmacro _ConfpatchDrive "${INETPUB}"
  ${If} $R1 != ""
    InitPluginsDir
    File "/oname=$PLUGINSDIR\confpatch.exe" "${CONFPATCH_EXE}"
    DetailPrint 'Running confpatch.exe --log "${CONFPATCH_LOG}" --apply "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    ; ExecToStack leaves the exit status ("error" when the program did not
    ; start) on the stack, and below it what the program wrote on standard
    ; output and standard error.
    nsExec::ExecToStack '"$PLUGINSDIR\confpatch.exe" --log "${CONFPATCH_LOG}" --apply "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    Pop $R2
    Pop $R1
    DetailPrint "confpatch.exe exit status: $R2"
    !insertmacro _ConfpatchDetailLines $R1
    StrLen $R0 $R1
    ${If} $R0 >= ${_CONFPATCH_OUTPUT_KEPT}
      DetailPrint "(Only the first ${_CONFPATCH_OUTPUT_KEPT} characters of confpatch.exe's messages are shown; run it in a console to see them all.)"
    ${EndIf}
    ; With --apply, 0 alone says that the results are in place; and a run
    ; that was killed, which may return 0 too, leaves its journal.
    ${If} $R2 != 0
      StrCpy $R4 "confpatch.exe failed with status $R2"
    ${ElseIf} ${FileExists} "$R3\confpatch.journal"
      StrCpy $R4 "confpatch.exe was stopped before it ended (its journal, $R3\confpatch.journal, is left); run the installation again, which undoes what it did first"
    ${EndIf}
  ${EndIf}

  ; $R4: the reason, followed by the program's messages, for the abort message.
  ${If} $R4 != ""
    DetailPrint "The portal's configuration was not patched: $R4"
    ${If} $R1 != ""
      StrCpy $R4 "$R4:$\r$\n$\r$\n$R1"
    ${EndIf}
  ${EndIf}

  ; Give the registers back, keeping $R4 on the stack meanwhile.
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

!macro ConfpatchUndoPatch INETPUB EDITION LANGUAGES DEFAULT_LANGUAGE VERSION
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6

  ; $R1: the drive letter, and once the program has run, what it wrote; $R2:
  ; the exit status; $R6: the log's length before the run, where the run's
  ; lines begin; $R4: whether the log showed any of them.
  !insertmacro _ConfpatchDrive "${INETPUB}"
  ${If} $R1 == ""
    DetailPrint "The portal's configuration was not given back: $R4"
    StrCpy $R2 "error"
  ${Else}
    InitPluginsDir
    File "/oname=$PLUGINSDIR\confpatch.exe" "${CONFPATCH_EXE}"
    StrCpy $R6 0
    ClearErrors
    FileOpen $R0 "${CONFPATCH_LOG}" r
    ${IfNot} ${Errors}
      FileSeek $R0 0 END $R6
      FileClose $R0
    ${EndIf}
    DetailPrint 'Running confpatch.exe --log "${CONFPATCH_LOG}" --undo "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    nsExec::ExecToStack '"$PLUGINSDIR\confpatch.exe" --log "${CONFPATCH_LOG}" --undo "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    Pop $R2
    Pop $R1
    DetailPrint "confpatch.exe exit status: $R2"
    StrCpy $R4 ""
    ClearErrors
    FileOpen $R0 "${CONFPATCH_LOG}" r
    ${IfNot} ${Errors}
      FileSeek $R0 $R6 SET
      ${Do}
        ClearErrors
        FileRead $R0 $R5
        ${If} ${Errors}
          ${Break}
        ${EndIf}
        ; Each line of the log ends with CR LF.
        StrCpy $R3 $R5 2 -2
        ${If} $R3 == "$\r$\n"
          StrCpy $R5 $R5 -2
        ${EndIf}
        DetailPrint "$R5"
        StrCpy $R4 "shown"
      ${Loop}
      FileClose $R0
    ${EndIf}
    ; A log that can't be written (a link at its name) gets nothing, and
    ; the program says so on standard error.
    ${If} $R4 == ""
      !insertmacro _ConfpatchDetailLines $R1
    ${EndIf}
  ${EndIf}

  ; Give the registers back, leaving the exit status on the stack.
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Exch $R2
  Exch
  Pop $R1
  Exch
  Pop $R0
!macroend
