#!/usr/bin/env bash
# Builds the libraries of the Windows program (64-bit, mingw-w64) from
# Debian's own source packages of pinned bookworm versions, into a cache
# folder keyed by those versions and by this script:
#   ~/.cache/velmora-windows/<key>/prefix
# A second run with the cache in place prints one line and does nothing.
# "windows-deps.sh --prefix" prints the prefix without building anything.
#
# The sources come through a private apt configuration under the cache
# folder; the system's apt configuration is left as it is. VELMORA_JOBS sets
# the number of parallel jobs (default: all cores); everything runs under
# nice and through the shared compiler cache.
#
# What each library is built with:
#   OpenSSL 3    its own Configure (mingw64 target), shared libcrypto and libssl
#   expat        CMake, shared
#   libzip       CMake, shared, deflate only, against Debian's mingw-w64 zlib
#   libcurl      CMake, shared, Schannel TLS, against Debian's mingw-w64 zlib
#   SQLCipher    its configure writes the amalgamation on the host; compiled
#                straight into a DLL against our OpenSSL
#   ICU          autotools: a host build for its data tools, then the cross
#                build against it (--with-cross-build); shared uc, i18n, data
#   Qt qtbase    CMake, shared, QT_HOST_PATH=/usr (the host's moc, rcc, uic);
#                Core, Gui, Widgets, the Windows platform plugin
#   zlib         Debian's libz-mingw-w64-dev (its DLL copied beside the others)
#   Boost, nlohmann-json  the host's headers
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$script")/.."

# Pinned source versions (bookworm and bookworm-updates; the security suite
# serves no sources). SQLCipher is the version the Linux build uses.
pins=(
  openssl=3.0.20-1~deb12u2
  sqlcipher=3.4.1-2
  expat=2.5.0-1+deb12u2
  libzip=1.7.3-1
  curl=7.88.1-10+deb12u15
  icu=72.1-3+deb12u1
  qt6-base=6.4.2+dfsg-10
)
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
# Debian's host Qt tools (moc, rcc, uic) and their CMake packages.
qt_host_path=/usr
qt_host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

root="${VELMORA_WINDOWS_CACHE:-$HOME/.cache/velmora-windows}"

key() {
  {
    printf '%s\n' "${pins[@]}"
    dpkg-query -W -f='${Package} ${Version}\n' libz-mingw-w64-dev "g++-mingw-w64-x86-64-posix" \
      qt6-base-dev libboost-dev nlohmann-json3-dev 2>/dev/null || true
    cat "$script"
    if [ -d scripts/windows-patches ]; then
      find scripts/windows-patches -type f -print0 | sort -z | xargs -0r cat
    fi
  } | sha256sum | cut -c1-16
}

if [ "${1:-}" = "--prefix" ]; then
  echo "$root/$(key)/prefix"
  exit 0
fi

bash scripts/deps.sh windows
dir="$root/$(key)"
prefix="$dir/prefix"
if [ -f "$dir/MANIFEST" ]; then
  echo "Windows dependencies are up to date in $prefix"
  exit 0
fi

source scripts/common.sh
# Relative paths inside the cache folder, so a new key still hits the cache.
export CCACHE_BASEDIR="$root"
mkdir -p "$dir/build" "$dir/stamps" "$prefix" "$root/src"
run() { nice -n 10 "$@"; }

# --- Sources ---------------------------------------------------------------
# A private apt: its own sources list (deb-src only), lists and cache.
apt_dir="$root/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
EOF
apt_options=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
  -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=/dev/null
  -o APT::Sandbox::User="$(id -un)" -qq
)
apt_updated=0

