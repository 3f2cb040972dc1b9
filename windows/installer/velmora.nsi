; Velmora's per-user installer (NSIS, a 64-bit Unicode installer like the program).
;
;   makensis -DSTAGE=<folder holding Velmora.exe and its files> -DVERSION=1.0.6
;            -DOUTFILE=<installer.exe> [-DICON=<velmora.ico>] <this folder>/velmora.nsi
;
; with absolute paths (makensis works in the script's folder); bash runs
; stage-files.sh beside it while the script is compiled, and record.nsh
; beside it holds the rules for reading the record of installed files.
;
; It takes the switches the update installer passes:
;   /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR=<installation folder>
; (/VERYSILENT is taken as /SILENT), and NSIS's own /S and /D=. A folder
; named by /DIR= or /D= is used as given; only without one does a later
; install go where the last one went. It writes the uninstall key that the
; update hand-off reads the installation folder from:
;   HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\<APP_ID>_is1
;   value InstallLocation, the folder with a trailing backslash.
;
; It installs only into an empty or new folder or over an earlier Velmora
; installation, never into a drive's root or a system or shell folder; a
; silent run refuses with exit code 3 (root, system or shell folder) or 4
; (a folder holding other files), which the update installer reports.
; Every file and folder it writes is recorded in uninstall-files.txt
; (UTF-16LE lines: the header "# Velmora uninstall record 1", then "F name"
; and "D folder", relative to the installation folder, folders deepest
; first, then the folders it made for the installation folder as "D .",
; "D ..", ...; how many of those lie above it is kept per installation
; folder in HKCU\Software\Velmora\Installations, and no more are used). A
; folder holding files is an earlier installation only by that header (or,
; for an installation older than the header, by Velmora.exe and
; uninstall.exe). An update removes what the earlier release recorded and
; this one no longer ships, and the uninstaller removes only what the record
; names, never through a link or junction, and leaves every other file. A
; record is read as outside input: a line is used only when it names a plain
; relative path below the installation folder (or is one of the folder lines
; above it); any other line is skipped and what it names is left alone.

Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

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
!define RECORD "uninstall-files.txt"
; The record's first line: whose record it is and its format.
!define RECORD_HEADER "# Velmora uninstall record 1"
!define REFUSED_SYSTEM 3
!define REFUSED_FOREIGN 4
!define REFUSED_SYSTEM_TEXT "드라이브의 맨 위 폴더나 Windows, Program Files, 사용자, 바탕 화면, 문서 폴더에는 설치할 수 없습니다. 벨모라만 쓸 폴더를 선택하세요."
!define REFUSED_FOREIGN_TEXT "이 폴더에는 다른 파일이 있어 설치할 수 없습니다. 빈 폴더나 벨모라가 설치된 폴더를 선택하세요."

; The program folder's files and folders, listed when the script is compiled.
!tempfile STAGE_FILES
!system 'bash "${__FILEDIR__}/stage-files.sh" "${STAGE}" "${STAGE_FILES}"' = 0
!include "${STAGE_FILES}"
!delfile "${STAGE_FILES}"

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

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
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

Var Told ; 1 when the command line names the folder (/D= or /DIR=)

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
        Call PlainFolder
        StrCpy $INSTDIR $R9
        StrCpy $Told 1
      ${EndIf}
    ${EndIf}
    ; /SUPPRESSMSGBOXES: every message box below has a silent default answer.
    ; /NORESTART and /SP-: this installer never restarts and never asks first.
  ${Loop}
FunctionEnd

; --- the installation folder ------------------------------------------------

; $R0 the folder, made absolute without a trailing backslash ("" when it
; cannot be); uses $R7 and $R8. NSIS's own GetFullPathName gives "" for a
; folder not made yet.
Function FullFolder
  System::Call "kernel32::GetFullPathNameW(w R0, i ${NSIS_MAX_STRLEN}, w .R7, p 0) i .R8"
  ${If} $R8 <= 0
  ${OrIf} $R8 >= ${NSIS_MAX_STRLEN}
    StrCpy $R7 ""
  ${EndIf}
  StrCpy $R0 $R7
  ${Do}
    StrCpy $R7 $R0 1 -1
    ${If} $R7 != "\"
      ${Break}
    ${EndIf}
    StrCpy $R0 $R0 -1
  ${Loop}
FunctionEnd

!macro REFUSE_SHELL_FOLDER folder
  StrCpy $R0 "${folder}"
  Call FullFolder
  ${If} $R0 != ""
  ${AndIf} $R0 == $R2
    StrCpy $R9 ${REFUSED_SYSTEM}
  ${EndIf}
!macroend

; $R9 a folder as given, made the folder Windows reads (before it goes into
; $INSTDIR, which drops "/", "?" and ":"): "/" is "\", "\\?\C:\x" and "\\.\C:\x"
; are "C:\x", "\\?\UNC\server\share" is "\\server\share", so that the refusals
; see every spelling of a folder; any other device path becomes "", which
; is refused. Uses $R3 to $R6.
Function PlainFolder
  StrCpy $R3 ""
  StrLen $R4 $R9
  StrCpy $R5 0
  ${DoWhile} $R5 < $R4
    StrCpy $R6 $R9 1 $R5
    ${If} $R6 == "/"
      StrCpy $R6 "\"
    ${EndIf}
    StrCpy $R3 "$R3$R6"
    IntOp $R5 $R5 + 1
  ${Loop}
  StrCpy $R9 $R3
  StrCpy $R4 $R9 4
  ${If} $R4 == "\\?\"
  ${OrIf} $R4 == "\\.\"
    StrCpy $R9 $R9 "" 4
    StrCpy $R4 $R9 4
    StrCpy $R5 $R9 1 1
    ${If} $R4 == "UNC\"
      StrCpy $R9 $R9 "" 4
      StrCpy $R9 "\\$R9"
    ${ElseIf} $R5 != ":"
      StrCpy $R9 ""
    ${EndIf}
  ${EndIf}
FunctionEnd

; Whether $INSTDIR may take the program: $R9 0, or the refusal's exit code.
; $INSTDIR is made absolute.
Function CheckFolder
  StrCpy $R9 $INSTDIR
  Call PlainFolder
  StrCpy $INSTDIR $R9
  StrCpy $R9 0
  ; Only a full path: NSIS drops the backslash of "C:\" from $INSTDIR, and
  ; "C:" or a relative path would name the current folder.
  StrCpy $R3 $INSTDIR 1 1
  StrCpy $R4 $INSTDIR 1 2
  StrCpy $R5 $INSTDIR 2
  ${If} $R5 != "\\"
    ${If} $R3 != ":"
    ${OrIf} $R4 != "\"
      StrCpy $R9 ${REFUSED_SYSTEM}
      Return
    ${EndIf}
  ${EndIf}
  StrCpy $R0 $INSTDIR
  Call FullFolder
  StrCpy $R2 $R0
  StrCpy $R3 $R2 1 1
  StrCpy $R4 $R2 2
  StrLen $R5 $R2
  ${If} $R3 == ":"
    ; "C:" alone is the drive's root; "C:x" would be relative.
    StrCpy $R3 $R2 1 2
    ${If} $R5 <= 2
    ${OrIf} $R3 != "\"
      StrCpy $R9 ${REFUSED_SYSTEM}
    ${EndIf}
  ${ElseIf} $R4 == "\\"
    ; \\server\share is a network drive's root: a folder below it is needed.
    StrCpy $R3 0
    IntOp $R5 $R5 - 1
    ${ForEach} $R6 2 $R5 + 1
      StrCpy $R4 $R2 1 $R6
      ${If} $R4 == "\"
        IntOp $R3 $R3 + 1
      ${EndIf}
    ${Next}
    ${If} $R3 < 2
      StrCpy $R9 ${REFUSED_SYSTEM}
    ${EndIf}
  ${Else}
    StrCpy $R9 ${REFUSED_SYSTEM}
  ${EndIf}
  ${If} $R9 != 0
    Return
  ${EndIf}
  !insertmacro REFUSE_SHELL_FOLDER $WINDIR
  !insertmacro REFUSE_SHELL_FOLDER $SYSDIR
  !insertmacro REFUSE_SHELL_FOLDER $PROGRAMFILES32
  !insertmacro REFUSE_SHELL_FOLDER $PROGRAMFILES64
  !insertmacro REFUSE_SHELL_FOLDER $PROFILE
  !insertmacro REFUSE_SHELL_FOLDER $DESKTOP
  !insertmacro REFUSE_SHELL_FOLDER $DOCUMENTS
  !insertmacro REFUSE_SHELL_FOLDER $APPDATA
  !insertmacro REFUSE_SHELL_FOLDER $LOCALAPPDATA
  ${If} $R9 != 0
    Return
  ${EndIf}
  StrCpy $INSTDIR $R2
  ; A folder that holds anything must hold an earlier installation.
  ${If} ${FileExists} "$R2\*.*"
    StrCpy $R3 0
    FindFirst $R4 $R5 "$R2\*.*"
    ${DoWhile} $R5 != ""
      ${If} $R5 != "."
      ${AndIf} $R5 != ".."
        StrCpy $R3 1
        ${Break}
      ${EndIf}
      FindNext $R4 $R5
    ${Loop}
    FindClose $R4
    ${If} $R3 == 1
      ; A record of another program's with the same name proves nothing: the
      ; header does, or (an installation older than it) the program and its
      ; uninstaller.
      StrCpy $R3 0
      ClearErrors
      FileOpen $R4 "$R2\${RECORD}" r
      ${IfNot} ${Errors}
        FileReadUTF16LE $R4 $R5
        FileClose $R4
        ${If} $R5 S== "${RECORD_HEADER}$\r$\n"
          StrCpy $R3 1
        ${EndIf}
      ${EndIf}
      ${If} $R3 == 0
        ${IfNot} ${FileExists} "$R2\Velmora.exe"
        ${OrIfNot} ${FileExists} "$R2\uninstall.exe"
          StrCpy $R9 ${REFUSED_FOREIGN}
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${ElseIf} ${FileExists} "$R2"
    StrCpy $R9 ${REFUSED_FOREIGN}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckFolder
  ${If} $R9 == ${REFUSED_SYSTEM}
    MessageBox MB_ICONSTOP|MB_OK "${REFUSED_SYSTEM_TEXT}"
    Abort
  ${ElseIf} $R9 == ${REFUSED_FOREIGN}
    MessageBox MB_ICONSTOP|MB_OK "${REFUSED_FOREIGN_TEXT}"
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  StrCpy $Told 0
  ; NSIS cuts " /D=<folder>" (always the last switch) off $CMDLINE, and puts
  ; its default in $INSTDIR for a folder it cannot take as it stands
  ; ("C:/Tools"); the process's own command line still holds the folder.
  System::Call "kernel32::GetCommandLineW() t .R0"
  StrLen $R1 $CMDLINE
  StrCpy $R2 $R0 4 $R1
  IntOp $R1 $R1 + 4
  StrCpy $R9 $R0 "" $R1
  ${If} $R2 S== " /D="
  ${AndIf} $R9 != ""
    Call PlainFolder
    StrCpy $INSTDIR $R9
    StrCpy $Told 1
  ${EndIf}
  Call ReadSwitches
  ; A later install goes where the last one went unless told otherwise.
  ${If} $Told == 0
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ; A silent run cannot ask again: it refuses with an exit code.
  ${If} ${Silent}
    Call CheckFolder
    ${If} $R9 != 0
      SetErrorLevel $R9
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; --- the record of installed files ------------------------------------------

!include "${__FILEDIR__}/record.nsh"

; Puts "$INSTDIR\${RECORD}.new" in the record's place in one step.
!macro REPLACE_RECORD
  StrCpy $R0 "$INSTDIR\${RECORD}.new"
  StrCpy $R1 "$INSTDIR\${RECORD}"
  ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
  System::Call "kernel32::MoveFileExW(w R0, w R1, i 9) i .R2"
  ${If} $R2 == 0
    Abort "${RECORD}"
  ${EndIf}
!macroend

Var Created ; how many folders up from $INSTDIR this install makes
Var Earlier ; 1 when $INSTDIR holds an installation made without a record

; Before any file is written the record names everything this install may
; leave behind: this release's files and folders, the earlier record's, and
; the folders made for it.
Function WriteFullRecord
  ClearErrors
  FileOpen $R9 "$INSTDIR\${RECORD}.new" w
  ${If} ${Errors}
    Abort "${RECORD}"
  ${EndIf}
  FileWriteUTF16LE $R9 "${RECORD_HEADER}$\r$\n"
  !insertmacro VELMORA_RECORD_FILES
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ; Twice: the earlier release's own lines, then the folders above.
    ${ForEach} $3 1 2 + 1
      FileOpen $1 "$INSTDIR\${RECORD}" r
      ${Do}
        ClearErrors
        FileReadUTF16LE $1 $0
        ${If} ${Errors}
          ${Break}
        ${EndIf}
        !insertmacro TRIM_LINE
        StrCpy $R0 $0
        Call RecordLine
        ${If} $R1 != $3
          ${Continue}
        ${EndIf}
        ${If} $3 == 1
          Call IsShipped
          ${If} $R1 == 1
            ${Continue}
          ${EndIf}
        ${EndIf}
        FileWriteUTF16LE $R9 "$0$\r$\n"
      ${Loop}
      FileClose $1
    ${Next}
  ${Else}
    ${If} $Earlier == 1
      FileWriteUTF16LE $R9 "D .$\r$\n"
    ${EndIf}
    StrCpy $0 "."
    ${ForEach} $3 1 $Created + 1
      FileWriteUTF16LE $R9 "D $0$\r$\n"
      ${If} $0 == "."
        StrCpy $0 ".."
      ${Else}
        StrCpy $0 "$0\.."
      ${EndIf}
    ${Next}
  ${EndIf}
  FileClose $R9
  !insertmacro REPLACE_RECORD
FunctionEnd

; Once this release is in place: what an earlier release recorded and this
; one does not ship is removed, unless it lies behind a link, and the record
; keeps only what is still there.
Function PruneRecord
  FileOpen $1 "$INSTDIR\${RECORD}" r
  FileOpen $R9 "$INSTDIR\${RECORD}.new" w
  FileWriteUTF16LE $R9 "${RECORD_HEADER}$\r$\n"
  ${Do}
    ClearErrors
    FileReadUTF16LE $1 $0
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    !insertmacro TRIM_LINE
    StrCpy $R0 $0
    Call RecordLine
    ${If} $R1 == 0
      ${Continue}
    ${ElseIf} $R1 == 1
      Call IsShipped
    ${EndIf}
    ${If} $R1 == 0
      Call ThroughLink
      ${If} $R1 == 1
        ${Continue}
      ${EndIf}
      StrCpy $R0 $0 "" 2
      StrCpy $R1 $0 1
      ${If} $R1 == "F"
        Delete "$INSTDIR\$R0"
      ${Else}
        RMDir "$INSTDIR\$R0"
      ${EndIf}
      ${IfNot} ${FileExists} "$INSTDIR\$R0"
        ${Continue}
      ${EndIf}
    ${EndIf}
    FileWriteUTF16LE $R9 "$0$\r$\n"
  ${Loop}
  FileClose $1
  FileClose $R9
  !insertmacro REPLACE_RECORD
FunctionEnd

; --- install and uninstall --------------------------------------------------

Section "Velmora"
  ; The folders this install makes, counted before it makes them.
  StrCpy $Created 0
  StrCpy $0 $INSTDIR
  ${DoUntil} ${FileExists} "$0\*.*"
    IntOp $Created $Created + 1
    ${GetParent} $0 $0
    ${If} $0 == ""
      ${Break}
    ${EndIf}
  ${Loop}
  StrCpy $Earlier 0
  ${If} ${FileExists} "$INSTDIR\Velmora.exe"
  ${AndIfNot} ${FileExists} "$INSTDIR\${RECORD}"
    StrCpy $Earlier 1
  ${EndIf}
  ; The folders above $INSTDIR that are this installation's: an update keeps
  ; what the first install made, a new installation counts its own.
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    Call ReadAbove
  ${ElseIf} $Created > 1
    IntOp $Above $Created - 1
  ${Else}
    StrCpy $Above 0
  ${EndIf}
  CreateDirectory "$INSTDIR"
  Call WriteFullRecord
  !insertmacro VELMORA_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call PruneRecord

  SetRegView 64
  WriteRegDWORD HKCU "${FOLDERS_KEY}" "$INSTDIR" $Above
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

Var Skipped ; the record's lines the uninstaller did not use

; $3 "F" or "D": removes the record's files or folders, read from its copy.
Function un.RemoveRecorded
  FileOpen $1 "$PLUGINSDIR\record" r
  ${Do}
    ClearErrors
    FileReadUTF16LE $1 $0
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    !insertmacro TRIM_LINE
    ${If} $0 == ""
    ${OrIf} $0 S== "${RECORD_HEADER}"
      ${Continue}
    ${EndIf}
    StrCpy $R0 $0
    Call un.RecordLine
    ${If} $R1 == 0
      ${If} $3 == "F"
        IntOp $Skipped $Skipped + 1
      ${EndIf}
      ${Continue}
    ${EndIf}
    StrCpy $R2 $0 1
    ${If} $R2 != $3
      ${Continue}
    ${EndIf}
    ${If} $R1 == 1
      Call un.ThroughLink
    ${Else}
      Call un.MadeFolderIsLink
    ${EndIf}
    ${If} $R1 == 1
      ${Continue}
    ${EndIf}
    StrCpy $R0 $0 "" 2
    ${If} $3 == "F"
      Delete "$INSTDIR\$R0"
    ${ElseIf} $R0 == "."
      RMDir "$INSTDIR"
    ${Else}
      RMDir "$INSTDIR\$R0"
    ${EndIf}
  ${Loop}
  FileClose $1
FunctionEnd

Section "Uninstall"
  SetRegView 64
  ; Not inside the folder it removes.
  SetOutPath "$TEMP"
  Call un.ReadAbove
  Delete "$SMPROGRAMS\Velmora.lnk"
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    InitPluginsDir
    CopyFiles /SILENT "$INSTDIR\${RECORD}" "$PLUGINSDIR\record"
    StrCpy $Skipped 0
    StrCpy $3 "F"
    Call un.RemoveRecorded
    ${If} $Skipped != 0
      DetailPrint "설치 기록에서 설치 폴더 안의 이름이 아닌 줄 $Skipped개는 건너뛰었습니다."
    ${EndIf}
    Delete "$INSTDIR\${RECORD}"
    Delete "$INSTDIR\uninstall.exe"
    ; Twice: a folder kept from an earlier release may sit below a later one's.
    StrCpy $3 "D"
    Call un.RemoveRecorded
    Call un.RemoveRecorded
  ${Else}
    MessageBox MB_ICONEXCLAMATION|MB_OK "설치 기록(${RECORD})이 없어 프로그램 파일은 지우지 않았습니다: $INSTDIR" /SD IDOK
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "${FOLDERS_KEY}" "$INSTDIR"
  DeleteRegKey /ifempty HKCU "${FOLDERS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Velmora"
SectionEnd
