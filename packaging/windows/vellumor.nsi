; The Windows installer: both programs under Program Files, a Start-menu
; shortcut, an entry among the installed programs and the Crypt entry for
; the user who installs (the window rewrites it for its user at every
; start); its uninstaller removes all of it, and refuses while either
; program runs. Built by makensis (Debian's nsis) with
;   makensis -DVERSION=x.yy -DFILEVERSION=x.y.y.0 "-DCOPYRIGHT=text" -DBINDIR=folder -DICON=file
;            -DOUTFILE=file vellumor.nsi
; and run silently with /S; the uninstaller likewise.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumor"
; As the window writes it (desktop/shellverb.cpp).
!define VERB_KEY "Software\Classes\*\Shell\Crypt"

Name "Vellumor"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Vellumor"
VIProductVersion "${FILEVERSION}"
VIFileVersion "${FILEVERSION}"
VIAddVersionKey "ProductName" "Vellumor"
VIAddVersionKey "FileDescription" "Vellumor installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetShellVarContext all
    SetRegView 64
    SetOutPath "$INSTDIR"
    File "${BINDIR}\vellumor.exe"
    File "${BINDIR}\vellumor-cli.exe"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Vellumor.lnk" "$INSTDIR\vellumor.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vellumor"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vellumor"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellumor.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegStr HKCU "${VERB_KEY}\command" "" '"$INSTDIR\vellumor.exe" "%1"'
SectionEnd

; A running program cannot be deleted: each is removed first, and while one
; is running the user is asked to close it; cancelled (silently: at once),
; the uninstaller stops with everything in place and says so.
!macro RemoveProgram NAME
    ClearErrors
    Delete "$INSTDIR\${NAME}"
    IfErrors 0 +3
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME} is running. Close it, then choose Retry." \
        /SD IDCANCEL IDRETRY -3
    Abort "${NAME} is running, so Vellumor could not be removed."
!macroend

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    !insertmacro RemoveProgram vellumor.exe
    !insertmacro RemoveProgram vellumor-cli.exe
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vellumor.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; With the keys above it that it alone filled, so that none is left empty.
    DeleteRegKey HKCU "${VERB_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Classes\*\Shell"
    DeleteRegKey /ifempty HKCU "Software\Classes\*"
SectionEnd