# source PIN: prints the folder of the unpacked, Debian-patched source of
# PIN (package=version), fetching it the first time. apt checks the files
# against the signed index.
source_dir() {
  local pin="$1" package="${1%%=*}" version="${1#*=}" into
  into="$root/src/${package}_${version//[:~]/_}"
  if [ ! -f "$into/.done" ]; then
    if [ "$apt_updated" -eq 0 ]; then
      apt-get "${apt_options[@]}" update >&2
      apt_updated=1
    fi
    rm -rf "$into" && mkdir -p "$into"
    (cd "$into" && apt-get "${apt_options[@]}" source "$pin" >&2)
    touch "$into/.done"
  fi
  find "$into" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

pin_of() {
  local p
  for p in "${pins[@]}"; do
    [ "${p%%=*}" = "$1" ] && echo "$p" && return
  done
  return 1
}

# --- Build steps -------------------------------------------------------------
# step NAME FUNCTION: runs FUNCTION once per cache key (a stamp marks it done)
# and prints how long it took.
timings=()
step() {
  local name="$1" fn="$2" start=$SECONDS
  if [ -f "$dir/stamps/$name" ]; then
    timings+=("$(printf '%-10s cached' "$name")")
    return
  fi
  echo "== $name"
  local log="$dir/build/$name.log" pid
  # In the background, so that set -e holds inside the step (it is off in
  # the condition of an if) and a step's cd stays its own.
  ("$fn") >"$log" 2>&1 &
  pid=$!
  if ! wait "$pid"; then
    tail -n 60 "$log" >&2
    echo "$name failed; the whole log is $log" >&2
    exit 1
  fi
  touch "$dir/stamps/$name"
  timings+=("$(printf '%-10s %5d s' "$name" $((SECONDS - start)))")
  echo "${timings[-1]}"
}

# The tool chain of the libraries and of the program's cross build: the
# project's mingw-w64 one, with this prefix, the host Qt tools and
# pkg-config pointed at Windows .pc files only.
write_toolchain() {
  mkdir -p "$prefix/share/velmora"
  cat >"$prefix/share/velmora/toolchain.cmake" <<EOF
# Written by scripts/windows-deps.sh: cross-builds for 64-bit Windows
# against the libraries in this prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH "$prefix;/usr/$host")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH "$prefix")
set(QT_HOST_PATH "$qt_host_path" CACHE PATH "Host Qt for moc, rcc and uic")
set(QT_HOST_PATH_CMAKE_DIR "$qt_host_cmake_dir" CACHE PATH "Host Qt's CMake packages")
set(ENV{PKG_CONFIG_LIBDIR} "$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The C and C++ runtimes linked in, so the executables and DLLs need only
# system DLLs and each other.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_\${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
EOF
}

# Autotools and Configure builds find the compilers and libraries here.
cross_env=(
  CC="ccache $cc" CXX="ccache $cxx" AR=$host-ar RANLIB=$host-ranlib RC=$host-windres
  WINDRES=$host-windres STRIP=$host-strip
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig" PKG_CONFIG_PATH=
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
)
cmake_cross=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_TOOLCHAIN_FILE="$prefix/share/velmora/toolchain.cmake"
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
)

build_openssl() {
  local src
  src=$(source_dir "$(pin_of openssl)")
  rm -rf "$dir/build/openssl" && mkdir -p "$dir/build/openssl/bin" && cd "$dir/build/openssl"
  # OpenSSL puts the cross prefix before the compiler's name, so ccache joins
  # in under the compiler's own name.
  ln -s "$(command -v ccache)" "bin/$cc"
  # The configuration and module folders compiled into libcrypto are
  # upstream's Windows ones, which only an administrator can write (a
  # build machine's path would be a folder any user can create there). mingw64
  # is OpenSSL's own target for this compiler; the DLLs are
  # libcrypto-3-x64.dll and libssl-3-x64.dll.
  run env PATH="$PWD/bin:$PATH" "$src/Configure" mingw64 shared no-tests \
    --cross-compile-prefix=$host- CC=gcc-posix "--prefix=C:/Program Files/OpenSSL"
  run env PATH="$PWD/bin:$PATH" make -j "$JOBS" build_sw
  # Installed here, with the import libraries in lib like the others.
  run make install_sw INSTALLTOP="$prefix" LIBDIR=lib
  sed -i -e "s|^prefix=.*|prefix=$prefix|" -e 's|^libdir=.*|libdir=${exec_prefix}/lib|' \
    "$prefix"/lib/pkgconfig/{libcrypto,libssl,openssl}.pc
}

build_expat() {
  local src
  src=$(source_dir "$(pin_of expat)")
  mkdir -p "$dir/build/expat" && cd "$dir/build/expat"
  run cmake -S "$src/expat" -B . "${cmake_cross[@]}" -DEXPAT_SHARED_LIBS=ON \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
  # Debian's security fixes test "XML_DTD == 1", as its autotools build
  # defines it; CMake's configuration header defines it empty.
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' expat_config.h
  run cmake --build . -j "$JOBS"
  run cmake --install .
}

# zlib comes from Debian's mingw-w64 package; its DLL goes beside the others.
build_libzip() {
  local src
  src=$(source_dir "$(pin_of libzip)")
  mkdir -p "$dir/build/libzip" && cd "$dir/build/libzip"
  # Deflate only, as workbooks need; Windows' own crypto for encrypted zips.
  run cmake -S "$src" -B . "${cmake_cross[@]}" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  run cmake --build . -j "$JOBS"
  run cmake --install .
  cp /usr/$host/lib/zlib1.dll "$prefix/bin/"
}

# TLS through Windows' own Schannel and certificate store, no OpenSSL.
build_curl() {
  local src
  src=$(source_dir "$(pin_of curl)")
  mkdir -p "$dir/build/curl" && cd "$dir/build/curl"
  run cmake -S "$src" -B . "${cmake_cross[@]}" -DBUILD_SHARED_LIBS=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_DISABLE_LDAP=ON -DCURL_ZLIB=ON \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
  run cmake --build . -j "$JOBS"
  run cmake --install .
}

# SQLCipher as Debian builds it (the same defines), from its amalgamation,
# which the source's own makefile writes on the host.
build_sqlcipher() {
  local src
  src=$(source_dir "$(pin_of sqlcipher)")
  rm -rf "$dir/build/sqlcipher" && mkdir -p "$dir/build/sqlcipher" && cd "$dir/build/sqlcipher"
  run "$src/configure" --disable-tcl
  run make sqlite3.c
  local defines=(
    -DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_OPENSSL -DSQLITE_TEMP_STORE=2 -DSQLITE_THREADSAFE=1
    -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
    -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY
    -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_MAX_SCHEMA_RETRY=25
  )
  run ccache "$cc" -O2 -fno-strict-aliasing "${defines[@]}" -I"$prefix/include" \
    -c sqlite3.c -o sqlite3.o
  run "$cc" -shared -static-libgcc -o libsqlcipher-0.dll sqlite3.o \
    -Wl,--out-implib,libsqlcipher.dll.a -L"$prefix/lib" -lcrypto
  mkdir -p "$prefix/include/sqlcipher" "$prefix/lib/pkgconfig" "$prefix/bin"
  cp sqlite3.h sqlite3ext.h "$prefix/include/sqlcipher/"
  cp libsqlcipher-0.dll "$prefix/bin/"
  cp libsqlcipher.dll.a "$prefix/lib/"
  cat >"$prefix/lib/pkgconfig/sqlcipher.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLCipher
Description: SQL database engine
Version: ${src##*-}
Libs: -L\${libdir} -lsqlcipher
Libs.private: -lcrypto
Cflags: -I\${includedir}/sqlcipher
EOF
}

# ICU cross-builds against a host build of the same source (its tools make
# the data library). The program uses the common and i18n libraries only.
build_icu() {
  local src
  src=$(source_dir "$(pin_of icu)")/source
  rm -rf "$dir/build/icu-host" "$dir/build/icu"
  mkdir -p "$dir/build/icu-host" "$dir/build/icu" && cd "$dir/build/icu-host"
  run env CC="ccache gcc" CXX="ccache g++" "$src/configure" \
    --disable-tests --disable-samples --disable-extras
  run make -j "$JOBS"
  cd "$dir/build/icu"
  # The C and C++ runtimes and the threads library linked in, as in the
  # toolchain file, so the DLLs need only system DLLs and each other: all
  # three static after ICU's own libraries (the compiler's default
  # -lpthread would import the threads DLL), none of their symbols
  # exported (each DLL has its own copy; exported, they clash).
  run env "${cross_env[@]}" \
    LDFLAGS="-L$prefix/lib -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL" \
    LIBS="-Wl,-Bstatic -lstdc++ -lgcc -lgcc_eh -lwinpthread -Wl,-Bdynamic" \
    "$src/configure" --host=$host \
    ac_cv_lib_pthread_pthread_attr_init=no ac_cv_search_pthread_mutex_destroy="none required" \
    --with-cross-build="$dir/build/icu-host" --prefix="$prefix" \
    --disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex \
    --disable-tools --enable-shared --disable-static
  run make -j "$JOBS"
  run make install
}

# Only what the program uses: Core, Gui, Widgets, the Windows platform
# plugin with the windowsvista and Fusion styles, PNG, ICO and JPEG (product
# pictures) images; no network (libcurl does that), SQL, OpenGL, D-Bus, XML,
# test library, examples or tests. ICU stays out of Qt: Qt uses Windows' own
# locale and collation.
qtbase_options=(
  -DQT_HOST_PATH="$qt_host_path" -DQT_HOST_PATH_CMAKE_DIR="$qt_host_cmake_dir"
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_system_zlib=ON
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_direct2d=OFF
  -DFEATURE_gif=OFF
  # Without OpenGL, Qt 6.4 still turns on its dynamic OpenGL loading for
  # Windows and the platform plugin then fails to compile.
  -DFEATURE_dynamicgl=OFF
  # With it, the platform plugin fails to link (the DirectWrite 3 font
  # database's constructor is left out of the build).
  -DFEATURE_directwrite3=OFF
  # Debian's source leaves out the non-free Wintab headers.
  -DFEATURE_tabletevent=OFF
)
build_qtbase() {
  local src
  src=$(source_dir "$(pin_of qt6-base)")
  mkdir -p "$dir/build/qtbase" && cd "$dir/build/qtbase"
  # ccache takes Qt's precompiled headers only with these.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  run cmake -S "$src" -B . "${cmake_cross[@]}" "${qtbase_options[@]}"
  run cmake --build . -j "$JOBS"
  run cmake --install .
}

# Header-only libraries come from the host's Debian packages, linked into
# the prefix (the cross build looks for headers only there).
host_headers() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  ln -sfn /usr/include/boost "$prefix/include/boost"
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

step toolchain write_toolchain
step headers host_headers
step openssl build_openssl
step expat build_expat
step libzip build_libzip
step curl build_curl
step sqlcipher build_sqlcipher
step icu build_icu
step qtbase build_qtbase

# --- Manifest ----------------------------------------------------------------
# Written last: its presence says the cache is complete.
{
  echo "# Windows (x86_64, mingw-w64) libraries built by scripts/windows-deps.sh"
  echo "key $(basename "$dir")"
  echo "prefix $prefix"
  echo "toolchain $prefix/share/velmora/toolchain.cmake"
  echo "qt_host_path $qt_host_path"
  printf 'source %s\n' "${pins[@]}"
  dpkg-query -W -f='package ${Package} ${Version}\n' libz-mingw-w64-dev "g++-mingw-w64-x86-64-posix" \
    qt6-base-dev libboost-dev nlohmann-json3-dev
  (cd "$prefix/bin" && printf 'dll %s\n' *.dll)
} >"$dir/MANIFEST.tmp"
mv "$dir/MANIFEST.tmp" "$dir/MANIFEST"
echo "== time of each library"
printf '%s\n' "${timings[@]}"
echo "Windows dependencies built in $prefix"
