#!/usr/bin/env bash
# Checks what a built tree installs and packages: `cmake --install` into a staging directory
# gives the program, its man page and its bash completion; CPack makes
# psconv_VERSION_ARCH.deb, whose dependencies dpkg-shlibdeps named (and libarchive13, which
# psconv loads when first wanted); the package unpacked into a temporary root runs
# (--version, and list on the demo volume and on it gzip'd); LICENSE and the
# package's copyright file (a DEP-5 one, scripts/check-copyright.py) name the holder and
# the licence that --version names; the program is hardened (hardening-check, where
# devscripts is installed); lintian finds no error and no hardening tag in it (its other
# findings are printed).
#   scripts/check-package.sh [BUILD_DIR]     (default: build, after it is built)
set -euo pipefail
export LC_ALL=C.UTF-8  # man warns in a locale that is not installed
cd "$(dirname "$0")/.."
build=${1:-build}
fail() {
    echo "check-package: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/psconv-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

version=$("$build/psconv" --version | sed -n 1p)
version=${version#psconv }

cmake --install "$build" --prefix "$work/stage" >/dev/null
for file in bin/psconv share/man/man1/psconv.1 share/bash-completion/completions/psconv; do
    [ -f "$work/stage/$file" ] || fail "cmake --install gives no $file"
done
grep -q "psconv $version" "$work/stage/share/man/man1/psconv.1" ||
    fail "the installed man page does not name version $version"

(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
deb=$build/psconv_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
echo "$deb: $(dpkg-deb -f "$deb" Version), depends on $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libdsk4' || fail "the package does not depend on libdsk4"
dpkg-deb -f "$deb" Depends | grep -q 'libarchive13' ||
    fail "the package does not depend on libarchive13, which psconv loads for compressed images"
# psconv mount, when it is built in, needs libfuse3 and would have fusermount3.
if readelf -d "$build/psconv" | grep -q 'NEEDED.*libfuse3'; then
    dpkg-deb -f "$deb" Depends | grep -q 'libfuse3-3' ||
        fail "the package does not depend on libfuse3-3"
    dpkg-deb -f "$deb" Recommends | grep -q 'fuse3' || fail "the package does not recommend fuse3"
fi

dpkg-deb -x "$deb" "$work/root"
[ "$("$work/root/usr/bin/psconv" --version | sed -n 1p)" = "psconv $version" ] ||
    fail "the unpacked psconv --version does not say psconv $version"
"$work/root/usr/bin/psconv" list "$build/demo.img" >"$work/list.txt" ||
    fail "the unpacked psconv list failed"
grep -q 'volume DEMO' "$work/list.txt" || fail "the unpacked psconv list does not show DEMO"
gzip -c "$build/demo.img" >"$work/demo.img.gz"
"$work/root/usr/bin/psconv" list "$work/demo.img.gz" 2>&1 | grep -q 'volume DEMO' ||
    fail "the unpacked psconv list of a gzip'd image does not show DEMO (libarchive not loaded?)"
warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/psconv.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l warns about the packaged man page: $warnings"

holder=$("$work/root/usr/bin/psconv" --version | sed -n 's/^Copyright (c) //p')
licence=$("$work/root/usr/bin/psconv" --version | sed -n 's/^Licence: \([^,]*\),.*/\1/p')
grep -qx "Copyright (c) $holder" LICENSE || fail "LICENSE does not name $holder"
grep -qx "$licence License" LICENSE || fail "LICENSE is not the $licence licence"
/usr/bin/python3 scripts/check-copyright.py "$work/root/usr/share/doc/psconv/copyright" \
    "$holder" || fail "the packaged copyright file does not say what it must"

# Debian 12's C start files (crt1.o, crti.o) carry no IBT and SHSTK notes, so no program
# linked there is marked for control-flow protection, whatever it is compiled with.
if command -v hardening-check >/dev/null; then
    hardening-check --nocfprotection "$work/root/usr/bin/psconv" >"$work/hardening.txt" || {
        cat "$work/hardening.txt"
        fail "hardening-check finds the packaged psconv unhardened"
    }
else
    echo "check-package: no hardening-check (devscripts); lintian alone checks the hardening"
fi

status=0
findings=$(lintian --display-info --fail-on error "$deb" 2>&1) || status=$?
# lintian would rather not run as root; that remark is no finding.
grep -v '^running with root privileges is not recommended!$' <<<"$findings" || true
[ "$status" -eq 0 ] || fail "lintian reports errors in $deb"
if grep -q ' hardening-' <<<"$findings"; then
    fail "lintian finds the packaged psconv unhardened"
fi
echo "check-package: $deb installs, unpacks and runs"
