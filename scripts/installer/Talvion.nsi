; The Windows installer: Talvion.exe for the whole machine, and "Sonavel VST.dll" for 32-bit and
; 64-bit plug-in hosts. scripts/dist.sh builds it with Debian's makensis:
;   makensis -DVERSION=1.0 -DVERSION_QUAD=1.0.0.0 -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> Talvion.nsi
; The stage folder holds Talvion.exe, LICENSE.txt, THIRD-PARTY.txt, x86\ and x64\.
;
; A silent install (/S) puts the DLLs into the common VST 2 folder of each architecture, or into
; the folders given as /VST64=<folder> and /VST32=<folder>. The installer writes nothing under the
; keys that the loader reads (HKCU\SOFTWARE\Arvenon): those belong to the host applications.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvion"
!define LOADER "Sonavel VST.dll"

Name "Talvion ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Talvion"
BrandingText "Talvion ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey ProductName "Talvion"
VIAddVersionKey CompanyName "Korvan"
VIAddVersionKey FileDescription "Talvion ${VERSION} setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey LegalCopyright "GNU General Public License, version 3 or later"

; The VST 2 folders that the DLLs go into.
Var vst64Folder
Var vst32Folder

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Sonavel VST for 64-bit hosts"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the VST 2 folder of your 64-bit plug-in hosts."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup copies the 64-bit ${LOADER} into this folder. A 64-bit host finds it there once it scans the folder for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 folder (64-bit)"
!define MUI_DIRECTORYPAGE_VARIABLE $vst64Folder
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Sonavel VST for 32-bit hosts"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the VST 2 folder of your 32-bit plug-in hosts."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup copies the 32-bit ${LOADER} into this folder. A 32-bit host finds it there once it scans the folder for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 folder (32-bit)"
!define MUI_DIRECTORYPAGE_VARIABLE $vst32Folder
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Talvion.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Talvion needs a 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all

    StrCpy $vst64Folder "$PROGRAMFILES64\Steinberg\VstPlugins"
    StrCpy $vst32Folder "$PROGRAMFILES32\Steinberg\VstPlugins"

    Push "/VST64="
    Call folderOption
    ${If} $R0 != ""
        StrCpy $vst64Folder $R0
    ${EndIf}
    Push "/VST32="
    Call folderOption
    ${If} $R0 != ""
        StrCpy $vst32Folder $R0
    ${EndIf}
FunctionEnd

; Takes an option such as /VST64= from the stack and sets $R0 to its folder on the command line, or
; to nothing when it is not there. A folder with blanks arrives quoted in either of two ways:
; "/VST64=D:\VST 64" from PowerShell and from programs that quote each argument, /VST64="D:\VST 64"
; as typed in cmd. NSIS's own GetOptions skips the first kind whole.
Function folderOption
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    ${GetParameters} $1
    StrLen $2 $0
    StrCpy $3 0
    StrCpy $R0 ""

    find:
        StrCpy $4 $1 $2 $3
        StrCmp $4 "" done
        StrCmp $4 $0 found
        IntOp $3 $3 + 1
        Goto find

    found:
        ; $5: whether the folder ends at a quotation mark rather than at the next option.
        StrCpy $5 0
        ${If} $3 > 0
            IntOp $4 $3 - 1
            StrCpy $4 $1 1 $4
            ${If} $4 == '"'
                StrCpy $5 1
            ${EndIf}
        ${EndIf}
        IntOp $3 $3 + $2
        StrCpy $1 $1 "" $3
        StrCpy $4 $1 1
        ${If} $5 == 0
        ${AndIf} $4 == '"'
            StrCpy $5 1
            StrCpy $1 $1 "" 1
        ${EndIf}
        StrCpy $3 0

    scan:
        StrCpy $4 $1 1 $3
        StrCmp $4 "" take
        ${If} $5 == 1
            StrCmp $4 '"' take
        ${Else}
            StrCpy $4 $1 2 $3
            StrCmp $4 " /" take
        ${EndIf}
        IntOp $3 $3 + 1
        Goto scan

    take:
        StrCpy $R0 $1 $3

    done:
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

Section "Talvion"
    SetOutPath "$INSTDIR"
    File "${STAGE}\Talvion.exe"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\THIRD-PARTY.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Talvion.lnk" "$INSTDIR\Talvion.exe"

    ; The loader derives its plug-in name from its own file name, so it keeps the shipped one.
    SetOutPath "$vst64Folder"
    File "/oname=${LOADER}" "${STAGE}\x64\${LOADER}"
    SetOutPath "$vst32Folder"
    File "/oname=${LOADER}" "${STAGE}\x86\${LOADER}"
    SetOutPath "$INSTDIR"

    ; The uninstaller reads back where the DLLs went.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Talvion ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvan"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Talvion.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst64Folder" "$vst64Folder"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst32Folder" "$vst32Folder"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst64Folder"
    ${If} $0 != ""
        Delete "$0\${LOADER}"
    ${EndIf}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst32Folder"
    ${If} $0 != ""
        Delete "$0\${LOADER}"
    ${EndIf}

    Delete "$SMPROGRAMS\Talvion.lnk"
    Delete "$INSTDIR\Talvion.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
