; The Brevix installer: per user, no administrator rights. Built by scripts/package-windows, which
; defines VERSION, SOURCE (the folder with brevix.exe, the fonts and their licences) and OUTFILE,
; and ICON, HEADER_BMP and WIZARD_BMP when it has them.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "Brevix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevix"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brevix"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Brevix ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 The Brevix developers"
!ifdef HEADER_BMP
    !define MUI_HEADERIMAGE
    !define MUI_HEADERIMAGE_RIGHT
    !define MUI_HEADERIMAGE_BITMAP "${HEADER_BMP}"
    !define MUI_HEADERIMAGE_UNBITMAP "${HEADER_BMP}"
!endif
!ifdef WIZARD_BMP
    !define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
    !define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!endif
!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif

; The option's whole name fits when the list has the page's width, its description below it.
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\brevix.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Brevix now"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Brevix" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${SOURCE}/brevix.exe"
    File "${SOURCE}/Teko-Light.ttf"
    File "${SOURCE}/Teko-OFL.txt"
    File "${SOURCE}/Outfit-ExtraLight.ttf"
    File "${SOURCE}/Outfit-OFL.txt"
    File "${SOURCE}/README.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Brevix.lnk" "$INSTDIR\brevix.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Brevix developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brevix.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Off unless chosen; a silent install turns it on with /AUTOSTART. At sign-in Brevix starts as the
; Linux autostart entry does: hidden in the notification area, with expansion on.
Section /o "Start Brevix when I sign in" SecAutostart
    WriteRegStr HKCU "${RUN_KEY}" "Brevix" '"$INSTDIR\brevix.exe" --hidden --enable'
SectionEnd

Function .onInit
    SetShellVarContext current
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/AUTOSTART" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecAutostart} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Brevix, its two fonts and a Start-menu shortcut."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Start Brevix in the background each time you sign in to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Deletes one installed file, adding its name to $R1 when it stays (Windows keeps a file in use).
!macro RemoveFile NAME
    Delete "$INSTDIR\${NAME}"
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        StrCpy $R1 "$R1$\r$\n${NAME}"
    ${EndIf}
!macroend

; brevix.exe cannot be removed while it runs: Brevix is asked to quit first (brevix.exe --quit
; returns once it has ended). A copy that still runs, one that did not answer or that keeps another
; data file, keeps everything in place: nothing is removed and nothing is reported done.
Function un.RemoveProgram
    ask:
    ${If} ${FileExists} "$INSTDIR\brevix.exe"
        ExecWait '"$INSTDIR\brevix.exe" --quit' $0
    ${EndIf}
    ; The process ends just after it lets go of its lock; Windows frees its file a moment later.
    StrCpy $R2 0
    retry:
    Delete "$INSTDIR\brevix.exe"
    ${If} ${FileExists} "$INSTDIR\brevix.exe"
        IntOp $R2 $R2 + 1
        ${If} $R2 < 20
            Sleep 250
            Goto retry
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Brevix is still running and did not quit when asked, so nothing was removed.$\r$\n$\r$\nQuit Brevix (right-click its icon in the notification area and choose Quit), then press Retry." \
            /SD IDCANCEL IDRETRY ask
        SetErrorLevel 2
        Abort "Brevix is still running, so nothing was removed. Quit it and run the uninstaller again."
    ${EndIf}
FunctionEnd

; The user's shortcuts (.brevix_data.json in the profile folder) are theirs: never touched here.
Section "Uninstall"
    Call un.RemoveProgram
    StrCpy $R1 ""
    !insertmacro RemoveFile "Teko-Light.ttf"
    !insertmacro RemoveFile "Teko-OFL.txt"
    !insertmacro RemoveFile "Outfit-ExtraLight.ttf"
    !insertmacro RemoveFile "Outfit-OFL.txt"
    !insertmacro RemoveFile "README.txt"
    Delete "$SMPROGRAMS\Brevix.lnk"
    DeleteRegValue HKCU "${RUN_KEY}" "Brevix"
    ${If} $R1 != ""
        SetErrorLevel 2
        MessageBox MB_OK|MB_ICONSTOP "These files of Brevix could not be removed from $INSTDIR:$R1" /SD IDOK
        Abort "Brevix was not removed completely."
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
