#!/usr/bin/env bash
# The installer (windows/installer/velmora.nsi) of a small program folder,
# run silently under Wine in WINEPREFIX as the update installer runs it:
# the folders it refuses (in every spelling), the folder named by /D= or
# /DIR= winning over the registered one, an update that drops the earlier
# release's files, and an uninstall that removes only what was installed,
# never through a link, in a folder that also holds the user's files, with a
# record that someone added lines to.
#
#   installer_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir="$1"
work="$2"
: "${WINEPREFIX:?installer_test.sh needs WINEPREFIX}"
c="$WINEPREFIX/drive_c"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5E0C91B2-3F47-4A8D-B6E1-0D29C7A4F813}_is1'
# How many folders above each installation it made.
folders_key='HKCU\Software\Velmora\Installations'
# Wine's own programs are named by their full path: "wine reg" goes through
# start.exe, whose ShellExecuteEx now and then fails on a loaded machine.
reg='C:\windows\system32\reg.exe'
regedit='C:\windows\regedit.exe'
cmd='C:\windows\system32\cmd.exe'
# What the installers and uninstallers print (Wine's messages) goes here,
# and is shown when a check fails.
wine_log="$work/wine.log"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Release 1.0.6 and 1.0.7 of a program folder; 1.0.7 drops two files and
# a folder and adds one.
rm -rf "$work" && mkdir -p "$work"
for version in 1.0.6 1.0.7; do
  stage="$work/stage-$version"
  mkdir -p "$stage/assets/sub" "$stage/updater"
  echo "program $version" >"$stage/Velmora.exe"
  echo "library $version" >"$stage/velmora_app.dll"
  echo logo >"$stage/assets/logo.txt"
  echo deep >"$stage/assets/sub/deep.txt"
  echo guide >"$stage/assets/안내.txt"
  echo updater >"$stage/updater/VelmoraUpdater.exe"
  if [ "$version" = 1.0.6 ]; then
    echo old >"$stage/assets/old-only.txt"
    mkdir -p "$stage/assets/gone"
    echo old >"$stage/assets/gone/old.txt"
  else
    echo new >"$stage/assets/new.txt"
  fi
  makensis -V1 "-DSTAGE=$stage" "-DVERSION=$version" "-DOUTFILE=$work/setup-$version.exe" \
    "$source_dir/windows/installer/velmora.nsi" || exit 1
done

# install VERSION DIR: the update installer's command line; prints nothing,
# returns the installer's exit code.
install() {
  wine "$work/setup-$1.exe" /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- "/DIR=$2" >>"$wine_log" 2>&1
}
# uninstall FOLDER: FOLDER's uninstaller, silently, waiting for the copy of
# itself it runs from the temporary folder.
uninstall() {
  local folder="$1"
  wine "$folder\\uninstall.exe" /S >>"$wine_log" 2>&1 || return
  local pid running
  for _ in $(seq 300); do
    running=0
    for pid in $(pgrep -f '~nsu[^\\]*\\Un\.exe'); do
      grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && running=1
    done
    [ "$running" = 0 ] && return 0
    sleep 0.1
  done
  fail "the uninstaller of $folder did not end"
}
record() { iconv -f UTF-16LE -t UTF-8 "$1/uninstall-files.txt" | tr -d '\r'; }
# write_record FOLDER LINE...: FOLDER's uninstall-files.txt with these lines.
write_record() {
  local folder="$1"
  shift
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t UTF-16LE >"$folder/uninstall-files.txt"
}
# tamper FOLDER: lines added to FOLDER's record that name what is not the
# program's: C:\victim.txt and C:\Docs two folders up (and through the
# drive's root), the user's own files inside by wildcards, forward slashes,
# full and rooted paths, ".\..\", and a folder above that it did not make.
tampered_lines=(
  'F ..\..\victim.txt' 'F ..\..\Docs\*.*' 'F *.txt' 'F assets\*.txt' 'F assets\mine.tx?'
  'F ../../victim.txt' 'F assets/../../../victim.txt' 'F C:\victim.txt' 'F \victim.txt'
  'F .\..\..\victim.txt' 'F assets\sub\..\..\..\..\victim.txt' 'F assets\\..\..\..\victim.txt'
  'F ..\..\Docs\<' 'D ..\..\Empty' 'D ..\..\Docs' 'F' 'X ..\..\victim.txt')
