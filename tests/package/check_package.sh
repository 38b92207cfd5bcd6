#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it holds, unpacks
# it into a temporary folder and runs quom-cli from there.
#   check_package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack ist gescheitert"; }
debs=("$tmp"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "kein (oder mehr als ein) Paket in $tmp/pkg"
deb=${debs[0]}

# Names may hold blanks: everything after the five columns before it.
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|' >"$tmp/contents"
share=/usr/share/quom-wertstrom-tool
for f in /usr/bin/quom-wertstrom-tool /usr/bin/quom-cli \
         $share/Icons/QUOM-Desktop-Icon_V05_256x256.ico $share/Icons/Icon_Menu_small.png \
         $share/Symbole/ "$share/Beschreibungen/PDF - Bedienungshinweise für 'QUOM-Wertstrom-Tool'.pdf" \
         $share/Beispiele/Beispiel-Wertstrom.quom \
         /usr/share/applications/quom-wertstrom-tool.desktop \
         /usr/share/mime/packages/quom-wertstrom-tool.xml; do
  grep -qxF -- "$f" "$tmp/contents" || fail "im Paket fehlt $f"
done
for size in 16x16 32x32 48x48 256x256; do
  for f in apps/quom-wertstrom-tool.png mimetypes/application-x-quom.png; do
    grep -qxF "/usr/share/icons/hicolor/$size/$f" "$tmp/contents" || fail "im Paket fehlt das Symbol $size/$f"
  done
done
symbols=$(grep -c "^$share/Symbole/.*\.png$" "$tmp/contents" || true)
[ "$symbols" -gt 20 ] || fail "nur $symbols Symbolbilder im Paket"
# Nothing from the build or source tree leaks into the package.
! grep -E '(CMakeFiles|\.o$|_tests$|\.stamp$)' "$tmp/contents" || fail "Build-Dateien im Paket"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libxlsxwriter qt6-qpa-plugins; do
  [[ $depends == *"$lib"* ]] || fail "Depends nennt $lib nicht: $depends"
done

dpkg -x "$deb" "$tmp/root"
root=$tmp/root
grep -qx 'MimeType=application/x-quom;' "$root/usr/share/applications/quom-wertstrom-tool.desktop" ||
  fail "Desktop-Eintrag ohne MIME-Typ"
grep -q 'pattern="\*\.quom"' "$root/usr/share/mime/packages/quom-wertstrom-tool.xml" || fail "MIME-Typ ohne *.quom"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/quom-wertstrom-tool.desktop"
fi

# The unpacked program finds its resources under its own prefix.
out=$("$root/usr/bin/quom-cli" check "$root$share/Beispiele/Beispiel-Wertstrom.quom") ||
  fail "quom-cli check im entpackten Paket ist gescheitert"
grep -q '^Kästchen: [1-9]' <<<"$out" || fail "unerwartete Ausgabe von quom-cli check: $out"
# ... and only there: without them it says so instead of using the build tree.
rm -r "$root$share/Symbole"
if err=$("$root/usr/bin/quom-cli" check "$root$share/Beispiele/Beispiel-Wertstrom.quom" 2>&1); then
  fail "quom-cli lief ohne seine Symbolbilder"
fi
grep -q "Symbolbilder wurden nicht gefunden in $root$share/Symbole" <<<"$err" || fail "unerwartete Meldung: $err"
echo "Paket in Ordnung: $(basename "$deb")"
