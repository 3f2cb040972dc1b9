; The rules for reading velmora.nsi's record of installed files
; (uninstall-files.txt), for the installer's update and the uninstaller
; alike: a record is outside input, so each line is checked before it is
; used. Included by velmora.nsi after LogicLib.

; Characters no record name may hold: path and drive separators other than
; "\", the wildcards of Delete and FindFirstFile (DOS "<", ">" and '"' too),
; "|", and control characters.
!define RECORD_REFUSED_CHARS '/:*?"<>|${U+1}${U+2}${U+3}${U+4}${U+5}${U+6}${U+7}${U+8}${U+9}${U+A}${U+B}${U+C}${U+D}${U+E}${U+F}${U+10}${U+11}${U+12}${U+13}${U+14}${U+15}${U+16}${U+17}${U+18}${U+19}${U+1A}${U+1B}${U+1C}${U+1D}${U+1E}${U+1F}${U+7F}'

; Where each installation keeps how many folders above it the first install
; made (a DWORD named by the installation folder): not in the record, which
; anyone who can write the folder can change, and not in the uninstall key,
; which the last installation alone owns.
!define FOLDERS_KEY "Software\Velmora\Installations"
Var Above ; how many folder lines above $INSTDIR ("D ..", "D ..\..", ...) are used

; Inside RecordLine: $R1 stays 0 when $R4 holds the string ${part}.
!macro REFUSE_PART part
  StrCpy $R6 "${part}"
  System::Call "shlwapi::StrStrW(w R4, w R6) p .R5"
  ${If} $R5 != 0
    Return
  ${EndIf}
!macroend

; $R0 a record line without its end. $R1:
;   1  "F name" or "D name" with a plain relative name: parts joined by "\",
;      none empty, "." or "..", no character of RECORD_REFUSED_CHARS, and
;      its full path below $INSTDIR;
;   2  a folder this install made for $INSTDIR: "D .", or "D ..", "D ..\..",
;      ... no more folders up than $Above;
;   0  anything else: the line is not used and what it names is left alone.
; Uses $R2 to $R8.
!macro RECORD_LINE un
Function ${un}RecordLine
  StrCpy $R1 0
  StrCpy $R2 $R0 2
  StrCpy $R3 $R0 "" 2
  ${If} $R2 S== "D "
    ${If} $R3 S== "."
      StrCpy $R1 2
      Return
    ${EndIf}
    StrCpy $R4 "\$R3"
    StrCpy $R7 0
    ${Do}
      StrCpy $R5 $R4 3
      ${If} $R5 S!= "\.."
        ${Break}
      ${EndIf}
      StrCpy $R4 $R4 "" 3
      IntOp $R7 $R7 + 1
    ${LoopUntil} $R4 == ""
    ${If} $R4 == ""
      ${If} $R7 <= $Above
        StrCpy $R1 2
      ${EndIf}
      Return
    ${EndIf}
  ${ElseIf} $R2 S!= "F "
    Return
  ${EndIf}
  StrCpy $R6 '${RECORD_REFUSED_CHARS}'
  System::Call "shlwapi::StrPBrkW(w R3, w R6) p .R5"
  ${If} $R5 != 0
    Return
  ${EndIf}
  StrCpy $R4 "\$R3\"
  !insertmacro REFUSE_PART "\\"
  !insertmacro REFUSE_PART "\.\"
  !insertmacro REFUSE_PART "\..\"
  ; What Windows makes of the name (trailing dots and blanks, device names)
  ; must still lie below the folder.
  StrCpy $R6 "$INSTDIR\$R3"
  System::Call "kernel32::GetFullPathNameW(w R6, i ${NSIS_MAX_STRLEN}, w .R7, p 0) i .R8"
  ${If} $R8 <= 0
  ${OrIf} $R8 >= ${NSIS_MAX_STRLEN}
    Return
  ${EndIf}
  StrCpy $R4 $INSTDIR
  System::Call "kernel32::GetFullPathNameW(w R4, i ${NSIS_MAX_STRLEN}, w .R6, p 0) i .R8"
  ${If} $R8 <= 0
  ${OrIf} $R8 >= ${NSIS_MAX_STRLEN}
    Return
  ${EndIf}
  StrLen $R8 "$R6\"
  StrCpy $R5 $R7 $R8
  StrCpy $R4 $R7 "" $R8
  ${If} $R5 == "$R6\"
  ${AndIf} $R4 != ""
    StrCpy $R1 1
  ${EndIf}
