; The Windows installer of Relaywatch: rwatch.exe into a folder the user chooses (the host's
; program folder is offered when UI-View32's "Program Folder" setting is found), a Start-menu
; entry and an uninstaller that leaves the user's station list, header log and history alone.
;
; Built by makensis from the cross build (windows/CMakeLists.txt, target windows-package):
;   makensis -DRWATCH_EXE=path\to\rwatch.exe -DOUTFILE=path\to\setup.exe rwatch.nsi
; Silent use: setup.exe /S [/D=C:\Folder] and rwatch-uninstall.exe /S.

; A 64-bit installer for the 64-bit program (and for systems that run only 64-bit programs, such
; as a Wine with no 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef RWATCH_EXE
  !error "RWATCH_EXE (the path of the built rwatch.exe) is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "rwatch-1.00-setup.exe"
!endif

!define PRODUCT "Relaywatch?"
!define VERSION_TEXT "1.00"
!define UNINSTALLER "rwatch-uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Relaywatch"
; Where the host keeps its own settings for the user; "Program Folder" ends with a backslash.
!define HOST_SETTINGS "Software\VB and VBA Program Settings\Peak Systems\UI-View32"

!include "MUI2.nsh"
!include "LogicLib.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The add-on writes its files beside rwatch.exe, so it goes where the user may write: no
; elevation, the uninstaller's entry is the user's own.
RequestExecutionLevel user
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION_TEXT}"

VIProductVersion "1.0.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey "FileVersion" "${VERSION_TEXT}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "${PRODUCT} By Orrinfold"

!define MUI_ICON "..\rwatch.ico"
!define MUI_UNICON "..\rwatch.ico"
!define MUI_ABORTWARNING

!define MUI_DIRECTORYPAGE_TEXT_TOP "Relaywatch keeps its station list (rwatch.lst) and header log (rwatch.log) beside rwatch.exe, so choose a folder you can write to. When UI-View32's program folder is known it is offered here: Relaywatch reads the position files STNPOS.OUT and STNPOS.ALI from its own folder."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\rwatch.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Relaywatch (it registers itself with UI-View32)"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; /D= on the command line has set $INSTDIR already; otherwise offer the host's folder.
  ${If} $INSTDIR == ""
    ClearErrors
    ReadRegStr $0 HKCU "${HOST_SETTINGS}" "Program Folder"
    ${If} ${Errors}
    ${OrIf} $0 == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Relaywatch"
    ${Else}
      ; Without its trailing backslash.
      StrCpy $1 $0 1 -1
      ${If} $1 == "\"
        StrCpy $0 $0 -1
      ${EndIf}
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Relaywatch" SectionMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=rwatch.exe" "${RWATCH_EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "$SMPROGRAMS\Relaywatch"
  CreateShortcut "$SMPROGRAMS\Relaywatch\Relaywatch.lnk" "$INSTDIR\rwatch.exe" "" "$INSTDIR\rwatch.exe" 0
  CreateShortcut "$SMPROGRAMS\Relaywatch\Uninstall Relaywatch.lnk" "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\rwatch.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMajor" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMinor" 0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: rwatch.lst, rwatch.log, rwatch.db and a list saved
  ; aside stay, and so does the folder when they (or the host's files) are in it.
  Delete "$INSTDIR\rwatch.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Relaywatch\Relaywatch.lnk"
  Delete "$SMPROGRAMS\Relaywatch\Uninstall Relaywatch.lnk"
  RMDir "$SMPROGRAMS\Relaywatch"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
