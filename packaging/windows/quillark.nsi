; The Windows installer: a per-user install that never asks for an administrator. It puts the
; program and its read-me into %LOCALAPPDATA%\Programs\Quillark, a Start-menu shortcut with the
; program's icon, and an entry in the installed-programs list (HKCU), and writes an uninstaller
; that takes all of it away again. /S installs or uninstalls silently.
;
; Made by packaging/windows/build: makensis -DARCH=x86_64|i686 -DVERSION=1.01 -DEXE=path
;   -DREADME=path -DPUBLISHER=... -DOUTFILE=path quillark.nsi
Unicode true
!if "${ARCH}" == "x86_64"
    Target amd64-unicode
!else
    Target x86-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillark"

Name "Quillark"
Caption "Quillark ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillark"
Icon "${ICON}"
UninstallIcon "${ICON}"
; Explorer shows the numbers as the file version and the string as the product version.
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "Quillark"
VIAddVersionKey "ProductVersion" "${VERSION_QUAD}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Quillark ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION_QUAD}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Quillark"
    SetOutPath "$INSTDIR"
    File "/oname=quillark.exe" "${EXE}"
    File "/oname=README.txt" "${README}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Quillark.lnk" "$INSTDIR\quillark.exe" "" "$INSTDIR\quillark.exe" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillark"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_QUAD}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillark.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; The program goes first: while it runs (or for a moment after it closes, when a virus scanner
; may still hold the file) Windows keeps it, and then nothing else is removed either, so that
; the entry in the installed-programs list still leads back here. A silent uninstall waits five
; seconds and gives up with exit code 2; otherwise the player is asked to close the game.
Section "Uninstall"
    StrCpy $0 0
    remove_program:
        ClearErrors
        Delete "$INSTDIR\quillark.exe"
        IfErrors 0 program_removed
        IntOp $0 $0 + 1
        IntCmp $0 20 program_running 0 program_running
        Sleep 250
        Goto remove_program
    program_running:
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Quillark is still running. Close it, then choose Retry." /SD IDCANCEL IDCANCEL give_up
        StrCpy $0 0
        Goto remove_program
    give_up:
        SetErrorLevel 2
        Abort "Quillark is still running: nothing was removed."
    program_removed:
    Delete "$SMPROGRAMS\Quillark.lnk"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
