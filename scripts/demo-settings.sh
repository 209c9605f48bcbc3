#!/usr/bin/env bash
# Writes the demo desk's settings file from scripts/demo-settings.ini:
#   scripts/demo-settings.sh <settings file> <host> <port> <database>
# with the password from TANDRO_DB_PASSWORD (default "tandro"). A missing file is
# written whole. An existing one keeps what the desk or a user set there; only the
# keys that name the database (those of the template with a @...@ value) are set
# again, so that a demo started on another port or database connects to it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(($# == 4)) || { echo "usage: demo-settings.sh <settings file> <host> <port> <database>" >&2; exit 2; }
SETTINGS="$1" HOST="$2" PORT="$3" DATABASE="$4"
PASSWORD="${TANDRO_DB_PASSWORD-tandro}"

fill() {
    local line="$1"
    line="${line//@HOST@/"$HOST"}"
    line="${line//@PASSWORD@/"$PASSWORD"}"
    line="${line//@DATABASE@/"$DATABASE"}"
    line="${line//@PORT@/"$PORT"}"
    printf '%s\n' "$line"
}

# The file holds the database password: readable by its owner only.
umask 077
if [[ ! -f "$SETTINGS" ]]; then
    while IFS= read -r line || [[ -n "$line" ]]; do fill "$line"; done \
        <"$ROOT/scripts/demo-settings.ini" >"$SETTINGS"
    exit 0
fi

# section<TAB>key<TAB>value of each database key of the template.
keys=""
section=""
while IFS= read -r line || [[ -n "$line" ]]; do
    if [[ "$line" =~ ^\[(.*)\]$ ]]; then
        section="${BASH_REMATCH[1]}"
    elif [[ "$line" == *=*@*@* ]]; then
        keys+="$section"$'\t'"$(fill "$line" | sed 's/=/\t/')"$'\n'
    fi
done <"$ROOT/scripts/demo-settings.ini"

# Sections and keys are matched without regard to case, as the desk reads them;
# the first entry of a key is the one the desk reads, so that one is set. A key
# the file lacks is added at the end of its section, a section at the end.
tmp="$(mktemp "$SETTINGS.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
printf '%s' "$keys" | awk '
    NR == FNR {
        split($0, f, "\t")
        id = tolower(f[1]) SUBSEP tolower(f[2])
        key[id] = f[2]
        value[id] = substr($0, length(f[1]) + length(f[2]) + 3)
        if (!(tolower(f[1]) in named)) { named[tolower(f[1])] = f[1]; sections[++count] = tolower(f[1]) }
        next
    }
    function add_missing(s,    id, parts) {
        for (id in key) {
            split(id, parts, SUBSEP)
            if (parts[1] == s && !(id in done)) { printf "%s=%s%s", key[id], value[id], eol; done[id] = 1 }
        }
        seen[s] = 1
    }
    function flush_blanks() { for (; blanks > 0; blanks--) printf "%s", eol }
    {
        cr = sub(/\r$/, "")
        if (cr) eol = "\r\n"; else if (eol == "") eol = "\n"
        if ($0 ~ /^[ \t]*$/) { blanks++; next }
        if ($0 ~ /^[ \t]*\[.*\][ \t]*$/) {
            add_missing(current)
            flush_blanks()
            current = tolower($0)
            gsub(/^[ \t]*\[[ \t]*|[ \t]*\][ \t]*$/, "", current)
            print $0 (cr ? "\r" : "")
            next
        }
        flush_blanks()
        eq = index($0, "=")
        if (eq > 1) {
            name = substr($0, 1, eq - 1)
            gsub(/^[ \t]+|[ \t]+$/, "", name)
            id = current SUBSEP tolower(name)
            if ((id in key) && !(id in done)) {
                printf "%s=%s%s", substr($0, 1, eq - 1), value[id], (cr ? "\r\n" : "\n")
                done[id] = 1
                next
            }
        }
        print $0 (cr ? "\r" : "")
    }
    END {
        if (eol == "") eol = "\n"
        add_missing(current)
        flush_blanks()
        for (i = 1; i <= count; i++) {
            if (sections[i] in seen) continue
            printf "%s[%s]%s", eol, named[sections[i]], eol
            add_missing(sections[i])
        }
    }
' - "$SETTINGS" >"$tmp"
mv -f "$tmp" "$SETTINGS"
