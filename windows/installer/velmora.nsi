; Velmora's per-user installer (NSIS, a 64-bit Unicode installer like the program).
;
;   makensis -DSTAGE=<folder holding Velmora.exe and its files> -DVERSION=1.0.6
;            -DOUTFILE=<installer.exe> [-DICON=<velmora.ico>] velmora.nsi
;
; It takes the switches the update installer passes:
;   /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR=<installation folder>
; (/VERYSILENT is taken as /SILENT), and NSIS's own /S and /D=. It writes the
; uninstall key that the update hand-off reads the installation folder from:
;   HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\<APP_ID>_is1
;   value InstallLocation, the folder with a trailing backslash.

Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"

!ifndef STAGE
  !error "STAGE must name the folder with the program's files"
!endif
!ifndef VERSION
  !error "VERSION must give the release version, e.g. 1.0.6"
!endif
!ifndef OUTFILE
  !define OUTFILE "Velmora-${VERSION}-setup.exe"
!endif

; The application id of release_info (foundation/release_info.cpp).
!define APP_ID "{5E0C91B2-3F47-4A8D-B6E1-0D29C7A4F813}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}_is1"

Name "Velmora"
OutFile "${OUTFILE}"
; Per user: no elevation, a folder the user owns.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Velmora"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductName" "Velmora"
VIAddVersionKey /LANG=1042 "CompanyName" "Velmora"
VIAddVersionKey /LANG=1042 "LegalCopyright" "Velmora"
VIAddVersionKey /LANG=1042 "FileDescription" "Velmora Setup"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}.0"
!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

; --- the command line -------------------------------------------------------

; One argument of $CMDLINE after the program's name, by the Windows rules:
; blanks outside quotes end an argument; 2n backslashes before a quote give n
; and the quote opens or closes; 2n+1 give n and a literal quote.
; In: $R0 the command line, $R1 the position. Out: $R2 the argument ("" and
; $R1 at the end when none is left).
Function NextArgument
  StrLen $R3 $R0
  StrCpy $R2 ""
  ; Skip blanks.
  ${DoWhile} $R1 < $R3
    StrCpy $R4 $R0 1 $R1
    ${If} $R4 != " "
    ${AndIf} $R4 != "$\t"
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  StrCpy $R5 0 ; inside quotes
  StrCpy $R6 0 ; backslashes waiting
  ${DoWhile} $R1 < $R3
    StrCpy $R4 $R0 1 $R1
    ${If} $R4 == "\"
      IntOp $R6 $R6 + 1
    ${ElseIf} $R4 == '"'
      IntOp $R7 $R6 / 2
      ${ForEach} $R8 1 $R7 + 1
        StrCpy $R2 "$R2\"
      ${Next}
      IntOp $R7 $R6 % 2
      ${If} $R7 == 1
        StrCpy $R2 '$R2"'
      ${Else}
        IntOp $R5 1 - $R5
      ${EndIf}
      StrCpy $R6 0
    ${Else}
      ${ForEach} $R8 1 $R6 + 1
        StrCpy $R2 "$R2\"
      ${Next}
      StrCpy $R6 0
      ${If} $R5 == 0
        ${If} $R4 == " "
        ${OrIf} $R4 == "$\t"
          ${Break}
        ${EndIf}
      ${EndIf}
      StrCpy $R2 "$R2$R4"
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  ${ForEach} $R8 1 $R6 + 1
    StrCpy $R2 "$R2\"
  ${Next}
FunctionEnd

; The update installer's switches (NSIS compares case-insensitively, as
; those switches are meant).
Function ReadSwitches
  StrCpy $R0 $CMDLINE
  StrCpy $R1 0
  Call NextArgument ; the program's own name
  ${Do}
    Call NextArgument
    ${If} $R2 == ""
      ${Break}
    ${EndIf}
    StrCpy $R9 $R2 5
    ${If} $R2 == "/SILENT"
    ${OrIf} $R2 == "/VERYSILENT"
      SetSilent silent
    ${ElseIf} $R9 == "/DIR="
      StrCpy $R9 $R2 "" 5
      ${If} $R9 != ""
        StrCpy $INSTDIR $R9
      ${EndIf}
    ${EndIf}
    ; /SUPPRESSMSGBOXES: every message box below has a silent default answer.
    ; /NORESTART and /SP-: this installer never restarts and never asks first.
  ${Loop}
FunctionEnd

Function .onInit
  SetRegView 64
  ; A later install goes where the last one went unless told otherwise.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
  Call ReadSwitches
FunctionEnd

; --- install and uninstall --------------------------------------------------

Section "Velmora"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetRegView 64
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velmora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Velmora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  CreateShortCut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\Velmora.exe"
SectionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$SMPROGRAMS\Velmora.lnk"
  ; Only a folder that holds the program is removed whole.
  ${If} ${FileExists} "$INSTDIR\Velmora.exe"
    RMDir /r "$INSTDIR"
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
