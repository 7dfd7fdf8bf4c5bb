; The Windows installer: both programs under Program Files, a Start-menu
; shortcut and an entry among the installed programs; its uninstaller
; removes all of it, and the Crypt entry the window writes for its user at
; every start. Built by makensis (Debian's nsis) with
;   makensis -DVERSION=x.y -DBINDIR=folder -DICON=file -DOUTFILE=file vellumor.nsi
; and run silently with /S; the uninstaller likewise.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumor"

Name "Vellumor"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Vellumor"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Vellumor"
VIAddVersionKey "FileDescription" "Vellumor installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "© 2025 Vellumor"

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
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    Delete "$INSTDIR\vellumor.exe"
    Delete "$INSTDIR\vellumor-cli.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vellumor.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; Written by the window, for the user who started it.
    DeleteRegKey HKCU "Software\Classes\*\shell\Crypt"
SectionEnd
