#!/usr/bin/env bash
# Keeps the platform seam whole: no POSIX call or header outside the seam's
# POSIX files, and no _WIN32 test outside windows/win32, launcher/ and the
# seam's Windows files. Tests, benchmarks and fuzz drivers are Linux-only
# harnesses and are not part of the product, so they are not searched.
set -u
root=${1:-$(cd "$(dirname "$0")/../../.." && pwd)}
cd "$root" || exit 2

product_files() {
  git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null ||
    find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||'
}

files=$(product_files | grep -Ev '^(tests|bench|fuzz|build[^/]*)/')

calls='open|openat|close|read|write|pread|pwrite|lseek|fsync|fdatasync|rename|renameat|unlink|link|symlink|readlink|stat|lstat|fstat|chmod|fchmod|chown|mkdir|rmdir|getpwuid|getpwnam|getuid|geteuid|getpid|flock|fcntl|ioctl|fork|vfork|execv|execvp|execve|waitpid|wait|kill|pipe|dup|dup2|posix_spawn|posix_spawnp|mkstemp|realpath|setenv|unsetenv|_exit|access|socket|connect|poll|select|setsockopt|getaddrinfo|send|recv|dlopen|dlsym|dlclose|mmap|munmap|pthread_[a-z_]+'
# Names no portable code uses, caught with or without "::".
distinct='fsync|fdatasync|getpwuid|getpwnam|getuid|geteuid|getpid|flock|fork|vfork|execv|execvp|execve|waitpid|posix_spawn|posix_spawnp|mkstemp|readlink|setenv|unsetenv|lstat|fstat|getaddrinfo|setsockopt|dlopen|dlsym|pthread_[a-z_]+'
headers='unistd|fcntl|pwd|spawn|dlfcn|pthread|signal|poll|netdb|sys/[a-z_]+|arpa/[a-z_]+|netinet/[a-z_]+'

posix_allowed='^foundation/platform/posix/'
# The launcher's per-system library loader is the program's own entry, chosen
# by CMake like the seam's files.
posix_allowed+='|^launcher/[a-z_]+_posix\.cpp$'
# Winsock's calls carry the BSD socket names, inside the seam's Windows files.
posix_allowed+='|^foundation/platform/windows/'
win32_allowed='^(windows/win32/|launcher/|foundation/platform/windows/)'

status=0
for f in $files; do
  if ! [[ $f =~ $posix_allowed ]]; then
    hits=$(grep -nE "(^|[^A-Za-z0-9_.>])::($calls)[[:space:]]*\(|(^|[^A-Za-z0-9_.>:])($distinct)[[:space:]]*\(|#[[:space:]]*include[[:space:]]*<($headers)\.h>|/proc/self" "$f")
    if [[ -n $hits ]]; then
      echo "POSIX call outside the seam in $f:"
      echo "$hits"
      status=1
    fi
  fi
  if ! [[ $f =~ $win32_allowed ]]; then
    hits=$(grep -nE '\b_WIN32\b' "$f")
    if [[ -n $hits ]]; then
      echo "_WIN32 outside the platform files in $f:"
      echo "$hits"
      status=1
    fi
  fi
done
[[ $status -eq 0 ]] && echo "platform seam: no POSIX call or _WIN32 test above it"
exit $status
