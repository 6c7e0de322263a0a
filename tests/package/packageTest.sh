#!/usr/bin/env bash
# The Debian package, checked as a user meets it.
#   packageTest.sh build BUILD_DIR        pack BUILD_DIR with cpack into BUILD_DIR/tests/package/
#   packageTest.sh CASE BUILD_DIR TABLE   check that package: run, man, desktop, documents, lintian, completion;
#                                         TABLE prints the player's option table (tests/package/optionTable.cpp)
set -euo pipefail
case_name=$1
build=$(cd "$2" && pwd)
option_table=${3:-}
out="$build/tests/package"

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$case_name" = build ]; then
  rm -rf "$out"
  mkdir -p "$out"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack"; }
  rm -rf "$out/_CPack_Packages"
  deb=$(ls "$out"/brantivo_*.deb)
  dpkg-deb -x "$deb" "$out/root"
  dpkg-deb -I "$deb"
  exit 0
fi

deb=$(ls "$out"/brantivo_*.deb 2>/dev/null) || fail "no package in $out (PackageBuild runs first)"
root="$out/root"
player="$root/usr/bin/brantivo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $case_name in
  installed-run)
    # From a folder that has nothing of the show, the unpacked player finds
    # its music and pictures in ../share/brantivo and draws the same frame as
    # the build's player run where the build keeps them. The case unpacks a
    # tree of its own, as it takes the data folder away below.
    dpkg-deb -x "$deb" "$work/root"
    root="$work/root"
    player="$root/usr/bin/brantivo"
    mkdir "$work/elsewhere"
    args=(--headless --mode 192x108 --start 24 --frames 2 --screenshot x.png)
    (cd "$work/elsewhere" && "$player" "${args[@]}") >"$work/installed.log" 2>&1 ||
      { cat "$work/installed.log"; fail "the unpacked player failed"; }
    cat "$work/installed.log"
    if grep -E "no music|image '" "$work/installed.log"; then fail "the unpacked player missed a file"; fi
    (cd "$build/show-root" && "$build/brantivo" "${args[@]/x.png/$work/reference.png}") >/dev/null 2>&1 ||
      fail "the build's player failed"
    cmp "$work/elsewhere/x.png" "$work/reference.png" || fail "the unpacked player drew another picture"

    # Without the installed folder, the reports name only the place that is
    # there to look in: a folder that does not exist is not named.
    rm -r "$root/usr/share/brantivo"
    status=0
    (cd "$work/elsewhere" && "$player" --headless --mode 64x36 --start 24 --frames 1) >"$work/missing.log" 2>&1 ||
      status=$?
    cat "$work/missing.log"
    [ "$status" -eq 0 ] || fail "exit code $status without the show's files"
    places="(looked in the current directory)"
    grep -qF "\"music.ogg\" cannot be opened $places" "$work/missing.log" || fail "music report"
    grep -qF "image 'data/quorvelin1.png': cannot be opened $places" "$work/missing.log" || fail "picture report"
    ;;
  man-page)
    page="$root/usr/share/man/man1/brantivo.1.gz"
    zcat "$page" >"$work/brantivo.1"
    groff -ww -man -Tutf8 -z "$work/brantivo.1" 2>"$work/groff.log"
    [ ! -s "$work/groff.log" ] || { cat "$work/groff.log"; fail "groff warns"; }
    MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.log"
    [ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "man warns"; }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
      grep -q "^$section" "$work/page.txt" || fail "no section $section"
    done
    # The page has a paragraph for each option of the table (the option is
    # the head of a paragraph, the line after .TP), and states the table's
    # default there.
    "$option_table" >"$work/table"
    cut -d'|' -f1 "$work/table" | sort -u >"$work/table.options"
    sed -n '/^\.SH OPTIONS/,/^\.SH EXIT/p' "$work/brantivo.1" | awk '
      /^\.(TP|PP|SH)/ { head = $0 == ".TP"; option = ""; next }
      head { gsub(/\\-/, "-"); if (match($0, /--[a-z]+(-[a-z]+)*/)) option = substr($0, RSTART, RLENGTH); head = 0; print option "\thead"; next }
      option != "" && /^Default: / { print option "\t" $0 }' >"$work/paragraphs"
    grep -P '\thead$' "$work/paragraphs" | cut -f1 | sort -u >"$work/man.options"
    diff -u --label "option table" "$work/table.options" --label "man page" "$work/man.options" ||
      fail "the man page and the option table list different options"
    while IFS='|' read -r option value form default; do
      [ -z "$default" ] || grep -qxF -- "$option	Default: $default." "$work/paragraphs" ||
        fail "the man page does not give $option the default $default"
    done <"$work/table"
    echo "options in both: $(wc -l <"$work/table.options")"
    ;;
  desktop-entry)
    entry="$root/usr/share/applications/brantivo.desktop"
    desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || true
    [ ! -s "$work/validate.log" ] || { cat "$work/validate.log"; fail "desktop-file-validate"; }
    grep -qx 'Exec=brantivo' "$entry" || fail "the entry must start the player with its dialog"
    for size in 16 32 48 64 128 256; do
      icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/brantivo.png"
      # PNG width and height, big-endian, at bytes 16 and 20.
      dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
      [ "$dims" = "${size}x${size}" ] || fail "icon $size is $dims"
    done
    ;;
  version)
    # One version everywhere: the package, the player, and the changelog it carries.
    version=$(dpkg-deb -f "$deb" Version)
    [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(\+git[0-9]+\.g[0-9a-f]+)?(\.dirty)?$ ]] || fail "version '$version'"
    [ "$("$player" --version)" = "brantivo $version" ] || fail "--version says '$("$player" --version)', the package $version"
    zcat "$root/usr/share/doc/brantivo/changelog.gz" | head -n1 | grep -qF "brantivo ($version)" || fail "changelog"
    [ "$(basename "$deb")" = "brantivo_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"
    ;;
  documents)
    # The overview, the show format and the programs' page are installed as
    # the source has them, compressed as Debian asks (gzip -9n: no name, no
    # time), and the man page sends the reader to each of them.
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    docs="$root/usr/share/doc/brantivo"
    zcat "$root/usr/share/man/man1/brantivo.1.gz" | sed 's/\\-/-/g' >"$work/brantivo.1"
    for doc in README.md docs/show-format.md docs/programs.md; do
      packed="$docs/$(basename "$doc").gz"
      [ -f "$packed" ] || fail "no $packed"
      zcat "$packed" | cmp - "$source/$doc" || fail "$packed is not $doc"
      # Header: ID1 ID2 CM FLG MTIME(4) XFL; no file name, no time, best compression.
      read -r id1 id2 method flags t0 t1 t2 t3 extra <<<"$(od -An -tu1 -N9 "$packed")"
      [ "$id1 $id2 $method" = "31 139 8" ] || fail "$packed is not gzip"
      [ $((flags & 8)) -eq 0 ] || fail "$packed keeps a file name (gzip -n)"
      [ "$t0$t1$t2$t3" = 0000 ] || fail "$packed keeps a time (gzip -n)"
      [ "$extra" = 2 ] || fail "$packed is not compressed with -9"
      grep -qF "/usr/share/doc/brantivo/$(basename "$doc").gz" "$work/brantivo.1" ||
        fail "the man page does not name $(basename "$doc")"
    done
    ;;
  lintian)
    status=0
    lintian --fail-on error --tag-display-limit 0 --info "$deb" || status=$?
    [ "$status" -eq 0 ] || fail "lintian reports errors"
    ;;
  completion)
    # Completing in a bash with the system's completion helpers, as a login
    # shell would: the options are the table's, and after each option comes
    # what its form takes.
    "$option_table" >"$work/table"
    PATH="$root/usr/bin:$PATH" bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      complete_line() {
        COMP_LINE=$1; COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
        _brantivo brantivo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"
      }
      expect() {
        [ "$(complete_line "$1")" = "$2" ] || { echo "\"$1\" completes to \"$(complete_line "$1")\", not \"$2\""; exit 1; }
      }
      cd "$2" && touch show.mp4 && mkdir frames
      [ "$(complete_line "brantivo --" | sort)" = "$(cut -d"|" -f1 table | sort)" ] ||
        { echo "options: $(complete_line "brantivo --")"; exit 1; }
      expect "brantivo --sto" "--storyboard"
      expect "brantivo --join out.mp4 sh" "show.mp4"
      while IFS="|" read -r option value form default; do
        case $form in
          flag) expect "brantivo $option --vers" "--version" ;;
          file | files) expect "brantivo $option sh" "show.mp4" ;;
          folder) expect "brantivo $option fr" "frames" ;;
          word) expect "brantivo $option " "$value" ;;
          size) complete_line "brantivo $option " | grep -qx 1920x1080 || { echo "no sizes after $option"; exit 1; } ;;
          *) expect "brantivo $option " "" ;;
        esac
      done <table
    ' completion "$root/usr/share/bash-completion/completions/brantivo" "$work" || fail "completion"
    ;;
  *) fail "no case $case_name" ;;
esac
