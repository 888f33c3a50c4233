#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR VERSION: installs the build into a temporary DESTDIR and
# checks it as a desktop would use it: the menu entries, the icons, the sprite type in the shared
# MIME database, the thumbnailer run as a file manager runs it, the man page and the version.
set -euo pipefail
build=$1
source=$2
version=$3

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
need() {
    command -v "$1" >/dev/null || { echo "install_test: $1 is missing (Debian package $2)" >&2; exit 1; }
}
need desktop-file-validate desktop-file-utils
need update-mime-database shared-mime-info
need xdg-mime xdg-utils
need mimetype libfile-mimeinfo-perl

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log"
share=$root/usr/share

# "W x H" of a PNG file, from its header; empty if it is not a PNG.
png_size() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 " x " \
                     $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# The value of KEY in a desktop-entry style file.
entry_value() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

for program in torvane lumetra spritetool; do
    [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program not installed"
done

# Menu entries, valid and naming icons that are installed at every size.
for entry in torvane lumetra; do
    file=$share/applications/$entry.desktop
    if [ ! -f "$file" ]; then
        fail "$entry.desktop not installed"
        continue
    fi
    desktop-file-validate "$file" || fail "$entry.desktop does not validate"
    [ "$(entry_value "$file" Exec | cut -d' ' -f1)" = "$entry" ] ||
        fail "$entry.desktop does not start $entry"
    [ "$(entry_value "$file" Icon)" = "$entry" ] || fail "$entry.desktop names another icon"
done
lumetra=$share/applications/lumetra.desktop
[ "$(entry_value "$lumetra" Exec)" = "lumetra %f" ] || fail "Lumetra is not given the file"
entry_value "$lumetra" MimeType | tr ';' '\n' | grep -qx image/x-spr ||
    fail "Lumetra does not open image/x-spr"

for size in 16 32 48 64 128 256; do
    for icon in apps/torvane apps/lumetra mimetypes/image-x-spr; do
        file=$share/icons/hicolor/${size}x$size/$icon.png
        got=$(png_size "$file" 2>/dev/null || true)
        [ "$got" = "$size x $size" ] || fail "$icon at $size: '${got:-missing}'"
    done
done

# The sprite type: a database made from the installed package alone, then one beside the
# system's own types, as a user's would be.
data=$tmp/data
mkdir -p "$data/mime/packages"
cp "$share/mime/packages/"*.xml "$data/mime/packages/"
XDG_DATA_HOME=$data update-mime-database "$data/mime"

files=$tmp/files
mkdir -p "$files"
"$root/usr/bin/spritetool" compile -o "$files/x.SPR" "$source"/examples/flame/flame*.bmp >/dev/null
cp "$files/x.SPR" "$files/fire.spr"
# Known by its name alone: too short for the magic.
head -c 3 "$files/x.SPR" >"$files/cut.SPR"
cp "$files/x.SPR" "$files/sprite-without-extension"
cp "$source/examples/flame/flame1.bmp" "$files/picture.bmp"
cp "$source/examples/flame/flame1.bmp" "$files/picture-without-extension"

# Without a desktop session xdg-mime asks mimetype, which reads the shared MIME database.
query() {
    env -i PATH=/usr/bin:/bin HOME="$tmp" XDG_DATA_HOME="$data" XDG_DATA_DIRS="$1" \
        xdg-mime query filetype "$2"
}
for dirs in "$data" /usr/share; do
    for name in x.SPR fire.spr cut.SPR sprite-without-extension; do
        got=$(query "$dirs" "$files/$name")
        [ "$got" = image/x-spr ] || fail "$name is '$got' with data folders $dirs"
    done
    for name in picture.bmp picture-without-extension; do
        got=$(query "$dirs" "$files/$name")
        [ "$got" != image/x-spr ] || fail "$name taken for a sprite with data folders $dirs"
    done
done
got=$(query /usr/share "$files/picture.bmp")
[ "$got" = image/bmp ] || fail "a bitmap beside the system's types is '$got'"

# The thumbnailer, run as a file manager runs it: TryExec found on the PATH, then the Exec line
# with %i, %o and %s replaced, each as one argument.
thumbnailer=$share/thumbnailers/spritetool.thumbnailer
entry_value "$thumbnailer" MimeType | tr ';' '\n' | grep -qx image/x-spr ||
    fail "the thumbnailer is not for image/x-spr"
mkdir -p "$tmp/thumb dir"
input="$tmp/thumb dir/my fire.spr"
output="$tmp/thumb dir/thumbnail.png"
cp "$files/x.SPR" "$input"
(
    export PATH="$root/usr/bin:/usr/bin:/bin"
    command -v "$(entry_value "$thumbnailer" TryExec)" >/dev/null || { echo "TryExec not found" >&2; exit 1; }
    read -r -a words <<<"$(entry_value "$thumbnailer" Exec)"
    command=()
    for word in "${words[@]}"; do
        case "$word" in
            %i) command+=("$input") ;;
            %o) command+=("$output") ;;
            %s) command+=(256) ;;
            %u) command+=("file://$input") ;;
            *) command+=("$word") ;;
        esac
    done
    "${command[@]}"
) || fail "the thumbnailer's Exec line failed"
got=$(png_size "$output" 2>/dev/null || true)
[ "$got" = "256 x 256" ] || fail "the thumbnail of a 64 x 64 sprite at 256 is '${got:-missing}'"

# The man page is installed and formats without troff warnings.
manpage=$share/man/man1/spritetool.1
if [ ! -f "$manpage" ]; then
    fail "the man page is not installed"
elif command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "the man page has troff warnings: $warnings"
    grep -q 'thumbnail SPRITE.spr' "$manpage" || fail "the man page lacks spritetool's help"
fi

got=$("$root/usr/bin/spritetool" --version)
[ "$got" = "spritetool $version" ] || fail "--version says '$got'"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "install checks passed"
