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
; portal's drive X; the macro refuses any other folder. It runs
; "confpatch.exe --apply" (packed into the installer, extracted to
; $PLUGINSDIR) with the release's edition, languages, default language and
; internal version and the drive X, without a console window. The program does
; the rest itself:
;
; - When the run is good, it puts each result in place of its configuration
;   file, keeps the old configuration beside it as a backup (webconfig.xml.bak;
;   an older backup is replaced), and exits with 0. A part whose configuration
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
; The macro uses $R0 to $R6 and gives them back as they were; pass none of
; them as an argument.

!include "LogicLib.nsh"

!ifndef CONFPATCH_EXE
  !define CONFPATCH_EXE "confpatch.exe"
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
  ${Else}
    InitPluginsDir
    File "/oname=$PLUGINSDIR\confpatch.exe" "${CONFPATCH_EXE}"
    DetailPrint 'Running confpatch.exe --apply "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
    ; ExecToStack leaves the exit status ("error" when the program did not
    ; start) on the stack, and below it what the program wrote on standard
    ; output and standard error.
    nsExec::ExecToStack '"$PLUGINSDIR\confpatch.exe" --apply "${EDITION}" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}" $R1'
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
