; The Trellisk installer: per user, without elevation.
;
; makensis -DVERSION=1.2.3 -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe>
;          -DICON=<the program's icon> trellisk.nsi
;
; STAGE holds trellisk.exe and sdk\ (the developer files); installer/CMakeLists.txt
; fills it. Silent use:
;   setup.exe /S                  default choices: start with Windows, no developer files
;   setup.exe /S /AUTOSTART=0     no start with Windows (1 turns it on)
;   setup.exe /S /DEVFILES=1      with the developer files (0 leaves them out)
;   setup.exe /S /D=C:\Some Folder\Trellisk   another folder (last, unquoted)
; An upgrade keeps the earlier install's choices unless an option says otherwise.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | STAGE | OUTFILE | ICON
  !error "VERSION, STAGE, OUTFILE and ICON must be defined"
!endif

!define PRODUCT "Trellisk"
!define PUBLISHER "The Trellisk developers"
!define PROGRAM "trellisk.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where Windows records that the user turned a start-up program off.
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; The running program holds this event for as long as it lives.
!define CLOSE_EVENT "ORVA_TILT_DRV_CLOSE"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
Caption "${PRODUCT} Setup"
UninstallCaption "${PRODUCT} Uninstall"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Ends a running copy and waits until it is gone (at most about 10 s):
; "trellisk.exe /close" asks it to end and returns at once. A close that
; arrives while the program is still starting is lost, so it is asked again
; every second. Sets $0 to 1 when no copy runs any more, else 0.
!macro END_RUNNING_COPY UN
Function ${UN}EndRunningCopy
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    System::Call 'kernel32::OpenEventW(i 0x00100000, i 0, w "${CLOSE_EVENT}") p.r1'
    ${If} $1 P= 0
      StrCpy $0 1
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $2 >= 100
      StrCpy $0 0
      ${Break}
    ${EndIf}
    IntOp $1 $2 % 10
    ${If} $1 = 0
      ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
        ExecWait '"$INSTDIR\${PROGRAM}" /close'
      ${Else}
        ; A copy that runs from elsewhere: pulse its close event directly,
        ; as "/close" does.
        System::Call 'kernel32::OpenEventW(i 0x0002, i 0, w "${CLOSE_EVENT}") p.r1'
        ${If} $1 P<> 0
          System::Call 'kernel32::PulseEvent(p r1)'
          System::Call 'kernel32::CloseHandle(p r1)'
        ${EndIf}
      ${EndIf}
    ${EndIf}
    Sleep 100
    IntOp $2 $2 + 1
  ${Loop}
  Pop $2
  Pop $1
FunctionEnd

; Deletes a file that a program that just ended may still hold for a moment;
; tries for up to 5 s. Sets the error flag when the file stays.
Function ${UN}DeleteWhenFree
  Exch $0
  Push $1
  StrCpy $1 0
  ${Do}
    ClearErrors
    Delete "$0"
    ${IfNot} ${FileExists} "$0"
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 50
      SetErrors
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro END_RUNNING_COPY ""
!insertmacro END_RUNNING_COPY "un."

; The developer files, by name: the uninstaller and an upgrade without them
; remove exactly these and never anything else in the folder.
!macro REMOVE_DEVELOPER_FILES
  Delete "$INSTDIR\sdk\amlib.dll"
  Delete "$INSTDIR\sdk\amlib.h"
  Delete "$INSTDIR\sdk\libamlib.dll.a"
  Delete "$INSTDIR\sdk\list_devices.exe"
  Delete "$INSTDIR\sdk\list_devices.cpp"
  RMDir "$INSTDIR\sdk"
!macroend

Section "${PRODUCT} (required)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  Call EndRunningCopy
  ${If} $0 = 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is still running and could not be ended. Quit it from its tray icon and run the installer again." /SD IDOK
    Abort
  ${EndIf}
  Push "$INSTDIR\${PROGRAM}"
  Call DeleteWhenFree
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\${PROGRAM} cannot be replaced." /SD IDOK
    Abort
  ${EndIf}
  File "${STAGE}\${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
SectionEnd

Section "Start with Windows" SecAutostart
SectionEnd

Section /o "Developer files" SecDeveloper
  SetOutPath "$INSTDIR\sdk"
  File "${STAGE}\sdk\amlib.dll"
  File "${STAGE}\sdk\amlib.h"
  File "${STAGE}\sdk\libamlib.dll.a"
  File "${STAGE}\sdk\list_devices.exe"
  File "${STAGE}\sdk\list_devices.cpp"
SectionEnd

; Settings that follow the choices, and the uninstall entry.
Section "-Finish"
  ${If} ${SectionIsSelected} ${SecAutostart}
    WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\${PROGRAM}" /hide'
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecDeveloper}
    !insertmacro REMOVE_DEVELOPER_FILES
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function .onInit
  ; An earlier install: its choices are the defaults.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    ReadRegStr $1 HKCU "${RUN_KEY}" "${PRODUCT}"
    ${If} $1 == ""
      !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
    ${If} ${FileExists} "$0\sdk\amlib.h"
      !insertmacro SelectSection ${SecDeveloper}
    ${EndIf}
  ${EndIf}
  ; Options on the command line win.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "0"
      !insertmacro UnselectSection ${SecAutostart}
    ${Else}
      !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/DEVFILES=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "0"
      !insertmacro UnselectSection ${SecDeveloper}
    ${Else}
      !insertmacro SelectSection ${SecDeveloper}
    ${EndIf}
  ${EndIf}
FunctionEnd

; An interactive install starts the program from the finish page (shown); a
; silent one starts it in the tray, as Windows will at sign-in.
Function .onInstSuccess
  ${If} ${Silent}
    Exec '"$INSTDIR\${PROGRAM}" /hide'
  ${EndIf}
FunctionEnd

; NSIS runs the uninstaller from a copy in a folder of its own under the
; temporary folder ($TEMP\~nsuN.tmp\Un.exe), which cannot delete itself while
; it runs; it asks for the copy to go at the next restart, which needs
; administrator rights. A hidden command deletes that copy and its folder as
; soon as this process has let go of them (tried once a second, for at most a
; minute). Only that one file, and the folder only when it is then empty.
Function un.onUninstSuccess
  ${GetFileName} "$EXEDIR" $0
  StrCpy $0 $0 4
  ${GetParent} "$EXEDIR" $1
  ${If} $0 == "~nsu"
  ${AndIf} $1 == $TEMP
    ; The command's working folder must not be the one it removes.
    SetOutPath "$TEMP"
    ExecShell "" "$SYSDIR\cmd.exe" '/c for /l %i in (1,1,60) do @(ping -n 2 127.0.0.1 >nul & del /f /q "$EXEPATH" 2>nul & rmdir "$EXEDIR" 2>nul & if not exist "$EXEDIR" exit)' SW_HIDE
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.EndRunningCopy
  Push "$INSTDIR\${PROGRAM}"
  Call un.DeleteWhenFree
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\${PROGRAM} cannot be removed while it runs. Quit ${PRODUCT} from its tray icon and uninstall again." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro REMOVE_DEVELOPER_FILES
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files the user put there stay, and so does the folder.
  RMDir "$INSTDIR"
  ; The per-user programs folder, when it is left empty by this install.
  ${If} "$INSTDIR" == "$LOCALAPPDATA\Programs\${PRODUCT}"
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  Delete "${SHORTCUT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
