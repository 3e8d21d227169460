; The Windows installer: a per-user install that never asks for an administrator. It shows the
; licence, proposes %LOCALAPPDATA%\Programs\Quillark (or the folder of the install there already
; is), puts the program, its read-me, the licence and the third-party notices there, a Start-menu
; shortcut with the program's icon and an entry in the installed-programs list (HKCU), and writes
; an uninstaller that takes all of it away again. Neither writes nor removes anything while the
; game runs: both ask the player to close it first. /S installs or uninstalls silently (exit code
; 2 when the game runs); /D=FOLDER, last on the command line, installs into another folder.
;
; Made by packaging/windows/build: makensis -DARCH=x86_64|i686 -DVERSION=1.01
;   -DVERSION_QUAD=1.1.0.0 -DFILES=folder -DICON=path -DPUBLISHER=... -DCOPYRIGHT=...
;   -DSIZE_KB=n -DOUTFILE=path quillark.nsi
Unicode true
!if "${ARCH}" == "x86_64"
    Target amd64-unicode
!else
    Target x86-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillark"

Name "Quillark"
Caption "Quillark ${VERSION} Setup"
BrandingText "Quillark ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillark"
; Once installed, a second run proposes that folder: an upgrade replaces the install there is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; Explorer shows the numbers as the file version and the string as the product version.
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "Quillark"
VIAddVersionKey "ProductVersion" "${VERSION_QUAD}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Quillark ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION_QUAD}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The MIT licence grants; it asks for no agreement.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Quillark is free software under this licence. The licences of the libraries built into it are in THIRD-PARTY-NOTICES.txt beside it. Click Next to continue."
!insertmacro MUI_PAGE_LICENSE "${FILES}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillark.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Deletes DIR\quillark.exe, which Windows refuses while the game runs (or for a moment after it
; closes, while a virus scanner may still hold the file). Tries for five seconds, then asks the
; player to close the game; a silent run, or a player who chooses Cancel, ends there with exit
; code 2 and "Quillark is still running: " WHAT, having changed nothing else.
!macro RemoveProgram DIR WHAT
    StrCpy $0 0
    ${Do}
        ClearErrors
        Delete "${DIR}\quillark.exe"
        ${IfNot} ${Errors}
            ${Break}
        ${EndIf}
        IntOp $0 $0 + 1
        ${If} $0 < 20
            Sleep 250
        ${ElseIf} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "Quillark is still running. Close it, then choose Retry." /SD IDCANCEL IDCANCEL`
            SetErrorLevel 2
            Abort "Quillark is still running: ${WHAT}"
        ${Else}
            StrCpy $0 0
        ${EndIf}
    ${Loop}
!macroend

; The rest of an install in DIR, once its program is gone.
!macro RemoveInstalledFiles DIR
    Delete "${DIR}\README.txt"
    Delete "${DIR}\LICENSE.txt"
    Delete "${DIR}\THIRD-PARTY-NOTICES.txt"
    Delete "${DIR}\uninstall.exe"
    RMDir "${DIR}"
!macroend

Var PreviousDir

Function .onInit
    SetShellVarContext current
    ReadRegStr $PreviousDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; The program is replaced first: while it runs nothing is written.
Section "Quillark"
    !insertmacro RemoveProgram "$INSTDIR" "nothing was installed."
    ; Installed elsewhere before (the player chose another folder): that copy goes, so that one
    ; copy, one shortcut and one installed-programs entry remain.
    ${If} $PreviousDir != ""
    ${AndIf} $PreviousDir != $INSTDIR
        !insertmacro RemoveProgram "$PreviousDir" "nothing was installed."
        !insertmacro RemoveInstalledFiles "$PreviousDir"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "${FILES}/quillark.exe"
    File "${FILES}/README.txt"
    File "${FILES}/LICENSE.txt"
    File "${FILES}/THIRD-PARTY-NOTICES.txt"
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

; The program goes first: while it runs nothing else is removed either, so that the entry in the
; installed-programs list still leads back here.
Section "Uninstall"
    !insertmacro RemoveProgram "$INSTDIR" "nothing was removed."
    Delete "$SMPROGRAMS\Quillark.lnk"
    !insertmacro RemoveInstalledFiles "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