tamper() { add_lines "$1" "${tampered_lines[@]}"; }
# add_lines FOLDER LINE...: these lines added to FOLDER's record.
add_lines() {
  local folder="$1"
  shift
  iconv -f UTF-16LE -t UTF-8 "$folder/uninstall-files.txt" >"$work/record.txt"
  printf '%s\r\n' "$@" >>"$work/record.txt"
  iconv -f UTF-8 -t UTF-16LE "$work/record.txt" >"$folder/uninstall-files.txt"
}
# The files outside every installation that a tampered record names.
make_victims() {
  mkdir -p "$c/Docs/letters" "$c/Empty"
  echo victim >"$c/victim.txt"
  echo letter >"$c/Docs/a.txt"
  echo letter >"$c/Docs/letters/b.txt"
}
check_victims() {
  expect_files "$c/Docs" a.txt letters/b.txt
  [ -f "$c/victim.txt" ] || fail "$1 deleted C:\\victim.txt"
  [ -d "$c/Empty" ] || fail "$1 removed the empty folder C:\\Empty"
}
# key_value NAME: a text value of the uninstall key, as UTF-8 (what "reg
# query" prints goes through the console's code page).
key_value() {
  rm -f "$c/key.reg"
  wine "$regedit" /E 'C:\key.reg' "${key/HKCU/HKEY_CURRENT_USER}" >/dev/null 2>&1
  [ -f "$c/key.reg" ] || return 0
  iconv -f UTF-16 -t UTF-8 "$c/key.reg" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" | sed 's/\\\\/\\/g'
}
has_key() { wine "$reg" query "$key" >/dev/null 2>&1; }
# expect_files FOLDER NAME...: FOLDER holds exactly these files (and links).
expect_files() {
  local folder="$1" found wanted
  shift
  found=$(cd "$folder" && find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
  wanted=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ "$found" = "$wanted" ] || fail "$folder holds [$(echo $found)], not [$(echo $wanted)]"
}
profile=$(wine "$cmd" /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
profile_unix="$c/users/${profile##*\\}"
[ -d "$profile_unix" ] || { echo "no profile folder $profile_unix" >&2; exit 1; }
# Wine links Desktop and Documents to the Unix home: an installer that took
# them would write there. Folders of the prefix's own stand in.
for shell_folder in Desktop Documents; do
  if [ -L "$profile_unix/$shell_folder" ]; then
    rm "$profile_unix/$shell_folder" && mkdir "$profile_unix/$shell_folder"
  fi
done
# What an earlier run left in the prefix.
wine "$reg" delete "$key" /f >/dev/null 2>&1
wine "$reg" delete "$folders_key" /f >/dev/null 2>&1
rm -rf "$c/Work" "$c/약국 프로그램" "$c/Elsewhere" "$c/Earlier" "$c/Older" "$c/Foreign" "$c/Other" \
  "$c/Tools" "$c/Docs" "$c/Empty" "$c/victim.txt" "$c/Apps"

# The user's own folder, which holds no Velmora.
mkdir -p "$c/Work/photos"
echo thesis >"$c/Work/thesis.docx"
echo jpeg >"$c/Work/photos/a.jpg"
# Another program's folder with a file of the same name as the record.
mkdir -p "$c/Foreign"
echo notes >"$c/Foreign/notes.txt"
write_record "$c/Foreign" 'F notes.txt' 'D .'

# Refused folders: nothing is written there and no key appears. They are
# given from a working folder on drive C that holds files, as the update
# installer does: "C:" or a relative folder would name that folder.
refusals=(
  'C:\=3' 'c:\\=3' 'C:=3' 'Velmora=3' 'C:\Work\..=3' 'C:\windows=3' 'C:\windows\system32=3'
  'C:\Program Files=3' "$profile=3" "$profile\\Desktop=3" "$profile\\Documents=3"
  '\\server\share=3' 'C:\Work=4' 'C:\Work\photos=4' 'C:\Foreign=4'
  # The same folders spelt with "/" or as device paths.
  'C:/=3' 'C:/windows=3' "${profile//\\//}/Desktop=3" "\\\\?\\$profile\\Desktop=3"
  "\\\\.\\$profile\\Documents=3" '\\?\C:\=3' '\\?\UNC\server\share=3' '\\.\pipe\velmora=3'
  '\\?\Volume{00000000-0000-0000-0000-000000000000}\Velmora=3' '//?/C:/Work=4'
)
touch "$work/before-refusals"
for case in "${refusals[@]}"; do
  folder="${case%=*}"
  status=0
  (cd "$c/Work" && install 1.0.6 "$folder") || status=$?
  [ "$status" = "${case##*=}" ] || fail "/DIR=$folder: exit $status, expected ${case##*=}"
done
expect_files "$c/Work" thesis.docx photos/a.jpg
expect_files "$c/Foreign" notes.txt uninstall-files.txt
written=$(find "$c" -newer "$work/before-refusals" -type f \( -name Velmora.exe -o -name 'uninstall*' \))
[ -z "$written" ] || fail "a refused install wrote $(echo $written)"
has_key && fail "a refused install wrote the uninstall key"

# A new folder, nested and Korean, then the update to 1.0.7 there: the files
# 1.0.6 alone had go, unless they lie behind a link.
folder='C:\약국 프로그램\Velmora'
unix="$c/약국 프로그램/Velmora"
install 1.0.6 "$folder" || fail "installing 1.0.6 into $folder: exit $?"
[ "$(key_value InstallLocation)" = "$folder\\" ] || fail "InstallLocation is '$(key_value InstallLocation)'"
expect_files "$unix" Velmora.exe velmora_app.dll uninstall.exe uninstall-files.txt assets/logo.txt \
  assets/sub/deep.txt assets/안내.txt assets/old-only.txt assets/gone/old.txt updater/VelmoraUpdater.exe
expected_record='# Velmora uninstall record 1
F Velmora.exe
F assets\gone\old.txt
F assets\logo.txt
F assets\old-only.txt
F assets\sub\deep.txt
F assets\안내.txt
F updater\VelmoraUpdater.exe
F velmora_app.dll
D assets\sub
D assets\gone
D updater
D assets
D .
D ..'
[ "$(record "$unix")" = "$expected_record" ] || fail "the record of 1.0.6 reads: $(record "$unix")"

# NSIS's own /S /D= with that installation registered: the folder named
# wins, and the registered installation stays as it is.
wine "$work/setup-1.0.7.exe" /S '/D=C:\Other\Velmora' >>"$wine_log" 2>&1 || fail "/S /D=C:\\Other\\Velmora: exit $?"
expect_files "$c/Other/Velmora" Velmora.exe velmora_app.dll uninstall.exe uninstall-files.txt \
  assets/logo.txt assets/sub/deep.txt assets/안내.txt assets/new.txt updater/VelmoraUpdater.exe
[ "$(key_value InstallLocation)" = 'C:\Other\Velmora\' ] ||
  fail "after /D= InstallLocation is '$(key_value InstallLocation)'"
grep -q 'program 1.0.6' "$unix/Velmora.exe" || fail "/D= updated the registered installation"
uninstall 'C:\Other\Velmora'
[ ! -e "$c/Other" ] || fail "the uninstall left $(find "$c/Other")"
# A folder written with "/" is the same folder.
install 1.0.7 'C:/Tools/Velmora' || fail "installing into C:/Tools/Velmora: exit $?"
[ "$(key_value InstallLocation)" = 'C:\Tools\Velmora\' ] ||
  fail "after /DIR=C:/Tools/Velmora InstallLocation is '$(key_value InstallLocation)'"
[ "$(record "$c/Tools/Velmora" | head -n 1)" = '# Velmora uninstall record 1' ] ||
  fail "the record in C:\\Tools\\Velmora begins '$(record "$c/Tools/Velmora" | head -n 1)'"
uninstall 'C:\Tools\Velmora'
[ ! -e "$c/Tools" ] || fail "the uninstall left $(find "$c/Tools")"

# A folder of 1.0.6 that the user turned into a link elsewhere, files of the
# user's inside, and lines added to the record: the update's pruning keeps
# all of them and drops the added lines.
mkdir -p "$c/Elsewhere" && echo mine >"$c/Elsewhere/old.txt"
rm -r "$unix/assets/gone" && ln -s "$c/Elsewhere" "$unix/assets/gone"
echo notes >"$unix/notes.txt" && echo mine >"$unix/assets/mine.txt"
make_victims
tamper "$unix"
install 1.0.7 "$folder" || fail "updating to 1.0.7 in $folder: exit $?"
check_victims "the update's pruning"
[ "$(key_value DisplayVersion)" = 1.0.7 ] || fail "after the update the key names '$(key_value DisplayVersion)'"
grep -q 'program 1.0.7' "$unix/Velmora.exe" || fail "the update did not replace Velmora.exe"
expect_files "$unix" Velmora.exe velmora_app.dll uninstall.exe uninstall-files.txt assets/logo.txt \
  assets/sub/deep.txt assets/안내.txt assets/new.txt assets/gone updater/VelmoraUpdater.exe \
  notes.txt assets/mine.txt
expect_files "$c/Elsewhere" old.txt
expected_record='# Velmora uninstall record 1
F Velmora.exe
F assets\logo.txt
F assets\new.txt
F assets\sub\deep.txt
F assets\안내.txt
F updater\VelmoraUpdater.exe
F velmora_app.dll
D assets\sub
D updater
D assets
D .
D ..'
[ "$(record "$unix")" = "$expected_record" ] || fail "the record after the update reads: $(record "$unix")"
rm "$unix/assets/gone" "$unix/notes.txt" "$unix/assets/mine.txt"
uninstall "$folder"
[ ! -e "$c/약국 프로그램" ] || fail "the uninstall left $(find "$c/약국 프로그램")"
has_key && fail "the uninstall left its key"

# An empty folder the user made, then the user's files saved into it, a
# folder of the program turned into a link and lines added to the record:
# the uninstall removes only what it installed and keeps the folder it did
# not make.
rm -rf "$c/Work" "$c/Elsewhere" && mkdir -p "$c/Work" "$c/Elsewhere"
install 1.0.7 'C:\Work' || fail "installing into the empty C:\\Work: exit $?"
record "$c/Work" | grep -qx 'D \.' && fail "the record claims C:\\Work, which the user made"
mkdir -p "$c/Work/photos" && echo thesis >"$c/Work/thesis.docx" && echo jpeg >"$c/Work/photos/a.jpg"
echo notes >"$c/Work/notes.txt" && echo mine >"$c/Work/assets/mine.txt"
echo mine >"$c/Elsewhere/deep.txt"
rm -r "$c/Work/assets/sub" && ln -s "$c/Elsewhere" "$c/Work/assets/sub"
make_victims
tamper "$c/Work"
uninstall 'C:\Work'
expect_files "$c/Work" thesis.docx photos/a.jpg notes.txt assets/mine.txt assets/sub
expect_files "$c/Elsewhere" deep.txt
check_victims "the uninstall"

# Folder lines added to the record for the folders above an installation,
# which the user made: the uninstall leaves them, and what it kept of the
# installation with them.
rm -rf "$c/Apps" && mkdir -p "$c/Apps/Mine"
install 1.0.7 'C:\Apps\Mine\Velmora' || fail "installing into C:\Apps\Mine\Velmora: exit $?"
wine "$reg" query "$folders_key" /v 'C:\Apps\Mine\Velmora' >/dev/null 2>&1 ||
  fail "the install kept nothing of the folders it made for C:\Apps\Mine\Velmora"
add_lines "$c/Apps/Mine/Velmora" 'D ..' 'D ..\..' 'D ..\..\..'
uninstall 'C:\Apps\Mine\Velmora'
[ -d "$c/Apps/Mine" ] || fail "the uninstall removed C:\Apps\Mine, which the user made"
[ ! -e "$c/Apps/Mine/Velmora" ] || fail "the uninstall left $(find "$c/Apps/Mine/Velmora")"
wine "$reg" query "$folders_key" /v 'C:\Apps\Mine\Velmora' >/dev/null 2>&1 &&
  fail "the uninstall left what it kept of C:\Apps\Mine\Velmora"

# An installation by an installer that kept no record, with a file of the
# user's beside it: the update takes the folder, the uninstall keeps the file.
rm -rf "$c/Work" "$c/Earlier" && mkdir -p "$c/Earlier"
for f in Velmora.exe uninstall.exe notes.txt; do echo "$f" >"$c/Earlier/$f"; done
install 1.0.7 'C:\Earlier' || fail "updating the installation without a record: exit $?"
uninstall 'C:\Earlier'
expect_files "$c/Earlier" notes.txt

# An installation whose record is older than its header: the update takes
# the folder, removes what that release alone had, and writes the header.
rm -rf "$c/Earlier" "$c/Older" && mkdir -p "$c/Older"
for f in Velmora.exe uninstall.exe old.dll notes.txt; do echo "$f" >"$c/Older/$f"; done
write_record "$c/Older" 'F Velmora.exe' 'F old.dll'
install 1.0.7 'C:\Older' || fail "updating the installation with a record without header: exit $?"
[ "$(record "$c/Older" | head -n 1)" = '# Velmora uninstall record 1' ] ||
  fail "the updated record begins '$(record "$c/Older" | head -n 1)'"
[ ! -e "$c/Older/old.dll" ] || fail "the update kept old.dll, which only the earlier release had"
uninstall 'C:\Older'
expect_files "$c/Older" notes.txt

if [ "$failures" -ne 0 ]; then
  [ -s "$wine_log" ] && { echo "what Wine printed:" && cat "$wine_log"; } >&2
  echo "$failures installer checks failed" >&2
  exit 1
fi
echo "installer: refusals, the named folder, update and uninstall (with a tampered record) as expected"