FunctionEnd
!macroend
!insertmacro RECORD_LINE ""
!insertmacro RECORD_LINE "un."

; $R6 a path: $R7 1 when it is a link or a junction (a reparse point whose
; tag is a name surrogate, or whose tag cannot be read), 0 when it is a file
; or folder (another reparse point, such as a synced folder's placeholder,
; is the file or folder it stands for), -1 when it is not there.
!macro LINK_KIND un
Function ${un}LinkKind
  Push $R8
  Push $R9
  System::Call "kernel32::GetFileAttributesW(w R6) i .R7"
  IntOp $R8 $R7 & 0x400
  ${If} $R7 != -1
  ${AndIf} $R8 != 0
    StrCpy $R7 1
    ; WIN32_FIND_DATAW: its tenth DWORD, dwReserved0, is the reparse tag.
    System::Alloc 592
    Pop $R8
    System::Call "kernel32::FindFirstFileW(w R6, p R8) p .R9"
    ${If} $R9 != -1
      System::Call "kernel32::FindClose(p R9)"
      System::Call "*$R8(i, i, i, i, i, i, i, i, i, i .R9)"
      ; A tag that reads 0 (Wine's, for a link the host made) stays a link.
      ${If} $R9 != 0
        IntOp $R9 $R9 & 0x20000000
        ${If} $R9 == 0
          StrCpy $R7 0
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Free $R8
  ${ElseIf} $R7 != -1
    StrCpy $R7 0
  ${EndIf}
  Pop $R9
  Pop $R8
FunctionEnd
!macroend
!insertmacro LINK_KIND ""
!insertmacro LINK_KIND "un."

; $R0 a record line of kind 2: $R1 1 when the folder it names is a link or a
; junction, or is gone; then it is left alone. Uses $R6 to $R8. Only the
; uninstaller removes those folders.
Function un.MadeFolderIsLink
  StrCpy $R6 $R0 "" 2
  StrCpy $R6 "$INSTDIR\$R6"
  System::Call "kernel32::GetFullPathNameW(w R6, i ${NSIS_MAX_STRLEN}, w .R7, p 0) i .R8"
  StrCpy $R1 1
  ${If} $R8 > 0
  ${AndIf} $R8 < ${NSIS_MAX_STRLEN}
    StrCpy $R6 $R7
    Call un.LinkKind
    ${If} $R7 == 0
      StrCpy $R1 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; $Above as kept for $INSTDIR; 0 when none was kept (an installation made
; before it was, or one this key does not know).
!macro READ_ABOVE un
Function ${un}ReadAbove
  ClearErrors
  ReadRegDWORD $Above HKCU "${FOLDERS_KEY}" "$INSTDIR"
  IntOp $Above $Above + 0
  ClearErrors
FunctionEnd
!macroend
!insertmacro READ_ABOVE ""
!insertmacro READ_ABOVE "un."

; $R0 a record line of kind 1: $R1 1 when its path passes through a link or
; a junction below the installation folder (or is one, for a folder), or
; when a folder on its way is gone; then it is left alone.
!macro THROUGH_LINK un
Function ${un}ThroughLink
  StrCpy $R2 $R0 1
  StrCpy $R3 $R0 "" 2
  StrLen $R4 $R3
  StrCpy $R1 0
  ${ForEach} $R5 0 $R4 + 1
    StrCpy $R6 $R3 1 $R5
    ${If} $R5 == $R4
      ${If} $R2 != "D"
        ${Break}
      ${EndIf}
      StrCpy $R6 "\"
    ${EndIf}
    ${If} $R6 == "\"
      StrCpy $R6 $R3 $R5
      StrCpy $R6 "$INSTDIR\$R6"
      Call ${un}LinkKind
      ${If} $R7 != 0
        StrCpy $R1 1
        ${Break}
      ${EndIf}
    ${EndIf}
  ${Next}
FunctionEnd
!macroend
!insertmacro THROUGH_LINK ""
!insertmacro THROUGH_LINK "un."

; $0 the line just read, without its line end.
!macro TRIM_LINE
  ${Do}
    StrCpy $2 $0 1 -1
    ${If} $2 != "$\r"
    ${AndIf} $2 != "$\n"
      ${Break}
    ${EndIf}
    StrCpy $0 $0 -1
  ${Loop}
!macroend
