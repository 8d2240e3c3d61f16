#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from a build tree and checks it as a user's system and Debian's package checker
# would: the files users rely on are in it and say the right things, the control fields are
# sound, and lintian reports no error (its warnings are printed).
# Usage: check-deb.sh CPACK BUILD_DIR WORK_DIR
set -eu
cpack=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/*.deb)
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for f in usr/bin/lockvane usr/bin/lockvane-cli usr/share/doc/lockvane/copyright usr/share/doc/lockvane/changelog.gz \
    usr/share/kio/servicemenus/EncryptWithLockvane.desktop usr/share/kio/servicemenus/DecryptWithLockvane.desktop \
    usr/share/nemo/actions/EncryptWithLockvane.nemo_action usr/share/nemo/actions/DecryptWithLockvane.nemo_action \
    usr/share/file-manager/actions/EncryptWithLockvane.desktop \
    usr/share/file-manager/actions/DecryptWithLockvane.desktop \
    usr/share/Thunar/sendto/lockvane-EncryptWithLockvane.desktop \
    usr/share/Thunar/sendto/lockvane-DecryptWithLockvane.desktop \
    usr/share/nautilus-python/extensions/lockvane.py \
    usr/share/icons/hicolor/scalable/apps/lockvane-encrypt.svg \
    usr/share/icons/hicolor/scalable/apps/lockvane-decrypt.svg; do
    grep -qx "./$f" "$work/contents" || fail "$f is not in the package"
done

dpkg-deb -x "$deb" "$work/root"
# The verbs start the program where the package puts it, with the whole selection.
grep -q '^Exec="/usr/bin/lockvane" %F "/encrypt"$' "$work/root/usr/share/kio/servicemenus/EncryptWithLockvane.desktop" ||
    fail "the Dolphin verb does not start /usr/bin/lockvane"
grep -q '^Exec="/usr/bin/lockvane" %F "/decrypt"$' "$work/root/usr/share/Thunar/sendto/lockvane-DecryptWithLockvane.desktop" ||
    fail "Thunar's Send To entry does not start /usr/bin/lockvane"
grep -q "'/usr/bin/lockvane'" "$work/root/usr/share/nautilus-python/extensions/lockvane.py" ||
    fail "the GNOME Files extension does not start /usr/bin/lockvane"
# The extension needs its loader, which the package recommends.
dpkg-deb -f "$deb" Recommends | grep -q 'python3-nautilus' || fail "Recommends lacks python3-nautilus"
# The menu entry claims the authenticated format's type and nothing else: it must not become the
# handler of unknown files. The type itself and its icon come with the package.
mimetypes=$(grep '^MimeType=' "$work/root/usr/share/applications/"*.desktop || true)
[ "$mimetypes" = "MimeType=application/x-lockvane;" ] || fail "the menu entry claims '$mimetypes'"
grep -q 'type="application/x-lockvane"' "$work/root/usr/share/mime/packages/"*.xml ||
    fail "the package does not define application/x-lockvane"
[ -f "$work/root/usr/share/icons/hicolor/scalable/mimetypes/application-x-lockvane.svg" ] ||
    fail "the file type has no icon"
head -n 1 "$work/root/usr/share/doc/lockvane/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"

maintainer=$(dpkg-deb -f "$deb" Maintainer)
echo "$maintainer" | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer has no address: $maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort)
[ "$(echo "$names" | uniq -d)" = "" ] || fail "Depends names a package twice: $(echo "$names" | uniq -d)"
echo "$names" | grep -qx 'fonts-liberation' || fail "Depends lacks fonts-liberation"

# Errors fail; warnings and the rest are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    fail "lintian reports errors"
fi
cat "$work/lintian.log"
exit $status
