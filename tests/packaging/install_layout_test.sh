#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a Linux desktop finds there: exactly the
# expected files, a menu entry and metadata that Debian's validators accept without a warning, icons of
# the sizes their folders name, a manual page man reads without a warning, release notes that name
# this version, and a program that finds its fonts in the prefix it was installed to.
#   install_layout_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

work=$(mktemp -d)
app_pid=
cleanup() {
    if [[ -n $app_pid ]]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

prefix=$work/prefix
env -u DESTDIR cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/brevix
    share/applications/org.brevix.Brevix.desktop
    share/brevix/fonts/Outfit-ExtraLight.ttf
    share/brevix/fonts/Outfit-OFL.txt
    share/brevix/fonts/Teko-Light.ttf
    share/brevix/fonts/Teko-OFL.txt
    share/doc/brevix/changelog.gz
    share/doc/brevix/copyright
    share/icons/hicolor/scalable/apps/org.brevix.Brevix.svg
    share/man/man1/brevix.1.gz
    share/metainfo/org.brevix.Brevix.metainfo.xml
)
for size in 16 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/org.brevix.Brevix.png")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort); then
    fail "the installed files differ from the expected layout (< expected, > installed)"
fi

desktop=$prefix/share/applications/org.brevix.Brevix.desktop
metainfo=$prefix/share/metainfo/org.brevix.Brevix.metainfo.xml
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $out ]]; then
    fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1) || grep -qE '^[EW]:' <<<"$out"; then
    fail "appstreamcli validate: $out"
fi
# The tree check also finds the menu entry and the icon that the metadata's launchable names.
if ! out=$(appstreamcli validate-tree --no-net --explain "$prefix" 2>&1) || grep -qE '^[EW]:' <<<"$out"; then
    fail "appstreamcli validate-tree: $out"
fi
if ! out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man1/brevix.1.gz" 2>&1 >/dev/null) || [[ -n $out ]]; then
    fail "man page warnings: $out"
fi

for size in 16 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/org.brevix.Brevix.png
    [[ $(identify -format '%wx%h' "$png") == "${size}x${size}" ]] || fail "$png is not ${size}x${size}"
done

newest_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[[ $newest_release == "$version" ]] || fail "the metadata's newest release is $newest_release, not $version"
changelog_version=$(zcat "$prefix/share/doc/brevix/changelog.gz" | head -1 | sed -n 's/^brevix (\([^)]*\)).*/\1/p')
[[ $changelog_version == "$version" ]] || fail "the changelog's newest entry is $changelog_version, not $version"

# The installed program, not the build tree's copy beside the fonts, must find them in this prefix.
mkdir "$work/home"
HOME=$work/home QT_QPA_PLATFORM=offscreen "$prefix/bin/brevix" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
want="Font Teko-Light.ttf: OK at $prefix/share/brevix/fonts/Teko-Light.ttf
Font Outfit-ExtraLight.ttf: OK at $prefix/share/brevix/fonts/Outfit-ExtraLight.ttf"
for _ in $(seq 300); do
    [[ $(grep -c '^Font' "$work/stdout") -ge 2 ]] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
[[ $(grep '^Font' "$work/stdout") == "$want" ]] ||
    fail "the installed program's font lines: $(cat "$work/stdout") $(cat "$work/stderr")"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install layout, validators, icons, manual page and font lookup: all good"
