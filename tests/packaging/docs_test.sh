#!/usr/bin/env bash
# The man page, the bash completion and the README against the program they describe: the
# page renders without a warning, every command and option that psconv's own help names is
# in the page and the completion, every format it names is in all three; the completion
# offers what each position takes.
#   docs_test.sh PSCONV MAN_PAGE COMPLETION README
set -uo pipefail
export LC_ALL=C.UTF-8  # man and groff warn in a locale that is not installed
psconv=$1
man_page=$2
completion=$3
readme=$4
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# --- The man page renders cleanly -------------------------------------------------------
warnings=$(groff -ww -man -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "groff -ww warns about $man_page: $warnings"
rendered=$(MANWIDTH=100 man --warnings -l "$man_page" 2>"${TMPDIR:-/tmp}/man-warnings.$$")
warnings=$(cat "${TMPDIR:-/tmp}/man-warnings.$$")
rm -f "${TMPDIR:-/tmp}/man-warnings.$$"
[ -z "$warnings" ] || fail "man -l warns about $man_page: $warnings"
for section in NAME SYNOPSIS DESCRIPTION "THE MENU" COMMANDS OPTIONS "EXIT STATUS" FILES \
    EXAMPLES DIAGNOSTICS COPYRIGHT; do
    grep -q "^$section\$" <<<"$rendered" || fail "the man page has no section $section"
done
version=$("$psconv" --version | sed -n 1p)
grep -q "${version}" <<<"$rendered" || fail "the man page does not name $version"
# The holder and the licence, as --version names them.
holder=$("$psconv" --version | sed -n 's/^Copyright (c) //p')
licence=$("$psconv" --version | sed -n 's/^Licence: \([^,]*\),.*/\1/p')
[ -n "$holder" ] && [ -n "$licence" ] || fail "psconv --version names no copyright or licence"
grep -qF "Copyright \\(co $holder." "$man_page" || fail "the man page does not name $holder"
grep -qF "under the $licence licence" "$man_page" ||
    fail "the man page does not name the $licence licence"

# --- What the program's help names ------------------------------------------------------
# The options that a help text names: words beginning with - after a blank, [ or comma
# (but those of fusermount3, which unmounts psconv mount's directory).
options_in() {
    sed -E 's/fusermount3 -[a-z]+//g' | grep -oE '(^|[][ ,|])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[][ ,|]*//' | sort -u
}
# The values that a line "  --OPTION ...: a (the default ...), b, c" and the lines below
# it list: the words after the colon, parenthesised remarks dropped.
values_of() {
    awk -v option="$1" '
        $1 == option { listing = 1; sub(/^[^:]*:/, ""); print; next }
        listing && /^ +[^ -]/ { print; next }
        { listing = 0 }' | sed 's/([^)]*)//g' | tr ', ' '\n\n' | grep -v '^$' | sort -u
}
commands=$("$psconv" help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
commands="$commands help"
menu_help=$("$psconv" --help)

# shellcheck source=/dev/null
source "$completion"

for command in "" $commands; do
    if [ -z "$command" ]; then
        help=$menu_help
    elif [ "$command" = help ]; then
        help=""
    else
        help=$("$psconv" "$command" --help)
    fi
    offered=" $(_psconv_options "$command") "
    for option in $(options_in <<<"$help"); do
        [[ $offered == *" $option "* ]] ||
            fail "the completion does not offer $option for '${command:-the menu program}'"
        grep -qE -- "(^|[ ,[])$option([] ,|]|\$)" <<<"$rendered" ||
            fail "the man page does not name $option"
    done
    if [ -n "$command" ]; then
        [[ " $_psconv_commands " == *" $command "* ]] ||
            fail "the completion does not offer the command $command"
        grep -qE "^   $command( |\$)" <<<"$rendered" ||
            fail "the man page has no subsection for the command $command"
    fi
done
# The paragraph of an option in the rendered page, and its item in the README.
man_entry() {
    awk -v option="$1" '$1 == option { on = 1; next } on && /^       -/ { exit } on' <<<"$rendered"
}
readme_item=$(awk '/^- `--format`/ { on = 1 } on && /^- / && !/--format/ { exit } on' "$readme")
man_formats=$(man_entry --format)
for format in $(values_of --format <<<"$menu_help"); do
    [[ " $_psconv_formats " == *" $format "* ]] || fail "the completion lacks the format $format"
    grep -qw -- "$format" <<<"$man_formats" || fail "the man page's --format lacks $format"
    [[ $readme_item == *"\`$format\`"* ]] || fail "the README's --format lacks $format"
done
for order in $(values_of --sides <<<"$menu_help"); do
    [[ " $_psconv_orders " == *" $order "* ]] || fail "the completion lacks the order $order"
done
# And nothing the program would refuse.
for format in $_psconv_formats; do
    "$psconv" --format "$format" --help >/dev/null 2>&1 || fail "psconv refuses the format $format"
done
for order in $_psconv_orders; do
    "$psconv" --sides "$order" --help >/dev/null 2>&1 || fail "psconv refuses the order $order"
done

# --- What the completion offers where ---------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch disk.img notes.txt
mkdir out

# The completions of the last word of a command line ("" when it ends in a blank), sorted.
complete_line() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _psconv 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//'
}

cases=(
    "psconv |check get get-all help list mount"
    "psconv g|get get-all"
    "psconv --f|--format"
    "psconv -a |disk.img notes.txt out"
    "psconv -a disk.img --sides |alternating dos33 logical out-and-back prodos sequential"
    "psconv -a disk.img --order l|logical"
    "psconv --format |2img apridisk auto copyqm dsk edsk floppy hfe imd jv3 kryoflux ldbs nanowasp nib qrst raw scp tele woz ydsk"
    "psconv --format = i|imd"
    "psconv list --format = imd d|disk.img"
    "psconv list --j|--json"
    "psconv list --s|--sides --sort"
    "psconv list --sort |block date directory kind name size"
    "psconv get -|--blocks --force --format --help --member --no-dates --order --output --raw --sides --skip-existing -o"
    "psconv get --blocks |"
    "psconv get --blocks 10-13 d|disk.img"
    "psconv get-all --re|--recover"
    "psconv get d|disk.img"
    "psconv get disk.img |"
    "psconv get --force disk.img N|"
    "psconv get-all -C |out"
    "psconv get-all --t|--text"
    "psconv check --|--format --help --json --map --member --order --sides"
    "psconv list --member |"
    "psconv get --member X d|disk.img"
    "psconv get-all disk.img |disk.img notes.txt out"
    "psconv help |check get get-all list mount"
    "psconv mount -|--foreground --format --help --member --order --sides -f"
    "psconv mount |disk.img notes.txt out"
    "psconv mount disk.img |out"
    "psconv mount -f disk.img out |"
)
for case in "${cases[@]}"; do
    line=${case%%|*}
    expected=${case#*|}
    got=$(complete_line "$line")
    [ "$got" = "$expected" ] || fail "completing '$line': got '$got', expected '$expected'"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "the man page and the completion agree with psconv"
