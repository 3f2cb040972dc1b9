; The rules for reading velmora.nsi's record of installed files
; (uninstall-files.txt), for the installer's update and the uninstaller
; alike: a record is outside input, so each line is checked before it is
; used. Included by velmora.nsi after LogicLib.

; Characters no record name may hold: path and drive separators other than
; "\", the wildcards of Delete and FindFirstFile (DOS "<", ">" and '"' too),
; "|", and control characters.
!define RECORD_REFUSED_CHARS '/:*?"<>|${U+1}${U+2}${U+3}${U+4}${U+5}${U+6}${U+7}${U+8}${U+9}${U+A}${U+B}${U+C}${U+D}${U+E}${U+F}${U+10}${U+11}${U+12}${U+13}${U+14}${U+15}${U+16}${U+17}${U+18}${U+19}${U+1A}${U+1B}${U+1C}${U+1D}${U+1E}${U+1F}${U+7F}'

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
;   2  a folder this install made for $INSTDIR: "D .", "D ..", "D ..\..", ...;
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
    ${Do}
      StrCpy $R5 $R4 3
      ${If} $R5 S!= "\.."
        ${Break}
      ${EndIf}
      StrCpy $R4 $R4 "" 3
    ${LoopUntil} $R4 == ""
    ${If} $R4 == ""
      StrCpy $R1 2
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

; $R0 a record line of kind 1: $R1 1 when its path passes through a link, a
; junction or any other reparse point below the installation folder (or is
; one, for a folder), or when a folder on its way is gone; then it is left
; alone.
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
      System::Call "kernel32::GetFileAttributesW(w R6) i .R7"
      IntOp $R8 $R7 & 0x400
      ${If} $R7 == -1
      ${OrIf} $R8 != 0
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
