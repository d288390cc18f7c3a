#!/usr/bin/env bash
# Checks that the maps stay true: every path a README gives in backticks or links to exists,
# and every name it gives in backticks stands, as a whole word, in the code (the project's
# sources, tests, scripts and JUCE patches, or the installed JUCE modules for JUCE's own
# names). Paths are taken from the README's folder, the top of the checkout, the JUCE
# modules or, given as a bare file name, anywhere in the checkout. Indented blocks
# (commands) and placeholders (<dir>, ...) are left alone. Prints what it cannot find.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juce_modules="${JUCE_MODULES:-/usr/share/juce/modules}"
readmes=(README.md app/README.md engine/README.md cmake/juce-patches/README.md)

work="$(mktemp -d)"; : > "$work/wanted"
trap 'rm -rf "$work"' EXIT

cd "$top"
git ls-files > "$work/files"
sed 's|.*/||' "$work/files" | sort -u > "$work/basenames"
# Every word of the project's sources, scripts and patches (not of the READMEs), and of JUCE's sources; JUCE's file names.
git ls-files -z -- '*.h' '*.cpp' '*.sh' '*.cmake' '*CMakeLists.txt' '*.patch' '*.yml' \
    | xargs -0 cat | grep -oaE '[A-Za-z_][A-Za-z0-9_]*' | sort -u > "$work/words"
if [ -d "$juce_modules" ]; then
    find "$juce_modules" -type f -printf '%f\n' | sort -u >> "$work/basenames"
    find "$juce_modules" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 cat \
        | grep -oaE '[A-Za-z_][A-Za-z0-9_]*' | sort -u >> "$work/words"
fi

# Test files are named by their bare names too (`EndToEndTest`).
sed 's/\.[^.]*$//' "$work/basenames" >> "$work/words"
declare -A basenames
while IFS= read -r name; do basenames[$name]=1; done < "$work/basenames"

failures=0
missing() { echo "$1: $2"; failures=$((failures + 1)); }

path_exists() { # readme folder, path
    local folder="$1" path="${2%/}"
    path="${path%%:*}"                                  # file:line
    [ -e "$folder/$path" ] || [ -e "$path" ] || [ -e "$juce_modules/$path" ] && return 0
    case "$path" in
        /*) [ -e "$path" ] && return 0 ;;
    esac
    # A module named without its extension.
    for extension in .h .cpp; do
        [ -e "$folder/$path$extension" ] || [ -e "$path$extension" ] && return 0
    done
    # A bare file name: anywhere in the checkout.
    [[ "$path" != */* ]] && [ -n "${basenames[$path]+x}" ] && return 0
    return 1
}

is_path() {
    [[ "$1" == */* ]] || [[ "$1" =~ \.(h|cpp|sh|md|cmake|txt|patch|yml)$ ]]
}

check_span() { # readme, folder, span
    local readme="$1" folder="$2" span="$3"
    case "$span" in
        *'<'*'>'* | *'...'* | '~'* | build/* | '' ) return ;;   # placeholders, home, build trees
    esac
    if [[ "$span" != *' '* ]] && [[ "$span" != .* || "$span" == */* ]] && is_path "$span" && [[ "$span" != *'::'* ]]; then
        path_exists "$folder" "$span" || missing "$readme" "no path $span"
        return
    fi
    # A quoted text stands as it is in the sources.
    if [[ "$span" == '"'*'"' ]]; then
        grep -rqF -- "${span:1:${#span}-2}" app engine || missing "$readme" "no text $span"
        return
    fi
    # A name (or an expression, a call, a command): each of its words of three letters or
    # more must stand in the code.
    local rest=" $span" word
    rest="${rest// -D/ }"                               # a CMake definition names its variable
    while [[ "$rest" =~ [A-Za-z_][A-Za-z0-9_]* ]]; do
        word="${BASH_REMATCH[0]}"
        rest="${rest#*"$word"}"
        if [ "${#word}" -ge 3 ]; then printf '%s\t%s\t%s\n' "$word" "$readme" "$span" >> "$work/wanted"; fi
    done
}

for readme in "${readmes[@]}"; do
    folder="$(dirname "$readme")"
    # Indented blocks are commands; the rest is joined so that a span may run across lines.
    text="$(grep -vE '^(    |	)' "$readme" | tr '\n' ' ')"
    while IFS= read -r span; do
        check_span "$readme" "$folder" "${span:1:${#span}-2}"
    done < <(grep -oE '`[^`]+`' <<< "$text" || true)
    while IFS= read -r link; do
        link="${link:2:${#link}-3}"
        case "$link" in http*|'#'*) continue ;; esac
        path_exists "$folder" "${link%%#*}" || missing "$readme" "no link target $link"
    done < <(grep -oE '\]\([^)]+\)' <<< "$text" || true)
done

if [ -s "$work/wanted" ]; then
    while IFS=$'\t' read -r word readme span; do
        missing "$readme" "no name $word (in \`$span\`)"
    done < <(awk -F '\t' 'NR == FNR { known[$0]; next } ! ($1 in known)' "$work/words" "$work/wanted")
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures path(s) or name(s) in the READMEs not found"
    exit 1
fi
echo "every path and name in the READMEs exists"
