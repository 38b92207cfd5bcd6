#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it holds (and
# lets lintian and appstreamcli judge it), unpacks it into a temporary folder
# and runs quom-cli from there.
#   check_package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1 build=$2
tmp=$(mktemp -d)
trap 'if [ -n "${lintian_pid:-}" ]; then kill "$lintian_pid" 2>/dev/null || true; wait "$lintian_pid" 2>/dev/null || true; fi; rm -rf "$tmp"' EXIT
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
         /usr/share/mime/packages/quom-wertstrom-tool.xml \
         /usr/share/man/man1/quom-wertstrom-tool.1.gz /usr/share/man/man1/quom-cli.1.gz \
         /usr/share/bash-completion/completions/quom-cli \
         /usr/share/doc/quom-wertstrom-tool/copyright /usr/share/doc/quom-wertstrom-tool/changelog.gz \
         /usr/share/metainfo/invalid.example.quom_wertstrom_tool.metainfo.xml; do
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

# What a distribution asks of a package: no error and no warning. lintian
# takes longest, so it runs beside the other checks and is waited for last.
command -v lintian >/dev/null || fail "lintian fehlt (tools/install-deps.sh)"
lintian --no-cfg --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 &
lintian_pid=$!

depends=$(dpkg-deb -f "$deb" Depends)
# fonts-roboto-unhinted: the font the program draws with, so that an
# installed copy lays out as the build tree does.
for lib in libqt6widgets6 libxlsxwriter qt6-qpa-plugins fonts-roboto-unhinted; do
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

command -v appstreamcli >/dev/null || fail "appstreamcli fehlt (tools/install-deps.sh)"
appstreamcli validate --no-net "$root/usr/share/metainfo/invalid.example.quom_wertstrom_tool.metainfo.xml" ||
  fail "AppStream-Metadaten ungültig"

# The manual pages render and describe what the programs' help says.
for program in quom-wertstrom-tool quom-cli; do
  page=$(zcat "$root/usr/share/man/man1/$program.1.gz")
  grep -q "^\.TH ${program^^} 1 " <<<"$page" || fail "Handbuchseite $program ohne Kopf"
  grep -q 'Versionsnummer anzeigen' <<<"$page" || fail "Handbuchseite $program ohne Optionen"
  if command -v man >/dev/null; then
    man -l "$root/usr/share/man/man1/$program.1.gz" 2>&1 | grep -q BEZEICHNUNG || fail "man -l $program"
  fi
done

# The version the programs report is the package's.
version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/bin/quom-cli" --version)" = "QUOM-Wertstrom-Tool $version" ] || fail "quom-cli --version ist nicht $version"
[ "$("$root/usr/bin/quom-wertstrom-tool" --version)" = "QUOM-Wertstrom-Tool $version" ] ||
  fail "quom-wertstrom-tool --version ist nicht $version"

# The completion offers the commands and, for the diagram, only .quom files.
mkdir "$tmp/files" && touch "$tmp/files/karte.quom" "$tmp/files/bild.png"
completions=$(bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quom_cli; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/quom-cli" quom-cli '')
[ "$completions" = "check png pdf svg xlsx resave metrics text diff merge" ] || fail "Vervollständigung der Befehle: $completions"
completions=$(bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quom_cli; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/quom-cli" quom-cli png "$tmp/files/")
[ "$completions" = "$tmp/files/karte.quom" ] || fail "Vervollständigung der Datei: $completions"

# The unpacked program finds its resources under its own prefix.
out=$("$root/usr/bin/quom-cli" check "$root$share/Beispiele/Beispiel-Wertstrom.quom") ||
  fail "quom-cli check im entpackten Paket ist gescheitert"
grep -q '^Kästchen: [1-9]' <<<"$out" || fail "unerwartete Ausgabe von quom-cli check: $out"
# ... and lays the example out as the build tree does (same font, same symbols).
example=$root$share/Beispiele/Beispiel-Wertstrom.quom
"$root/usr/bin/quom-cli" svg "$example" "$tmp/installed.svg" >/dev/null || fail "SVG-Export im entpackten Paket"
"$build/quom-cli" svg "$example" "$tmp/built.svg" >/dev/null || fail "SVG-Export im Build-Verzeichnis"
cmp -s "$tmp/installed.svg" "$tmp/built.svg" || fail "das entpackte Programm zeichnet das Beispiel anders als das gebaute"
# ... and only there: without them it says so instead of using the build tree.
rm -r "$root$share/Symbole"
if err=$("$root/usr/bin/quom-cli" check "$root$share/Beispiele/Beispiel-Wertstrom.quom" 2>&1); then
  fail "quom-cli lief ohne seine Symbolbilder"
fi
grep -q "Symbolbilder wurden nicht gefunden in $root$share/Symbole" <<<"$err" || fail "unerwartete Meldung: $err"
wait "$lintian_pid" || { cat "$tmp/lintian.log" >&2; fail "lintian beanstandet das Paket"; }
echo "Paket in Ordnung: $(basename "$deb")"
