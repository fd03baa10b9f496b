; A sample portal installer made with NSIS: it brings the configuration files
; of the portal installed in X:\Inetpub in line with the release, through
; confpatch.nsh, and installs an uninstaller in $PROGRAMFILES64\Sample Portal.
;
;   makensis -DCONFPATCH_EXE=/absolute/path/to/confpatch.exe portal.nsi
;
; makes portal-setup-2.1.4.exe beside this file: makensis takes relative
; paths from this file's folder. Give it the stripped confpatch.exe of the
; release zip. VERSION, LANGUAGES, DEFAULT_LANGUAGE and OUTFILE may be set the
; same way. The portal's folder is chosen on the directory page, or on the
; command line of a silent install, in cmd:
;
;   start "" /wait portal-setup-2.1.4.exe /S /D=D:\Inetpub
;
; and in a POSIX shell, as under Wine, with the backslash quoted (unquoted,
; the installer gets D:Inetpub, ignores it and works on C:\Inetpub instead):
;
;   wine portal-setup-2.1.4.exe /S '/D=D:\Inetpub'
;
; The exit status is 0 when the portal was patched and 2 when the installation
; was aborted, every configuration file left as it was.
;
; NSIS has no rollback, so the installer undoes the patch itself when a step
; after it fails: it runs confpatch.exe --undo with the same words, which
; gives each configuration file its original back from its backup, shows in
; the details what the program wrote to its log, $TEMP\confpatch.log, and
; aborts. The uninstaller runs the same undo with the words of the release
; that was installed, and the Inetpub folder that the installer noted in the
; registry, so that the configuration files are as they were before the
; installation; when a file was changed by hand since, the log says which,
; every file is left as it is, and the uninstall goes on. The log holds each
; run of the program: a line that names it, its messages and a last line with
; its exit status; read it in cmd with
;
;   type "%TEMP%\confpatch.log"
;
; /FAIL_AFTER_PATCH, before /D= on the installer's command line, is for the
; tests alone: the steps after the patch then fail, so that the undo runs.

Unicode true
; The 64-bit stub: the 32-bit one needs a 32-bit Windows layer (WoW64).
Target amd64-unicode

!ifndef VERSION
  !define VERSION "2.1.4"
!endif
!ifndef LANGUAGES
  !define LANGUAGES "en,de"
!endif
!ifndef DEFAULT_LANGUAGE
  !define DEFAULT_LANGUAGE "en"
!endif
!ifndef OUTFILE
  !define OUTFILE "portal-setup-${VERSION}.exe"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SamplePortal"
; The installer's own folder. An administrator runs the uninstaller elevated,
; so it must lie where only administrators and SYSTEM may write: a folder
; under X:\Inetpub would not do, for Windows lets every authenticated user
; change what is created below the root of a drive, and any local user could
; replace it. Inetpub gets the portal's files only.
!define TOOLS_DIR "$PROGRAMFILES64\Sample Portal"

!include "confpatch.nsh"
!include "FileFunc.nsh"

Name "Sample portal ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\Inetpub"
RequestExecutionLevel admin
ShowInstDetails show
SetCompressor zlib

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 1 when the steps after the patch are to fail (/FAIL_AFTER_PATCH).
Var FailAfterPatch

Function .onInit
  StrCpy $FailAfterPatch 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/FAIL_AFTER_PATCH" $1
  ${IfNot} ${Errors}
    StrCpy $FailAfterPatch 1
  ${EndIf}
FunctionEnd

Section "Portal"
  ; NSIS has no rollback: patch the configuration before installing anything
  ; that an aborted installation would leave behind, and when a step after
  ; the patch fails, take back what the steps did and undo the patch below.
  !insertmacro ConfpatchPatchPortal "$INSTDIR" "edition" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}"

  ; The release's own files would be installed in $INSTDIR here; the
  ; uninstaller goes to the installer's own folder. Each step sets the error
  ; flag when it fails.
  ClearErrors
  SetOutPath "${TOOLS_DIR}"
  WriteUninstaller "${TOOLS_DIR}\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Sample portal"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${TOOLS_DIR}\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${TOOLS_DIR}"
  ; The portal's folder, whose configuration the uninstaller gives back.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Inetpub" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $FailAfterPatch == 1
    SetErrors
  ${EndIf}

  ; A step that failed: take back what the steps did, and the patch.
  ${If} ${Errors}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    Delete "${TOOLS_DIR}\uninstall.exe"
    SetOutPath "$TEMP"
    RMDir "${TOOLS_DIR}"
    DetailPrint "Installing the portal failed after its configuration was patched; undoing the patch"
    !insertmacro ConfpatchUndoPatch "$INSTDIR" "edition" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}"
    Pop $0
    ${If} $0 == 0
      StrCpy $0 "The patch of the portal's configuration was undone."
    ${Else}
      StrCpy $0 "The patch of the portal's configuration could not be undone (confpatch.exe --undo exit status $0); see the details and ${CONFPATCH_LOG}."
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "Installing the portal failed after its configuration was patched. $0" /SD IDOK
    Abort
  ${EndIf}
SectionEnd

; Gives the configuration files back as they were before the installation,
; then removes what the installer added; $INSTDIR is the uninstaller's folder
; here. The backups (*.bak) stay. An undo that fails is told in the details
; and the log, and the uninstall goes on: a configuration file changed by
; hand since stays as it is.
Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Inetpub"
  ${If} $0 == ""
    DetailPrint "The portal's configuration was not given back: the installer noted no Inetpub folder"
  ${Else}
    !insertmacro ConfpatchUndoPatch "$0" "edition" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}"
    Pop $1
    ${If} $1 != 0
      DetailPrint "The portal's configuration was not given back (confpatch.exe --undo exit status $1); see ${CONFPATCH_LOG}"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
SectionEnd
