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

Section "Portal"
  ; NSIS has no rollback: patch the configuration before installing anything
  ; that an aborted installation would leave behind.
  !insertmacro ConfpatchPatchPortal "$INSTDIR" "edition" "${LANGUAGES}" "${DEFAULT_LANGUAGE}" "${VERSION}"

  ; The release's own files would be installed in $INSTDIR here; the
  ; uninstaller goes to the installer's own folder.
  SetOutPath "${TOOLS_DIR}"
  WriteUninstaller "${TOOLS_DIR}\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Sample portal"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${TOOLS_DIR}\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${TOOLS_DIR}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer added; $INSTDIR is the uninstaller's folder here.
; The patched configuration files and their backups (*.bak) are the portal's
; configuration now, and stay.
Section "Uninstall"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
SectionEnd
