; star290-setup.exe: star290 under Program Files, its Start-menu entries, an
; optional entry in the PATH of every user, and an uninstaller listed with the
; installed programs. Built by `make windows` (packaging/windows/installer.cmake),
; which defines on makensis's command line:
;   VERSION, VERSION_DOTTED  0.1 and 0.1.0.0
;   PUBLISHER, COPYRIGHT     for the version information and the programs list
;   ICON                     star290.ico
;   FILES, UNFILES           the lists installing and removing the programs'
;                            folder, made from what the zip holds
;   PATH_ENTRY               path_entry.exe, which edits the PATH
;   OUTFILE                  the installer to write
;
; Silent: star290-setup.exe /S [/D=C:\folder] installs every component that
; is ticked by default; uninstall.exe /S removes what it installed.

; A 64-bit installer, as the programs are: it starts on 64-bit Windows only,
; and sees the 64-bit registry and Program Files as they are.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\star290"
!define START_MENU "$SMPROGRAMS\star290"

Name "star290 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\star290"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "star290 ${VERSION}"

VIProductVersion "${VERSION_DOTTED}"
VIFileVersion "${VERSION_DOTTED}"
VIAddVersionKey /LANG=1033 "ProductName" "star290"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "star290 setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: the Start menu, the registry and the PATH.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "star290" section_programs
  SectionIn RO
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu: one line an entry.
  CreateDirectory "${START_MENU}"
  CreateShortcut "${START_MENU}\star290 command prompt.lnk" "$SYSDIR\cmd.exe" \
    '/k set "PATH=$INSTDIR;%PATH%" && cd /d "%USERPROFILE%" && star290 --help' \
    "$INSTDIR\star290.exe" 0 SW_SHOWNORMAL "" "A console where star290 runs"
  CreateShortcut "${START_MENU}\star290.lnk" "$INSTDIR\star290-gui.exe"
  CreateShortcut "${START_MENU}\star290 README.lnk" "$INSTDIR\README-windows.txt"

  ; Listed with the installed programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "star290"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\star290.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Add star290 to the PATH (type star290 in any new console)" section_path
  InitPluginsDir
  File "/oname=$PLUGINSDIR\path_entry.exe" "${PATH_ENTRY}"
  ExecWait '"$PLUGINSDIR\path_entry.exe" add "$INSTDIR"' $0
  ${If} $0 != 0
    DetailPrint "The PATH could not be changed; star290 runs from its folder or the Start menu."
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; Taken out of the PATH whether or not the installer put it there: an
  ; entry naming a folder that is gone serves nobody.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\path_entry.exe" "${PATH_ENTRY}"
  ExecWait '"$PLUGINSDIR\path_entry.exe" remove "$INSTDIR"' $0
  ${If} $0 != 0
    DetailPrint "The PATH could not be changed: take $INSTDIR out of it by hand."
  ${EndIf}

  RMDir /r "${START_MENU}"
  ; Only what the installer put there, so a folder chosen for it that holds
  ; other files keeps them.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
