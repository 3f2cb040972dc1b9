#!/usr/bin/env bash
# Writes the NSIS include that velmora.nsi reads at compile time: every file
# and folder of the program folder STAGE, so the installer writes them one
# by one and records each, and its uninstaller removes exactly those.
#
#   stage-files.sh STAGE OUT.nsh
#
# OUT.nsh defines
#   VELMORA_INSTALL_FILES  writes every file ($INSTDIR and the folders below it),
#   VELMORA_RECORD_FILES   writes the record's lines ("F name", "D folder",
#                          names relative to $INSTDIR, folders deepest first)
#                          to the file handle in $R9,
#   IsShipped              $R0 a record line; $R1 1 when this release has it.
set -euo pipefail
stage="${1:?stage-files.sh: the program folder is missing}"
out="${2:?stage-files.sh: the output file is missing}"
[ -d "$stage" ] || { echo "stage-files.sh: no such folder: $stage" >&2; exit 1; }
stage=$(cd "$stage" && pwd)

# A name goes into the script between double quotes: "$" is written "$$",
# and names NSIS cannot carry that way are refused.
quote() {
  case "$1" in
    *'"'* | *'`'* | *$'\n'* | *$'\r'* | *'\'*)
      echo "stage-files.sh: a file name the installer cannot carry: $1" >&2
      exit 1
      ;;
  esac
  printf '%s' "${1//\$/\$\$}"
}
windows() { local name; name=$(quote "$1"); printf '%s' "${name//\//\\}"; }

mapfile -d '' files < <(cd "$stage" && find . -mindepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z)
# Deepest first, so each folder is empty before its parent is tried.
mapfile -d '' folders < <(cd "$stage" && find . -mindepth 1 -type d -printf '%d %P\0' |
  LC_ALL=C sort -z -k1,1nr -k2r | sed -z 's/^[0-9]* //')
if [ -n "$(cd "$stage" && find . -mindepth 1 ! -type f ! -type d -print -quit)" ]; then
  echo "stage-files.sh: $stage holds something that is neither a file nor a folder" >&2
  exit 1
fi
[ "${#files[@]}" -gt 0 ] || { echo "stage-files.sh: $stage holds no file" >&2; exit 1; }
# The installer writes these two itself.
for own in uninstall.exe uninstall-files.txt; do
  [ ! -e "$stage/$own" ] || { echo "stage-files.sh: $stage must not hold $own" >&2; exit 1; }
done

{
  echo "; Written by windows/installer/stage-files.sh from $(quote "$stage")."
  echo '!macro VELMORA_INSTALL_FILES'
  current="-"
  for f in "${files[@]}"; do
    dir=$(dirname "$f")
    if [ "$dir" != "$current" ]; then
      if [ "$dir" = . ]; then echo '  SetOutPath "$INSTDIR"'; else echo "  SetOutPath \"\$INSTDIR\\$(windows "$dir")\""; fi
      current="$dir"
    fi
    echo "  File \"$(quote "$stage/$f")\""
  done
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'

  echo '!macro VELMORA_RECORD_FILES'
  for f in "${files[@]}"; do echo "  FileWriteUTF16LE \$R9 \"F $(windows "$f")\$\\r\$\\n\""; done
  for d in "${folders[@]}"; do echo "  FileWriteUTF16LE \$R9 \"D $(windows "$d")\$\\r\$\\n\""; done
  echo '!macroend'

  echo 'Function IsShipped'
  echo '  StrCpy $R1 1'
  for f in "${files[@]}"; do echo "  StrCmp \$R0 \"F $(windows "$f")\" shipped"; done
  for d in "${folders[@]}"; do echo "  StrCmp \$R0 \"D $(windows "$d")\" shipped"; done
  echo '  StrCpy $R1 0'
  echo '  shipped:'
  echo 'FunctionEnd'
} >"$out"
