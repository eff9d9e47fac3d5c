#!/usr/bin/env bash
# Prepares a Debian 12 machine for both Trellisk builds:
#   1. Debian packages for the native build, the mingw-w64 cross build and Wine;
#   2. minizip and libcurl cross-built for 32-bit Windows from Debian's source
#      packages (neither is packaged for the cross target);
#   3. a ready Wine prefix to copy from: creating one takes 10-15 s, a copy 1-2 s.
# Everything lands in a cache folder outside the repository:
#   TRELLISK_CACHE (default /var/cache/trellisk).
# Re-running is safe and quick: each step is skipped once done.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TRELLISK_CACHE:-/var/cache/trellisk}
deps=$cache/mingw-deps
wine_template=$cache/wine-template
stamps=$cache/stamps
logs=$cache/logs
jobs=$(nproc)

# Bump when a recipe below changes, so existing caches rebuild that part.
minizip_recipe=1
curl_recipe=2
wine_recipe=3

say() { printf '[setup] %s\n' "$*" >&2; }
die() { printf '[setup] ERROR: %s\n' "$*" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
    as_root() { "$@"; }
else
    command -v sudo >/dev/null || die "not root and no sudo"
    as_root() { sudo env DEBIAN_FRONTEND=noninteractive "$@"; }
fi

# Runs a long step quietly, keeping its output in a log shown on failure.
logged() {
    local name=$1; shift
    if ! "$@" >"$logs/$name.log" 2>&1; then
        tail -n 40 "$logs/$name.log" >&2
        die "$name failed (full log: $logs/$name.log)"
    fi
}

# ---------------------------------------------------------------- packages
packages=(
    # native build, tests, benchmarks, sanitizers and libFuzzer
    build-essential cmake ninja-build pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    zlib1g-dev libminizip-dev nlohmann-json3-dev libcurl4-openssl-dev
    python3
    # the settings package is encrypted by zip at build time
    zip
    # apt-get source unpacks with dpkg-source
    dpkg-dev
    # cross build
    g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev
    # Wine with a virtual display, screenshots, and fonts for GDI+
    wine wine32:i386 xvfb xauth x11-apps netpbm fonts-wine
    # real input in the virtual display for the Wine tests
    xdotool
    # a compositing manager, so layered windows blend over the page as on Windows
    xcompmgr
    # the tray program's fonts under Wine (scripts/wine-fonts.sh): a metric
    # twin of Arial, and a family with Chinese glyphs for the menu
    fonts-liberation fonts-wqy-microhei
    # the Windows installer (makensis); its tests find the program with pgrep
    nsis procps
)

apt_opts=(-y -q -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=600)

# One dpkg-query per package costs a few milliseconds, an apt-get update seconds.
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [ "${status:0:2}" = "ii" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    say "installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386   # wine32 is an i386 package
    fi
    as_root apt-get "${apt_opts[@]}" update
    as_root apt-get "${apt_opts[@]}" install "${missing[@]}"
else
    say "all Debian packages already installed"
fi

# ------------------------------------------------------------- cache folder
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
    as_root mkdir -p "$cache"
    as_root chown "$(id -u):$(id -g)" "$cache"
fi
mkdir -p "$stamps" "$logs" "$cache/src" "$cache/build"
# test.sh and run.sh both call this script; let a second one wait here
# rather than build into the same folders at the same time.
exec 9>"$cache/.lock"
flock 9

stamp_ok() { [ -f "$stamps/$1" ] && [ "$(cat "$stamps/$1")" = "$2" ]; }

# --------------------------------------------------------- source packages
# apt-get source needs deb-src entries. Mirror the system's own deb entries
# for this release (same address, suites, components and keyring) rather
# than naming any host here.
ensure_deb_src() {
    if apt-cache showsrc minizip 2>/dev/null | grep -q '^Package:'; then
        return
    fi
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || die "cannot tell the Debian release from /etc/os-release"

    local tmp
    tmp=$(mktemp -d)
    # deb822 files: copy each enabled "deb" stanza of this release as deb-src.
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        case $f in */trellisk-deb-src.sources) continue ;; esac
        awk -v cn="$codename" '
            function flush(  i, l) {
                if (n && is_deb && ours && enabled) {
                    for (i = 1; i <= n; i++) {
                        l = buf[i]
                        if (l ~ /^#/) continue
                        if (tolower(l) ~ /^types:/) l = "Types: deb-src"
                        print l
                    }
                    print ""
                }
                n = 0; is_deb = 0; ours = 0; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*$/ { flush(); next }
            { buf[++n] = $0 }
            tolower($1) == "types:"   { for (i = 2; i <= NF; i++) if ($i == "deb") is_deb = 1 }
            tolower($1) == "suites:"  { for (i = 2; i <= NF; i++) if ($i == cn || index($i, cn "-") == 1) ours = 1 }
            tolower($1) == "enabled:" { if (tolower($2) == "no") enabled = 0 }
            END { flush() }
        ' "$f" >>"$tmp/trellisk-deb-src.sources"
    done
    # One-line format: "deb [options] URI SUITE COMPONENTS..."
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        case $f in */trellisk-deb-src.list) continue ;; esac
        awk -v cn="$codename" '
            $1 != "deb" { next }
            {
                line = $0; opts = ""
                if (match(line, /\[[^]]*\]/)) {
                    opts = substr(line, RSTART, RLENGTH) " "
                    line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
                }
                split(line, w, /[ \t]+/)
                if (w[3] == cn || index(w[3], cn "-") == 1) {
                    sub(/^[ \t]*deb[ \t]+/, "", line)
                    print "deb-src " opts line
                }
            }
        ' "$f" >>"$tmp/trellisk-deb-src.list"
    done
    local wrote=0
    for f in "$tmp"/trellisk-deb-src.*; do
        if [ -s "$f" ]; then
            as_root install -m 644 "$f" /etc/apt/sources.list.d/
            say "added /etc/apt/sources.list.d/$(basename "$f")"
            wrote=1
        fi
    done
    rm -rf "$tmp"
    [ "$wrote" = 1 ] || die "found no deb entry for '$codename' to mirror as deb-src"
    as_root apt-get "${apt_opts[@]}" update
}

# Unpacks Debian's source package $1 under $cache/src/$1 (once) and prints
# the directory (the only thing on stdout: callers capture it).
fetch_source() {
    local pkg=$1 dir=$cache/src/$1
    if ! compgen -G "$dir/$pkg-*/debian" >/dev/null; then
        ensure_deb_src >&2
        rm -rf "$dir" && mkdir -p "$dir"
        # _apt cannot write into a root-only folder; downloading as root is fine here.
        (cd "$dir" && logged "source-$pkg" apt-get -q -o APT::Sandbox::User=root source "$pkg")
    fi
    local found=("$dir/$pkg"-*/)
    echo "${found[0]%/}"
}

# ----------------------------------------------------------- cross minizip
mingw=i686-w64-mingw32
if ! stamp_ok minizip "$minizip_recipe" || [ ! -f "$deps/lib/libminizip.a" ]; then
    src=$(fetch_source minizip)
    say "building minizip for Windows from $src"
    obj=$cache/build/minizip
    rm -rf "$obj" && mkdir -p "$obj" "$deps/lib" "$deps/include/minizip"
    # Static, against the cross zlib (libz-mingw-w64-dev); the same units as
    # Debian's libminizip, with iowin32 for the Win32 file API.
    for unit in ioapi unzip zip mztools iowin32; do
        logged "minizip-$unit" "$mingw-gcc-posix" -O2 -g -Wall -Wno-unused \
            -c "$src/$unit.c" -o "$obj/$unit.o"
    done
    rm -f "$deps/lib/libminizip.a"
    logged minizip-ar "$mingw-gcc-ar-posix" rcs "$deps/lib/libminizip.a" "$obj"/*.o
    for h in unzip.h zip.h ioapi.h mztools.h iowin32.h; do
        install -m 644 "$src/$h" "$deps/include/minizip/$h"
    done
    echo "$minizip_recipe" >"$stamps/minizip"
fi

# ----------------------------------------------------------- cross libcurl
if ! stamp_ok curl "$curl_recipe" || [ ! -f "$deps/lib/cmake/CURL/CURLConfig.cmake" ]; then
    src=$(fetch_source curl)
    say "building libcurl for Windows from $src (about a minute)"
    bld=$cache/build/curl
    rm -rf "$bld"
    # Static, Schannel for TLS (no OpenSSL to cross-build), and every optional
    # dependency off: none of them exists for the cross target. No CA bundle
    # path either: configure would bake in this Linux host's, while Schannel
    # verifies against the Windows certificate store.
    logged curl-configure cmake -S "$src" -B "$bld" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-mingw.cmake" \
        -DCMAKE_CROSSCOMPILING_EMULATOR= \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DENABLE_MANUAL=OFF \
        -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
        -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
        -DCURL_ZSTD=OFF -DCURL_BROTLI=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF \
        -DCURL_USE_GSSAPI=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
    logged curl-build cmake --build "$bld" -j "$jobs"
    logged curl-install cmake --install "$bld"
    echo "$curl_recipe" >"$stamps/curl"
fi

# ------------------------------------------------------- Wine prefix template
if ! stamp_ok wine-template "$wine_recipe" || [ ! -f "$wine_template/system.reg" ]; then
    say "creating the Wine prefix template (about 15 s)"
    tmp=$wine_template.tmp
    rm -rf "$tmp"
    # win32: the programs are 32-bit. No Mono or Gecko: Wine would offer to
    # download them, and nothing here needs them.
    (
        export WINEPREFIX=$tmp WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        unset DISPLAY
        logged wineboot wineboot --init
        # Xvfb has no window manager, and Wine waits 2 s for one on every
        # window shown or hidden. Unmanaged windows are placed, framed and
        # activated by Wine itself, the same with or without a window manager.
        # scripts/run.sh turns this back on for a real desktop.
        logged wine-unmanaged wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
        # Wait for the server to write the registry before the prefix is copied.
        wineserver -w
    )
    # A fresh prefix has no Windows fonts: GDI+ would draw no text.
    # fonts-wine brings Tahoma and the "MS Shell Dlg" faces.
    mkdir -p "$tmp/drive_c/windows/Fonts"
    dpkg -L fonts-wine | grep -i '\.ttf$' | xargs -r cp -t "$tmp/drive_c/windows/Fonts/"
    rm -rf "$wine_template"
    mv "$tmp" "$wine_template"
    echo "$wine_recipe" >"$stamps/wine-template"
fi

say "ready:"
say "  cross minizip + libcurl : $deps  (CMake: -DTRELLISK_DEPS=$deps)"
say "  libcurl package         : $deps/lib/cmake/CURL"
say "  Wine prefix template    : $wine_template"
say "  logs                    : $logs"
