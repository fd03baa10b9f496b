@echo off
rem Brings the configuration files of the portal in X:\Inetpub in line with a
rem release: runs confpatch.exe (beside this script) and, when the run is good,
rem puts each result file in place of its configuration file, keeping the old
rem configuration beside it as a backup (webconfig.xml.bak; an older backup is
rem replaced). The sample MSI runs it as a deferred custom action, as
rem LocalSystem: keep it and confpatch.exe in a folder where only
rem administrators and SYSTEM may write (the MSI installs them in Program
rem Files), never under X:\Inetpub, where every local user may write.
rem
rem   patch-portal.cmd X:\Inetpub\ EDITION LANGUAGES DEFAULT_LANGUAGE VERSION
rem
rem Quote LANGUAGES: cmd splits arguments at commas.
rem
rem Exit status 0: the portal was patched. Anything else: nothing was changed
rem (confpatch.exe's own status when its run failed: 64, 65, 66, 73, 74 or any
rem other but 0, 1 and 2).
rem A part whose configuration file is not there is not installed and is left
rem alone, and so is the server configuration of a 1.9.x release, whose patch
rem does not run. The result files that the run wrote are removed either way.
rem
rem When its run fails, confpatch.exe writes one line per failure on standard
rem error ("confpatch: D:\Inetpub\DbServices\DbConfig.xml:15: ..."); the
rem script passes them on, on its own standard error, and adds a line of its
rem own. Windows Installer doesn't log what an EXE custom action writes, so
rem when the MSI runs the script they are not kept: run the script, or
rem confpatch.exe, in a console to see them.
setlocal EnableExtensions DisableDelayedExpansion

set "INETPUB=%~1"
if "%INETPUB:~-1%"=="\" set "INETPUB=%INETPUB:~0,-1%"
if /i not "%INETPUB:~1%"==":\Inetpub" (
    echo The portal must be in X:\Inetpub on its drive X, not in %INETPUB% 1>&2
    exit /b 1
)
set "VERSION=%~5"

set "WEB=%INETPUB%\wwwroot\TLX\webconfig.xml"
set "WEB_RESULT=%INETPUB%\wwwroot\TLX\output5.txt"
set "SERVER=%INETPUB%\Skyloom\portal\ServerConfig.xml"
set "SERVER_RESULT=%INETPUB%\Skyloom\portal\output6.txt"
set "DB=%INETPUB%\DbServices\DbConfig.xml"
set "DB_RESULT=%INETPUB%\DbServices\output2.txt"

"%~dp0confpatch.exe" "%~2" "%~3" "%~4" "%VERSION%" %INETPUB:~0,1%
set "STATUS=%ERRORLEVEL%"

rem The server patch is skipped when the external version (the version cut
rem before its last dot) is 1.9: a version "1.9." followed by no other dot.
set "SERVER_RAN=1"
set "REST=-%VERSION:~4%"
if "%VERSION:~0,4%"=="1.9." if "%REST:.=%"=="%REST%" set "SERVER_RAN=0"
if "%SERVER_RAN%"=="0" set "SERVER_RESULT="

set "FAILED="
if not "%STATUS%"=="0" if not "%STATUS%"=="1" if not "%STATUS%"=="2" set "FAILED=%STATUS%"
set "APPLIED="
if not defined FAILED call :apply "%WEB%" "%WEB_RESULT%"
if not defined FAILED if "%SERVER_RAN%"=="1" call :apply "%SERVER%" "%SERVER_RESULT%"
if not defined FAILED call :apply "%DB%" "%DB_RESULT%"
if defined FAILED for %%f in (%APPLIED%) do (
    del /f /q "%%~f"
    ren "%%~f.bak" "%%~nxf"
)
for %%f in ("%WEB_RESULT%" "%SERVER_RESULT%" "%DB_RESULT%") do call :remove_file "%%~f"
if defined FAILED (
    echo confpatch.exe status %STATUS%; the configuration files were left as they were 1>&2
    exit /b %FAILED%
)
exit /b 0

rem :apply CONFIG RESULT - replaces CONFIG, when it is a file, by RESULT and
rem keeps CONFIG as CONFIG.bak. Sets FAILED on failure and adds CONFIG to
rem APPLIED on success. (Wine's cmd ignores the status of a call for && and
rem ||, so the helpers below answer in a variable.)
:apply
call :is_file "%~1"
if not defined IS_FILE exit /b 0
call :is_file "%~2"
if not defined IS_FILE (set "FAILED=1" & exit /b 0)
call :remove_file "%~1.bak"
if exist "%~1.bak" (set "FAILED=1" & exit /b 0)
ren "%~1" "%~nx1.bak"
if exist "%~1" (set "FAILED=1" & exit /b 0)
ren "%~2" "%~nx1"
if not exist "%~1" (
    ren "%~1.bak" "%~nx1"
    set "FAILED=1"
    exit /b 0
)
set APPLIED=%APPLIED% "%~1"
exit /b 0

rem :is_file PATH - sets IS_FILE when PATH is a file (not a folder).
:is_file
set "IS_FILE="
if not exist "%~1" exit /b 0
for %%a in ("%~1") do set "ATTRIBUTES=%%~aa"
if /i not "%ATTRIBUTES:~0,1%"=="d" set "IS_FILE=1"
exit /b 0

rem :remove_file PATH - removes PATH when it is a file. del would empty a folder.
:remove_file
if "%~1"=="" exit /b 0
call :is_file "%~1"
if defined IS_FILE del /f /q "%~1"
exit /b 0
