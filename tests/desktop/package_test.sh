#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION: builds the Debian package from the build with CPack, as
# scripts/package does, checks its fields and files, then installs it into an empty scratch root
# with dpkg and removes it again, which must leave nothing behind.
set -euo pipefail
build=$1
version=$2

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg; do
    command -v "$tool" >/dev/null || { echo "package_test: $tool is missing" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" ||
    { cat "$tmp/cpack.log" >&2; exit 1; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package_test: no single .deb" >&2; exit 1; }
deb=${debs[0]}

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = sprite-tools ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
# Found by dpkg-shlibdeps from the programs themselves, not written by hand. spritetool is linked
# statically (libpng with it), for its start-up time, so only the windowed programs bring theirs.
depends=$(field Depends)
for library in libc6 libqt6widgets6; do
    [[ "$depends" == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/contents"
for path in /usr/bin/torvane /usr/bin/lumetra /usr/bin/spritetool \
    /usr/share/applications/torvane.desktop /usr/share/applications/lumetra.desktop \
    /usr/share/mime/packages/sprite-tools.xml /usr/share/thumbnailers/spritetool.thumbnailer \
    /usr/share/icons/hicolor/48x48/apps/lumetra.png \
    /usr/share/icons/hicolor/256x256/mimetypes/image-x-spr.png \
    /usr/share/man/man1/spritetool.1; do
    grep -qx "$path" "$tmp/contents" || fail "the package lacks $path"
done

# Install and remove in a root of its own, so the machine's own system is not touched. The
# dependencies are not in that root, so they are not checked there.
if [ "$(id -u)" -eq 0 ]; then
    scratch=$tmp/root
    mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
    touch "$scratch/var/lib/dpkg/status" "$scratch/var/lib/dpkg/available"
    dpkg_here() {
        dpkg --root="$scratch" --log=/dev/null --force-depends "$@" >"$tmp/dpkg.log" 2>&1 ||
            { cat "$tmp/dpkg.log" >&2; return 1; }
    }
    dpkg_here -i "$deb" || fail "dpkg could not install the package"
    [ -x "$scratch/usr/bin/spritetool" ] || fail "installing put no spritetool in place"
    dpkg_here --purge sprite-tools || fail "dpkg could not remove the package"
    left=$(find "$scratch" -mindepth 1 -path "$scratch/var" -prune -o -print)
    [ -z "$left" ] || fail "removing left behind: $left"
else
    echo "package_test: not root, so the package was not installed and removed"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "package checks passed"
