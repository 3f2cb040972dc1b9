#!/usr/bin/env bash
# Keeps text and paths meeting in the platform seam only. mingw's library
# makes a path from narrow text byte by byte and reads one back into the ANSI
# code page, and it sees no link or junction, so outside the seam (and its Qt
# half, qt/qt_paths.cpp) no code may:
#   - read a path back as narrow text: .string(), .generic_string(),
#     .u8string(), .generic_u8string();
#   - make a path from narrow or Qt text: path(std::string...), u8path(),
#     path(...toStdString()), path(...toStdU16String()), path(...narrow(...));
#   - join a string literal with non-ASCII text to a path, or make a path of one;
#   - ask std::filesystem about links or resolve through it: symlink_status,
#     is_symlink, read_symlink, canonical, weakly_canonical, and remove_all or
#     recursive_directory_iterator, which enter junctions on Windows.
# Tests, benchmarks and fuzz drivers are Linux-only harnesses and are not
# searched. With --self-test the patterns are checked against samples.
# check_path_types.py backs this grep with clang's types, for the forms a
# line of text cannot show (a path built from a std::string variable).
set -u

forbidden=(
  '\.(generic_)?(u8)?string\(\)'
  '\bu8path\('
  '(?<![A-Za-z_])path(\s+\w+)?[({]\s*std::string(_view)?\s*[({]'
  '(?<![A-Za-z_])path(\s+\w+)?[({][^;]*\b(toStdString|toStdU16String|narrow)\('
  '[\w)\]]\s*/\s*"[^"]*[^\x00-\x7F]'
  '(?<![A-Za-z_])path(\s+\w+)?[({]\s*"[^"]*[^\x00-\x7F]'
  '\b(symlink_status|is_symlink|read_symlink|weakly_canonical|remove_all|recursive_directory_iterator)\b'
  '\b(fs|filesystem)::canonical\('
)
pattern=$(IFS='|'; echo "${forbidden[*]}")

# search FILE...: prints each offending line, "file:line: text".
search() {
  LC_ALL=C grep -HnP "$pattern" "$@"
}

if [[ ${1:-} == --self-test ]]; then
  sample=$(mktemp -d)
  trap 'rm -rf "$sample"' EXIT
  cat >"$sample/bad.cpp" <<'EOF'
std::string a = path.string();
names.push_back(path.lexically_relative(root).generic_string());
auto b = path.u8string();
fs::path c = fs::u8path(text);
fs::path d = fs::path(std::string(value));
fs::path d2{std::string_view(value)};
fs::path e = std::filesystem::path(chosen.toStdString());
return std::filesystem::path(path.toStdU16String());
return fs::weakly_canonical(fs::path(win32::narrow(data)));
const fs::path sample = folder / "벨모라_단어등록_샘플.xlsx";
const fs::path name = fs::path("처방.xlsx");
fs::path folder(win32::narrow(data));
if (fs::is_symlink(fs::symlink_status(path))) return;
if (entry.is_symlink()) return;
const fs::path base = fs::canonical(directory);
const fs::path base2 = std::filesystem::canonical(directory);
fs::remove_all(folder, ec);
for (auto it = fs::recursive_directory_iterator(root); it != end; ++it) {}
EOF
  cat >"$sample/good.cpp" <<'EOF'
std::string a = platform::path_text(path);
names.push_back(platform::generic_path_text(path.lexically_relative(root)));
fs::path d = platform::to_path(value);
const fs::path path = qt_paths::to_path(chosen);
return platform::weakly_canonical_path(platform::to_path(win32::narrow(data)));
const fs::path sample = folder / platform::to_path("벨모라_단어등록_샘플.xlsx");
const fs::path icon = root / "assets" / "velmora.ico";
if (platform::is_link(path)) return;
const fs::path base = platform::canonical_path(directory);
platform::remove_tree(folder, ec);
label->setText(QString("저장 위치: ") + value.toString());
return secure_store::sha256_hex(canonical(content));
std::string json = json::dump_canonical(value);
const std::string text = std::string(view);
std::filesystem::path download(std::string_view raw, const DownloadOptions& options = {});
std::string Interp::path(std::string_view parent, std::string_view hint) {
// "/ 12,345쪽" and "약사용 자동완성 · 3개" in a comment.
EOF
  status=0
  expected=$(wc -l <"$sample/bad.cpp")
  caught=$(search "$sample/bad.cpp" | wc -l)
  if [[ $caught -ne $expected ]]; then
    echo "path text check: $caught of $expected forbidden samples caught:"
    search "$sample/bad.cpp"
    status=1
  fi
  if search "$sample/good.cpp"; then
    echo "path text check: the lines above are allowed but were caught"
    status=1
  fi
  [[ $status -eq 0 ]] && echo "path text check: every sample judged right"
  exit $status
fi

root=${1:-$(cd "$(dirname "$0")/../../.." && pwd)}
cd "$root" || exit 2
files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null ||
  find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||')
files=$(grep -Ev '^(tests|bench|fuzz|build[^/]*)/|^foundation/platform/|^qt/qt_paths\.cpp$' <<<"$files")
# shellcheck disable=SC2086
if hits=$(search $files); then
  echo "Text and paths meet outside the platform seam (use platform::to_path, path_text,"
  echo "generic_path_text, link_status, is_link, canonical_path, weakly_canonical_path,"
  echo "list_tree, remove_tree, or qt_paths):"
  echo "$hits"
  exit 1
fi
echo "path text check: no path made from or read as narrow text, no link asked of std::filesystem"
