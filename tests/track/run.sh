#!/usr/bin/env bash
# End-to-end tests of kerbo-track, one case per run:
#
#   run.sh CASE TRACK_TOOL HOST PLUGIN SOURCE_DIR
#
# check_examples  the sample server's tracks all pass, however the directory is
#                 spelt (trailing or doubled slashes)
# check_broken    a broken copy: the tool prints the lines the server (kerbo-host
#                 loading the real module) prints for the rejected files, and fails
# command_line    -h/--help (also after a command) on standard output, exit 0;
#                 --version; an unknown option or one lacking its value named
#                 in one line and a hint; a settings file given to check
# check_unreadable  a tracks directory that cannot be read: exit 2 with the
#                 system's reason, never a pass
# check_warnings  tracks the server loads but players cannot use as meant: a
#                 warning line each, and the exit status of a clean check
# map             every sample track's picture has a route through its checkpoints;
#                 an existing output is replaced only when it is an earlier map
# top             the top ten table of a fixture track
# web             the site of a fixture server: pages, safe names, escaping
# database        import into a throw-away PostgreSQL database, export back:
#                 byte for byte the files imported (odd ones too); web --db
#                 builds the same site; rows another program wrote are refused
#                 or shown safely; no password is ever printed (exit 77, a
#                 skip, without the test server or psql)
# import_refusals every track the server skips is left out of the import,
#                 named, exit 1; a file a killed rename left is imported under
#                 the name the server's Load gives it, or named when that name
#                 is taken (exit 77, a skip, without the test server or psql)
# journal         a database store's journal shown change by change: GBK as
#                 UTF-8, control bytes escaped, a damaged or torn record skipped
#                 alone, a duplicate once, the earlier text form read; exit 1 for
#                 an unreadable record, 2 (with the system's reason) for no file
# journal_replay  a journal applied to a throw-away PostgreSQL database: each
#                 change once however often replayed, a refusal told with the
#                 database's reason, never the password (exit 77, a skip,
#                 without the test server or psql)
# web_render      the same site in headless Chromium, 1280 and 390 pixels wide:
#                 a screenshot of each page kind and the expected names and
#                 times in its DOM, no page wider than the window (a table
#                 scrolls inside its own box), no time broken over two lines,
#                 also for a 200-character name without a blank (exit 77, a
#                 skip, when Chromium is not installed)
set -uo pipefail
case_name=$1 tool=$2 host=$3 plugin=$4 src=$5
fixture=$src/tests/track/fixtures/server
work=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-track-$case_name.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The fixture server with the player files whose names git should not carry:
# a GBK name and one with markup in it.
lay_fixture() {
  cp -R "$fixture/." "$work/server/"
  local players=$work/server/scriptfiles/Kerbo/Players
  printf '[FileInfo]\r\nVersion=2\r\n[PlayerInfo]\r\nDescription=\xce\xd2\xca\xc7\xd0\xa1\xc3\xf7\r\nTotalScore=160\r\nTrackTotalRanks=0,1,0\r\nTrackRankedRanks=0,1,0\r\n[EventInfo]\r\nData=Desert,85.000\r\n' \
    > "$players/$(printf '\xd0\xa1\xc3\xf7').ini"
  printf '[PlayerInfo]\r\nDescription=<script>alert(2)</script>\r\n' \
    > "$players/x<img src=x onerror=alert(1)>.ini"
  printf 'not a profile\n' > "$players/notes.txt"
}

case $case_name in
check_examples)
  cp -R "$src/examples/server/." "$work/"
  count=$(find "$work/scriptfiles/Kerbo/Tracks" -maxdepth 1 -name '*.ini' | wc -l)
  out=$(cd "$work" && "$tool" check scriptfiles/Kerbo/Tracks); status=$?
  echo "$out"
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  [ "$(grep -c '^accepted ' <<<"$out")" = "$count" ] || fail "not every one of $count tracks accepted"
  grep -qx "$count track files checked, 0 rejected" <<<"$out" || fail "no summary line"
  # From a directory without scriptfiles/Kerbo/Settings.ini: the settings
  # beside the tracks directory, whichever way the path is written.
  for path in Kerbo/Tracks/ Kerbo/Tracks// Kerbo//Tracks Kerbo//Tracks/ Kerbo/Tracks//Desert.ini; do
    out=$(cd "$work/scriptfiles" && "$tool" check "$path" 2>&1); status=$?
    [ "$status" = 0 ] || fail "$path: exit status $status, expected 0: $out"
    files=$count; [ "${path%.ini}" = "$path" ] || files=1
    grep -qx "$files track files checked, 0 rejected" <<<"$out" || fail "$path: not every track checked: $out"
  done
  out=$(cd "$work/scriptfiles" && "$tool" check Kerbo/Tracks/)
  grep -q '^accepted Kerbo/Tracks/Desert.ini: ' <<<"$out" || fail "a trailing slash doubled in the files' paths: $out"
  ;;

command_line)
  version=$(sed -n 's/.*kVersionText = "\(.*\)";/\1/p' "$src/src/host/version.h")
  for args in "-h" "--help" "help" "check --help" "map -h" "import --db x --help"; do
    # shellcheck disable=SC2086
    out=$("$tool" $args 2> "$work/err"); status=$?
    [ "$status" = 0 ] || fail "$args: exit status $status, expected 0"
    [ "$(head -1 <<<"$out")" = usage: ] || fail "$args: no usage on standard output: $out"
    [ -s "$work/err" ] && fail "$args: standard error not empty: $(cat "$work/err")"
  done
  out=$("$tool" --version); status=$?
  [ "$status" = 0 ] && [ "$out" = "kerbo-track $version" ] || fail "--version: $status, $out"
  hint="Try 'kerbo-track --help' for the usage."
  while IFS='|' read -r args line; do
    # shellcheck disable=SC2086
    out=$("$tool" $args 2> "$work/err"); status=$?
    [ "$status" = 2 ] || fail "$args: exit status $status, expected 2"
    [ -z "$out" ] || fail "$args: standard output not empty: $out"
    diff -u <(printf 'kerbo-track: %s\n%s\n' "$line" "$hint") "$work/err" || fail "$args: not the one line and the hint"
  done <<'CASES'
check --bogus x|unknown option --bogus
--bogus|unknown option --bogus
map x.ini -o|-o needs a value
check --settings|--settings needs a value
web --db|--db needs a value
frobnicate|unknown command frobnicate
check|check takes PATH... only
CASES
  cp -R "$src/examples/server/." "$work/"
  # After "--" it is a path.
  out=$(cd "$work" && "$tool" check -- --help 2>&1); status=$?
  [ "$status" = 1 ] && grep -qx 'rejected --help: no such file' <<<"$out" || fail "check -- --help: $status, $out"
  out=$(cd "$work" && "$tool" check scriptfiles/Kerbo/Settings.ini 2>&1); status=$?
  [ "$status" = 1 ] || fail "check Settings.ini: exit status $status, expected 1"
  grep -qx 'rejected scriptfiles/Kerbo/Settings.ini: this is a settings file; check expects track files (Tracks/NAME.ini) or their directory, and a settings file with --settings FILE' <<<"$out" \
    || fail "check Settings.ini: not what it expected: $out"
  echo notes > "$work/notes.txt"
  out=$(cd "$work" && "$tool" check notes.txt 2>&1)
  grep -qx 'rejected notes.txt: not a track file by its name; check expects track files (Tracks/NAME.ini) or their directory' <<<"$out" \
    || fail "check notes.txt: not what it expected: $out"
  ;;

check_unreadable)
  # Permissions do not stop root: then the tool runs as nobody.
  as_reader=()
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv > /dev/null || { echo "SKIP: root without setpriv"; exit 77; }
    as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$work"
  fi
  cp -R "$src/examples/server/." "$work/"
  chmod 000 "$work/scriptfiles/Kerbo/Tracks"
  out=$(cd "$work" && "${as_reader[@]}" "$tool" check scriptfiles/Kerbo/Tracks 2> "$work/err"); status=$?
  chmod 755 "$work/scriptfiles/Kerbo/Tracks"
  [ "$status" = 2 ] || fail "exit status $status, expected 2: $out $(cat "$work/err")"
  grep -qx 'kerbo-track: cannot read the directory scriptfiles/Kerbo/Tracks: Permission denied' "$work/err" \
    || fail "not the system's reason: $(cat "$work/err")"
  grep -q 'no track files' <<<"$out" && fail "an unreadable directory reported as empty: $out"
  ;;

check_warnings)
  cp -R "$src/examples/server/." "$work/"
  tracks=$work/scriptfiles/Kerbo/Tracks
  # Checkpoint 3 of one copy is of size -5, checkpoint 2 of another of size 0;
  # a third copy's name holds a blank.
  sed -E 's/^(Checkpoint3=[^,]*,[^,]*,[^,]*,)[^,]*$/\1-5.000000/' "$tracks/Desert.ini" > "$tracks/Shrunk.ini"
  sed -E 's/^(Checkpoint2=[^,]*,[^,]*,[^,]*,)[^,]*$/\1 0/' "$tracks/Desert.ini" > "$tracks/Dot.ini"
  cp "$tracks/Harbour.ini" "$tracks/Dash 2.ini"
  out=$(cd "$work" && "$tool" check scriptfiles/Kerbo/Tracks); status=$?
  echo "$out"
  [ "$status" = 0 ] || fail "exit status $status, expected 0: warnings are no rejection"
  expected=$(cat <<'LINES'
warning: "scriptfiles/Kerbo/Tracks/Dash 2.ini": typed commands cannot name track "Dash 2" (it holds a blank); the dialogs can
warning: "scriptfiles/Kerbo/Tracks/Dot.ini": checkpoint 2 has size 0, no racer can pass it
warning: "scriptfiles/Kerbo/Tracks/Shrunk.ini": checkpoint 3 has size -5, no racer can pass it
LINES
)
  diff -u <(echo "$expected") <(grep '^warning: ' <<<"$out") || fail "warnings differ (expected -, actual +)"
  grep -qx '6 track files checked, 0 rejected' <<<"$out" || fail "no summary line"
  # Each warning follows its file's summary line.
  grep -A1 '^accepted scriptfiles/Kerbo/Tracks/Shrunk.ini: ' <<<"$out" | grep -q '^warning: "scriptfiles/Kerbo/Tracks/Shrunk.ini"' \
    || fail "the warning is not under its file"
  # A rejected file among them still fails the check.
  sed -i 's/^Version=2/Version=3/' "$tracks/Dot.ini"
  out=$(cd "$work" && "$tool" check scriptfiles/Kerbo/Tracks); status=$?
  [ "$status" = 1 ] || fail "with a rejected file: exit status $status, expected 1"
  grep -q '^warning: "scriptfiles/Kerbo/Tracks/Dot.ini"' <<<"$out" && fail "a warning for a rejected file"
  ;;

check_broken)
  cp -R "$src/examples/server/." "$work/"
  tracks=$work/scriptfiles/Kerbo/Tracks
  # One track claims a checkpoint it lacks, one is from a newer plugin, one
  # lacks a level; a backup file is not a track file.
  sed -i 's/^Count=4\r\{0,1\}$/Count=5/' "$tracks/Harbour.ini"
  sed -i 's/^Version=2/Version=3/' "$tracks/Stadium.ini"
  printf '[CheckpointInfo]\r\nCount=2\r\nCheckpoint1=0,0,0,5\r\nCheckpoint2=9,9,0,5\r\n[LevelInfo]\r\nData=60,10|30,20\r\n' \
    > "$tracks/Two levels.ini"
  cp "$tracks/Desert.ini" "$tracks/Desert.ini.bak"
  # What the server prints: the real module loaded by kerbo-host.
  printf 'plugin load\n' > "$work/load.scenario"
  "$host" --dir "$work" --plugin "$plugin" "$work/load.scenario" > "$work/host.out" 2>&1 \
    || fail "kerbo-host could not load the module"
  grep '^log ".*skipped\."$' "$work/host.out" | sed -E 's/^log "(.*)"$/\1/; s/\\"/"/g' \
    | while IFS= read -r line; do printf '%b\n' "$line"; done > "$work/server-lines"
  [ "$(grep -c 'skipped\.$' "$work/server-lines")" = 3 ] || fail "the server rejects other files than the test broke"
  out=$(cd "$work" && "$tool" check scriptfiles/Kerbo/Tracks scriptfiles/Kerbo/Tracks/Gone.ini); status=$?
  echo "$out"
  [ "$status" = 1 ] || fail "exit status $status, expected 1"
  # The server's lines, in the server's order, each where the tool reports the file.
  grep -v -e '^accepted ' -e '^rejected ' -e ' checked, ' <<<"$out" > "$work/tool-lines"
  diff -u "$work/server-lines" "$work/tool-lines" || fail "the tool's console lines differ from the server's (server -, tool +)"
  for f in Harbour Stadium 'Two levels'; do
    grep -qx "rejected scriptfiles/Kerbo/Tracks/$f.ini" <<<"$out" || fail "$f not reported rejected"
  done
  grep -q '^accepted scriptfiles/Kerbo/Tracks/Desert.ini: track "Desert"' <<<"$out" || fail "Desert not accepted"
  grep -qx 'rejected scriptfiles/Kerbo/Tracks/Gone.ini: no such file' <<<"$out" || fail "a missing file not reported"
  grep -qx '5 track files checked, 4 rejected' <<<"$out" || fail "no summary line"
  grep -q 'Desert.ini.bak' <<<"$out" && fail "a backup file was read as a track"
  # Settings the server would not load with: its lines, and no track is judged.
  printf '[TrackLevelInfo]\r\nCount=0\r\n' > "$work/bad-settings.ini"
  out=$(cd "$work" && "$tool" check --settings bad-settings.ini scriptfiles/Kerbo/Tracks 2>&1); status=$?
  [ "$status" = 2 ] || fail "bad settings: exit status $status, expected 2"
  grep -qxF '    > Kerbo: The count of "TrackLevelInfo" is 0, which is abnormal.' <<<"$out" \
    || fail "bad settings: not the server's line: $out"
  grep -qxF '    > Kerbo: Please check "bad-settings.ini" and correct it.' <<<"$out" \
    || fail "bad settings: the file to check is not named: $out"
  grep -q '^accepted ' <<<"$out" && fail "tracks judged under settings the server refuses"
  ;;

map)
  cp -R "$src/examples/server/." "$work/"
  for track in "$work"/scriptfiles/Kerbo/Tracks/*.ini; do
    name=$(basename "$track" .ini)
    (cd "$work" && "$tool" map "scriptfiles/Kerbo/Tracks/$name.ini" -o "$work/$name.svg") \
      || { fail "map of $name failed"; continue; }
    count=$(tr -d '\r' < "$track" | sed -n '/^\[CheckpointInfo\]/,/^\[/s/^Count=//p')
    points=$(grep -o 'class="route"[^>]*points="[^"]*"' "$work/$name.svg" | sed 's/.*points="//; s/"$//' | wc -w)
    [ "$points" = "$count" ] || fail "$name: route has $points points, the track $count checkpoints"
    grep -q "<svg xmlns=\"http://www.w3.org/2000/svg\"" "$work/$name.svg" || fail "$name: not an SVG"
    grep -q ">1 Start</text>" "$work/$name.svg" || fail "$name: no start"
    grep -q ">$count Finish</text>" "$work/$name.svg" || fail "$name: no finish"
    grep -q "class=\"track-name\"[^>]*>$name</text>" "$work/$name.svg" || fail "$name: no name"
    grep -q 'class="scale-label"' "$work/$name.svg" || fail "$name: no scale bar"
    [ "$(grep -c 'class="checkpoint"' "$work/$name.svg")" = "$count" ] || fail "$name: checkpoints not all drawn"
    # Its own earlier map is redrawn.
    (cd "$work" && "$tool" map "scriptfiles/Kerbo/Tracks/$name.ini" -o "$work/$name.svg") \
      || fail "$name: an earlier map not redrawn"
  done
  # Any other file at the output stays as it is: a track (the server would
  # skip it), a foreign file, a map without the mark of kerbo-track, a directory.
  tracks=$work/scriptfiles/Kerbo/Tracks
  printf 'notes\n' > "$work/notes.txt"
  sed 1d "$work/Desert.svg" > "$work/unmarked.svg"
  mkdir "$work/dir.svg"
  for target in "$tracks/Harbour.ini" "$work/notes.txt" "$work/unmarked.svg" "$work/dir.svg"; do
    before=$(sha256sum < "$target" 2>/dev/null || echo dir)
    out=$(cd "$work" && "$tool" map scriptfiles/Kerbo/Tracks/Desert.ini -o "$target" 2>&1 >/dev/null); status=$?
    [ "$status" = 2 ] || fail "$target replaced: exit status $status, expected 2"
    [ "$out" = "kerbo-track: $target exists and is not a map kerbo-track drew; give --force to replace it" ] \
      || fail "$target: not the one refusal line: $out"
    [ "$(sha256sum < "$target" 2>/dev/null || echo dir)" = "$before" ] || fail "$target changed"
  done
  (cd "$work" && "$tool" check scriptfiles/Kerbo/Tracks/Harbour.ini > /dev/null) || fail "the refused output's track is harmed"
  for target in "$work/notes.txt" "$work/unmarked.svg"; do
    (cd "$work" && "$tool" map --force scriptfiles/Kerbo/Tracks/Desert.ini -o "$target") \
      || fail "$target: --force did not replace it"
    cmp -s "$target" "$work/Desert.svg" || fail "$target: --force did not write the map"
  done
  # A rejected track gets no picture and the server's reason.
  sed -i 's/^Version=2/Version=3/' "$work/scriptfiles/Kerbo/Tracks/Desert.ini"
  out=$(cd "$work" && "$tool" map scriptfiles/Kerbo/Tracks/Desert.ini -o "$work/bad.svg" 2>&1); status=$?
  [ "$status" = 1 ] || fail "map of a rejected track: exit status $status, expected 1"
  grep -q 'beyond the plugin version, skipped\.' <<<"$out" || fail "no rejection line: $out"
  [ -e "$work/bad.svg" ] && fail "a picture of a rejected track"
  ;;

top)
  mkdir "$work/server" && lay_fixture
  out=$(cd "$work/server" && "$tool" top scriptfiles/Kerbo/Tracks/Harbour.ini); status=$?
  [ "$status" = 0 ] || fail "exit status $status"
  expected=$(cat <<'TABLE'
Harbour: top ten (designer Tovrik & <b>Co</b>, played 12 times)
Place  Player                         Time (s)  Vehicle    Health  Set at level  Worth level
    1  Kaito                            42.250      411   980.000  困难 (2)      困难 (2)
    2  Mira                             58.875      541  1000.000  普通 (1)      普通 (1)
    3  Nobody                           75.500      560   640.500  untimed       简单 (0)
    4  x<img src=x onerror=alert(1)>    80.000      411   700.000  简单 (0)      简单 (0)
TABLE
)
  diff -u <(echo "$expected") <(echo "$out") || fail "table differs (expected -, actual +)"
  # The settings beside the tracks directory when the working directory has none.
  out=$(cd "$work" && "$tool" top server/scriptfiles/Kerbo/Tracks/Desert.ini); status=$?
  [ "$status" = 0 ] || fail "settings beside the tracks not found: $out"
  grep -q '小明' <<<"$out" || fail "GBK name not shown as UTF-8: $out"
  ;;

web)
  mkdir "$work/server" && lay_fixture
  export SOURCE_DATE_EPOCH=1798000000  # the same site from the same data
  out=$("$tool" web "$work/server" -o "$work/site" 2>"$work/err"); status=$?
  echo "$out"; cat "$work/err"
  [ "$status" = 0 ] || fail "exit status $status"
  grep -qx "site written to $work/site: 2 tracks, 4 players" <<<"$out" || fail "summary line"
  grep -q 'Broken.ini" is smaller than 2, which is abnormal, skipped.' "$work/err" \
    || fail "the rejected track's line not shown"
  # Only safe names, only the expected pages.
  (cd "$work/site" && find . -type f | sort) > "$work/files"
  grep -v -E '^\./(index\.html|style\.css|\.kerbo-site|(tracks/[a-z0-9-]+-[0-9a-f]{16}\.(html|svg))|(players/[a-z0-9-]+-[0-9a-f]{16}\.html))$' \
    "$work/files" && fail "files with unexpected names"
  [ "$(grep -c '^./tracks/.*\.html$' "$work/files")" = 2 ] || fail "not one page per track"
  [ "$(grep -c '^./players/' "$work/files")" = 4 ] || fail "not one page per player"
  # Player input is text, never markup.
  grep -rl -e '<script' -e '<img src=x' -e '<b>Co' "$work/site" && fail "markup from player input in a page"
  grep -q '&lt;script&gt;alert(1)&lt;/script&gt;' "$work/site"/tracks/harbour-*.html || fail "description not escaped"
  grep -q 'x&lt;img src=x onerror=alert(1)&gt;' "$work/site/index.html" || fail "player name not escaped"
  grep -q '<span style="color:#ff0000">' "$work/site"/tracks/harbour-*.html || fail "colour tag not shown"
  grep -q '小明' "$work/site/index.html" || fail "GBK name not UTF-8"
  grep -q 'charset="utf-8"' "$work/site/index.html" || fail "no charset"
  grep -q 'No times yet' "$work/site"/players/x-img-*.html || fail "a player without times"
  # Every page: English with its Chinese names marked, sized for a phone,
  # its build time; ranks in the lists; the missing description as "none".
  for page in "$work"/site/index.html "$work"/site/*/*.html; do
    grep -q '<html lang="en">' "$page" || fail "$page: not marked English"
    grep -q '<meta name="viewport" content="width=device-width, initial-scale=1">' "$page" \
      || fail "$page: no viewport tag"
    grep -q '<footer>Built at 2026-12-23 04:26 UTC</footer>' "$page" || fail "$page: no build time"
  done
  grep -q '<span lang="zh">小明</span>' "$work/site/index.html" || fail "Chinese name not marked"
  grep -q '<span lang="zh">我是小明</span>' "$work/site"/players/n-*.html || fail "Chinese description not marked"
  grep -q '<th>Rank</th>' "$work/site/index.html" || fail "no ranks in the player list"
  grep -q '<th>No.</th>' "$work/site/index.html" || fail "no numbers in the track list"
  grep -q '<div class="description"><span class="none">none</span></div>' "$work/site"/players/mira-*.html \
    || fail "no description not shown as none"
  grep -q '无' "$work"/site/players/mira-*.html && fail "the game's none on an English page"
  # The scriptfiles/Kerbo directory itself gives the same site.
  "$tool" web "$work/server/scriptfiles/Kerbo" -o "$work/site2" > /dev/null 2>&1 || fail "web on scriptfiles/Kerbo"
  diff -r "$work/site" "$work/site2" > /dev/null || fail "the site of scriptfiles/Kerbo differs"
  out=$("$tool" web "$work" -o "$work/site3" 2>&1); status=$?
  [ "$status" = 2 ] || fail "a directory without data: exit status $status, expected 2"
  # Someone else's files: refused, untouched, unless --force (then kept).
  mkdir "$work/theirs" && echo mine > "$work/theirs/index.html" && echo notes > "$work/theirs/notes.txt"
  out=$("$tool" web "$work/server" -o "$work/theirs" 2>&1); status=$?
  [ "$status" = 2 ] || fail "a directory of other files: exit status $status, expected 2"
  grep -qF "$work/theirs/index.html and 1 more not written by kerbo-track; give --force" <<<"$out" \
    || fail "no refusal line: $out"
  [ "$(cat "$work/theirs/index.html")" = mine ] || fail "the other index.html overwritten"
  [ "$(ls "$work/theirs")" = "$(printf 'index.html\nnotes.txt')" ] || fail "the refused site wrote files"
  "$tool" web --force "$work/server" -o "$work/theirs" > /dev/null 2>&1 || fail "web --force failed"
  [ -f "$work/theirs/notes.txt" ] || fail "--force removed a file the tool did not write"
  # What --force let stay is not refused again; a new file is.
  "$tool" web "$work/server" -o "$work/theirs" > /dev/null 2>&1 || fail "the kept notes.txt refused"
  [ -f "$work/theirs/notes.txt" ] || fail "a kept file removed"
  echo more > "$work/theirs/more.txt"
  out=$("$tool" web "$work/server" -o "$work/theirs" 2>&1) && fail "a new file not refused"
  grep -qF "$work/theirs/more.txt not written by kerbo-track" <<<"$out" || fail "not the new file named: $out"
  # Its own pages of removed tracks and players go; the site again as new.
  players=$work/server/scriptfiles/Kerbo/Players
  for i in $(seq 1 250); do printf '[PlayerInfo]\r\nTotalScore=%d\r\n' $((i / 2)) > "$players/P$i.ini"; done
  "$tool" web "$work/server" -o "$work/site" > /dev/null 2>&1 || fail "web of 254 players"
  [ -f "$work/site/lists/players-3.html" ] && [ ! -e "$work/site/lists/players-4.html" ] \
    || fail "not three pages of players"
  [ "$(grep -c '^<tr><td class="num">' <(sed -n '/class="players"/,/<\/table>/p' "$work/site/index.html"))" = 100 ] \
    || fail "not 100 players on the index"
  for tied in p248 p249; do
    grep -q "<tr><td class=\"num\">5</td><td class=\"name\"><a class=\"player\" href=\"players/$tied-" \
      "$work/site/index.html" || fail "tied players not of one rank"
  done
  rm "$players"/P*.ini "$work/server/scriptfiles/Kerbo/Tracks/Desert.ini"
  "$tool" web "$work/server" -o "$work/site" > /dev/null 2>&1 || fail "web after the removal"
  ls "$work"/site/players/p1-* "$work"/site/tracks/desert-* "$work/site/lists"/* 2>/dev/null && fail "stale pages left"
  [ "$(ls "$work"/site/players | wc -l)" = 4 ] || fail "the remaining players' pages not kept"
  # The list is a file anyone may edit: it never names a file outside the site.
  echo keep > "$work/outside" && printf '../outside\n/%s\n' "$work/outside" >> "$work/site/.kerbo-site"
  "$tool" web "$work/server" -o "$work/site" > /dev/null 2>&1 || fail "web after the list was edited"
  [ -f "$work/outside" ] || fail "a file outside the site removed"
  unset SOURCE_DATE_EPOCH
  ;;

database)
  socket=${KERBO_PG_SOCKET_DIR:-}
  if [ ! -S "$socket/.s.PGSQL.5432" ] || ! command -v psql > /dev/null; then
    echo "SKIP: no PostgreSQL test server or no psql"
    exit 77
  fi
  db=kerbo_track_database conn="host=$socket user=kerbo dbname=kerbo_track_database"
  sql() { psql -X -q -v ON_ERROR_STOP=1 -At "$conn" "$@"; }
  psql -X -q "host=$socket user=kerbo dbname=postgres" \
    -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" -c "CREATE DATABASE $db" 2>&1 | grep -v NOTICE
  mkdir "$work/server" && lay_fixture
  kerbo=$work/server/scriptfiles/Kerbo
  # Edited by hand: LF, comments, an unknown key and section, numbers as
  # nobody's writer writes them, a tie in the top list, bytes that are no GBK.
  printf '; by hand\n[TrackInfo]\nDescription=caf\xff\x80\nDesigner=me\nMood=calm\nPlayCount= 07\n[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\n; the finish\nCheckpoint2=-1e2,6.5,7,8\n[LevelInfo]\nData=90,100|60,200|0,300\n[PlayerTopInfo]\n1=Kaito\xff,50.5,411,1000,0\n2=a,b,50.500,411,999.5,0\n[Notes]\nk=v\n' \
    > "$kerbo/Tracks/Odd.ini"
  printf '; by hand\n[PlayerInfo]\nDescription=hi\x80lo\nTotalScore= 040\nTrackTotalRanks=1, 2,0\n[EventInfo]\nData=Odd,50.5\n' \
    > "$kerbo/Players/Zed.ini"
  # The track the server skips is left out, named with the server's line.
  out=$("$tool" import --db "$conn" "$work/server" 2>&1); status=$?
  [ "$status" = 1 ] || fail "import: exit status $status, expected 1: $out"
  broken=$kerbo/Tracks/Broken.ini
  [ "$out" = "$(printf '\n    > Kerbo: The practical checkpoint count(1) in "%s" is smaller than 2, which is abnormal, skipped.\nkerbo-track: %s left out: the server skips it\ntracks: 3 imported, 1 left out\ncareers: 5 imported, 0 left out' "$broken" "$broken")" ] \
    || fail "import: not the refusal and the counts: $out"
  [ "$(sql -c "SELECT count(*) FROM tracks WHERE name = 'Broken'")" = 0 ] || fail "the skipped track imported"
  same_files() {  # export directory
    diff -r -x Broken.ini "$kerbo/Tracks" "$1/Tracks" || fail "exported tracks differ from the imported files"
    diff -r -x notes.txt "$kerbo/Players" "$1/Players" || fail "exported careers differ from the imported files"
  }
  # The export writes as the server would, with the server's settings.
  mkdir -p "$work/out/scriptfiles/Kerbo" && cp "$kerbo/Settings.ini" "$work/out/scriptfiles/Kerbo/"
  "$tool" export --db "$conn" "$work/out" > /dev/null || fail "export failed"
  same_files "$work/out/scriptfiles/Kerbo"
  # Imported again: the imported places replaced, not doubled.
  "$tool" import --db "$conn" "$kerbo" > /dev/null 2>&1; status=$?
  [ "$status" = 1 ] || fail "import of scriptfiles/Kerbo: exit status $status, expected 1"
  [ "$(sql -c 'SELECT count(*) FROM finishes')" = 8 ] || fail "finishes doubled by a second import"
  out=$("$tool" export --db "$conn" "$work/out" 2>&1); status=$?
  [ "$status" = 2 ] || fail "export over files: exit status $status, expected 2"
  out_missing=$("$tool" export --db "$conn" "$work/nowhere" 2>&1); status=$?
  [ "$status" = 2 ] || fail "export without settings: exit status $status, expected 2"
  grep -q 'already holds track or profile files; give --force' <<<"$out" || fail "no refusal line: $out"
  "$tool" export --db "$conn" --force "$work/out" > /dev/null || fail "export --force failed"
  same_files "$work/out/scriptfiles/Kerbo"
  # The same site from the database as from the files (the rejected track's
  # console line names its path below scriptfiles/Kerbo), with a row of the
  # skipped track written by another program.
  sql -c "INSERT INTO tracks (name, document, description, designer, checkpoints, levels)
          VALUES ('Broken', '', 'd', 'me', E'0,0,0,10\n', '90,100|60,200|45,300')" \
    || fail "the skipped track's row not written"
  export SOURCE_DATE_EPOCH=1798000000  # both sites of the same time
  "$tool" web "$work/server" -o "$work/site-files" > /dev/null 2>&1 || fail "web of the files"
  "$tool" web --db "$conn" "$work/server" -o "$work/site-db" > /dev/null 2> "$work/err" \
    || fail "web --db failed: $(cat "$work/err")"
  diff -r "$work/site-files" "$work/site-db" > /dev/null || fail "web --db differs from web of the files"
  grep -q '"scriptfiles/Kerbo/Tracks/Broken.ini" is smaller than 2, which is abnormal, skipped.' "$work/err" \
    || fail "the rejected row's line not shown"
  # Rows another program wrote: a name no track can have, a NaN finish and a
  # NaN coordinate.
  sql -c "INSERT INTO tracks (name, document, description, designer, checkpoints, levels)
          VALUES ('say \"hi\"|,', '', 'd', 'me', E'1,2,3,4\n5,6,7,8\n', '90,1|60,2|0,3')" \
      -c "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,
          server, finished_at) VALUES ('x/1', 'Harbour', 'Nan', 'NaN', 0, 411, 'NaN', 0, 'x', now())" \
      -c "UPDATE tracks SET checkpoints = E'NaN,1500,75,10\n-200,1600,75,10\n-100,1700,75,10\n'
          WHERE name = 'Desert'" || fail "the other program's rows not written"
  "$tool" web --db "$conn" "$work/server" -o "$work/site-bad" > /dev/null 2> "$work/err" \
    || fail "web --db with bad rows: $(cat "$work/err")"
  grep -qF 'The track "say "hi"|," in the database has no valid track name, skipped.' "$work/err" \
    || fail "the bad name not refused: $(cat "$work/err")"
  grep -rli 'nan' "$work/site-bad" | grep -v -e '/players/' && fail "a NaN in a track page"
  [ "$(ls "$work/site-bad"/tracks/*.html | wc -l)" = 3 ] || fail "not the three good tracks"
  out=$("$tool" export --db "$conn" --force "$work/out" 2>&1); status=$?
  [ "$status" = 1 ] || fail "export with a bad name: exit status $status, expected 1"
  grep -qF 'kerbo-track: the track "say "hi"|," left out' <<<"$out" || fail "no left-out line: $out"
  grep -q '^Checkpoint1=0.000000,1500.000000,75.000000,10.000000' "$work/out/scriptfiles/Kerbo/Tracks/Desert.ini" \
    || fail "the changed row not exported as the server writes it"
  # A database of another version is not read as this one: exit 2, the version line.
  sql -c "UPDATE kerbo_schema SET version = 1" || fail "the version not set"
  for command in export web; do
    if [ "$command" = export ]; then
      out=$("$tool" export --db "$conn" --force "$work/out" 2>&1); status=$?
    else
      out=$("$tool" web --db "$conn" "$work/server" -o "$work/site-old" 2>&1); status=$?
    fi
    [ "$status" = 2 ] || fail "$command of version 1: exit status $status, expected 2"
    grep -qF "the database's schema version 1 is older than this one's 2" <<<"$out" ||
      fail "$command of version 1: not the version line: $out"
  done
  sql -c "UPDATE kerbo_schema SET version = 2" || fail "the version not set back"
  # Connections that fail: one line, exit 2, never the password.
  for bad in "host=$socket user=kerbo dbname=nosuch password=s3cret" "host=$socket passwords3cret" \
             "postgresql://kerbo:s3cret@/nosuch?host=$socket" \
             "postgresql:///$db?host=$socket&user=kerbo&pass%77ord=s3cret"; do
    out=$("$tool" import --db "$bad" "$work/server" 2>&1); status=$?
    [ "$status" = 2 ] || fail "$bad: exit status $status, expected 2"
    [ "$(wc -l <<<"$out")" = 1 ] || fail "$bad: not one line: $out"
    grep -q 's3cret' <<<"$out" && fail "the password printed: $out"
    grep -qE '^kerbo-track: cannot connect to the database( \([^)]+\))?: ' <<<"$out" || fail "$bad: not the refusal: $out"
  done
  psql -X -q "host=$socket user=kerbo dbname=postgres" -c "DROP DATABASE $db WITH (FORCE)"
  ;;

import_refusals)
  socket=${KERBO_PG_SOCKET_DIR:-}
  if [ ! -S "$socket/.s.PGSQL.5432" ] || ! command -v psql > /dev/null; then
    echo "SKIP: no PostgreSQL test server or no psql"
    exit 77
  fi
  db=kerbo_track_refusals conn="host=$socket user=kerbo dbname=kerbo_track_refusals"
  sql() { psql -X -q -v ON_ERROR_STOP=1 -At "$conn" "$@"; }
  psql -X -q "host=$socket user=kerbo dbname=postgres" \
    -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" -c "CREATE DATABASE $db" 2>&1 | grep -v NOTICE
  cp -R "$src/examples/server/." "$work/"
  tracks=$work/scriptfiles/Kerbo/Tracks
  # Every reason the server skips a track for, one file each.
  cp "$src"/tests/e2e/tracks_rejected.before/scriptfiles/Kerbo/Tracks/r*.ini "$tracks/"
  # Killed renames: one whose new name is free, one whose new name a file holds.
  cp "$tracks/Desert.ini" "$tracks/Dune.ini.renaming"
  cp "$tracks/Desert.ini" "$tracks/Harbour.ini.renaming"
  out=$("$tool" import --db "$conn" "$work" 2> "$work/err"); status=$?
  [ "$status" = 1 ] || fail "exit status $status, expected 1: $out $(cat "$work/err")"
  for f in "$tracks"/r*.ini; do
    grep -qxF "kerbo-track: $f left out: the server skips it" "$work/err" || fail "$f not named"
  done
  grep -qF '"'"$tracks"'/r1_version.ini" is beyond the plugin version, skipped.' "$work/err" \
    || fail "not the server's line for r1_version.ini: $(cat "$work/err")"
  grep -qxF "kerbo-track: $tracks/Harbour.ini.renaming left out: left by an interrupted rename, and the server keeps $tracks/Harbour.ini" "$work/err" \
    || fail "the interrupted rename with a taken name not named: $(cat "$work/err")"
  grep -qxF "importing $tracks/Dune.ini.renaming as $tracks/Dune.ini: the server finishes its interrupted rename at load" <<<"$out" \
    || fail "the interrupted rename not finished: $out"
  grep -qx 'tracks: 4 imported, 9 left out' <<<"$out" || fail "not the counts: $out"
  names=$(sql -c "SELECT convert_from(name, 'GBK') FROM tracks ORDER BY 1" | tr '\n' ' ')
  [ "$names" = "Desert Dune Harbour Stadium " ] || fail "not the tracks the server loads: $names"
  [ -f "$tracks/Dune.ini.renaming" ] && [ ! -e "$tracks/Dune.ini" ] || fail "the server's directory changed"
  # Nothing at all when the tracks cannot be listed.
  mv "$tracks" "$work/tracks-away" && echo x > "$tracks"
  out=$("$tool" import --db "$conn" "$work" 2>&1); status=$?
  [ "$status" = 2 ] || fail "unlistable tracks: exit status $status, expected 2: $out"
  grep -qxF "kerbo-track: cannot read the directory $tracks: Not a directory: nothing imported" <<<"$out" \
    || fail "unlistable tracks: not the reason: $out"
  psql -X -q "host=$socket user=kerbo dbname=postgres" -c "DROP DATABASE $db WITH (FORCE)"
  ;;

journal)
  records=$src/tests/track/journal_records.py
  journal=$work/Store.journal
  {
    # The earlier text form first, as a journal left at an upgrade.
    printf '{old}\te2e\t5\t1\tDesert\n'
    python3 "$records" '{a} e2e insert_finish f1 Harbour \xd0\xa1\xc3\xf7 42.25 42250 411 980.5 2 e2e 1700000000000 -- track_played Harbour' \
      '{b} e2e notify tab\there\x01"quoted"\\back\xff\x81'
    python3 "$records" '{b} e2e notify the\x20same\x20id\x20again'
    # A record damaged in the middle (one byte of its payload changed).
    python3 "$records" '{damaged} e2e track_played Desert' | sed 's/Desert/Dxsert/'
    python3 "$records" '{c} other rename_track Harbour Port'
    # A record torn by a kill.
    python3 "$records" '{torn} e2e track_played Harbour' | head -c 15
  } > "$journal"
  out=$("$tool" journal "$journal"); status=$?
  [ "$status" = 1 ] || fail "exit status $status, expected 1 for the unreadable records"
  expected=$(cat <<'TEXT'
change "{old}" from server "e2e"
  track_played "Desert"

change "{a}" from server "e2e"
  insert_finish "f1" "Harbour" "小明" "42.25" "42250" "411" "980.5" "2" "e2e" "1700000000000"
  track_played "Harbour"

change "{b}" from server "e2e"
  notify "tab\there\x01\"quoted\"\\back\xff\x81"

change "{c}" from server "other"
  rename_track "Harbour" "Port"

4 changes, 2 unreadable or torn records skipped, 1 duplicate left out
TEXT
)
  diff -u <(echo "$expected") <(echo "$out") || fail "the journal shown differs (expected -, actual +)"
  # A whole journal; an empty one.
  python3 "$records" '{a} e2e track_played Harbour' > "$work/whole"
  out=$("$tool" journal "$work/whole"); status=$?
  [ "$status" = 0 ] || fail "a whole journal: exit status $status"
  grep -qx '1 change, 0 unreadable or torn records skipped, 0 duplicates left out' <<<"$out" \
    || fail "a whole journal: not the summary: $out"
  : > "$work/empty"
  out=$("$tool" journal "$work/empty"); status=$?
  [ "$status" = 0 ] || fail "an empty journal: exit status $status"
  [ "$out" = '0 changes, 0 unreadable or torn records skipped, 0 duplicates left out' ] \
    || fail "an empty journal: $out"
  # No file to read: the system's reason, exit 2.
  out=$("$tool" journal "$work/missing" 2>&1); status=$?
  [ "$status" = 2 ] || fail "a missing file: exit status $status, expected 2"
  [ "$out" = "kerbo-track: cannot read $work/missing: No such file or directory" ] \
    || fail "a missing file: not the reason: $out"
  out=$("$tool" journal "$work" 2>&1); status=$?
  [ "$status" = 2 ] || fail "a directory: exit status $status, expected 2"
  grep -qx "kerbo-track: cannot read $work: Is a directory" <<<"$out" || fail "a directory: $out"
  for args in "journal" "journal a b" "journal --replay $journal" "journal --db x $journal" \
              "top --replay $journal"; do
    "$tool" $args > /dev/null 2>&1; status=$?
    [ "$status" = 2 ] || fail "kerbo-track $args: exit status $status, expected 2"
  done
  ;;

journal_replay)
  socket=${KERBO_PG_SOCKET_DIR:-}
  if [ ! -S "$socket/.s.PGSQL.5432" ] || ! command -v psql > /dev/null; then
    echo "SKIP: no PostgreSQL test server or no psql"
    exit 77
  fi
  db=kerbo_track_journal conn="host=$socket user=kerbo dbname=kerbo_track_journal"
  sql() { psql -X -q -v ON_ERROR_STOP=1 -At "$conn" "$@"; }
  psql -X -q "host=$socket user=kerbo dbname=postgres" \
    -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" -c "CREATE DATABASE $db" 2>&1 | grep -v NOTICE
  mkdir "$work/server" && lay_fixture
  "$tool" import --db "$conn" "$work/server" > /dev/null 2>&1; status=$?
  # Exit 1: the fixture's Broken.ini is left out, as the server skips it.
  [ "$status" = 1 ] || fail "the fixture not imported: exit status $status"
  plays=$(sql -c "SELECT play_count FROM tracks WHERE name = 'Desert'")
  records=$src/tests/track/journal_records.py
  journal=$work/Store.refused
  # The second change's time is no number: the database refuses it, and its
  # message quotes the value.
  python3 "$records" '{a} e2e insert_finish f1 Harbour Zed 42.25 42250 411 980.5 2 e2e 1700000000000 -- track_played Harbour' \
    '{b} e2e personal_best Zed Harbour quick' '{c} e2e track_played Desert' '{a} e2e track_played Desert' \
    > "$journal"
  # A connection string holding a password is refused before anything is tried.
  out=$("$tool" journal --db "$conn password=s3cret" --replay "$journal" 2>&1); status=$?
  [ "$status" = 2 ] || fail "a password in the connection string: exit status $status, expected 2"
  grep -q s3cret <<<"$out" && fail "the password printed: $out"
  expected=$(cat <<'TEXT'
applied "{a}"
refused "{b}": ERROR:  invalid input syntax for type real: "quick"
applied "{c}"
2 applied, 0 already applied, 1 refused; 0 unreadable or torn records skipped, 1 duplicate left out
TEXT
)
  out=$("$tool" journal --db "$conn" --replay "$journal" 2>&1); status=$?
  [ "$status" = 1 ] || fail "a replay with a refusal: exit status $status, expected 1"
  # The database's message is one line; what it adds after the first
  # sentence (its context) is left out of the comparison.
  diff -u <(echo "$expected") <(echo "$out" | sed -E 's/("quick")  *CONTEXT: .*$/\1/') \
    || fail "the replay's lines differ (expected -, actual +)"
  # Again: each change was applied once and is not again.
  out=$("$tool" journal --db "$conn" --replay "$journal" 2>&1); status=$?
  [ "$status" = 1 ] || fail "the second replay: exit status $status, expected 1"
  grep -qx 'already applied "{a}", nothing done' <<<"$out" || fail "the second replay applied {a} again: $out"
  grep -qx '0 applied, 2 already applied, 1 refused; 0 unreadable or torn records skipped, 1 duplicate left out' <<<"$out" \
    || fail "the second replay's summary: $out"
  [ "$(sql -c "SELECT count(*) FROM finishes WHERE finish_id = 'f1'")" = 1 ] || fail "the finish not stored once"
  [ "$(sql -c "SELECT play_count FROM tracks WHERE name = 'Desert'")" = $((plays + 1)) ] \
    || fail "Desert's plays not counted once"
  [ "$(sql -c "SELECT count(*) FROM applied_changes WHERE change_id = '{b}'")" = 0 ] \
    || fail "the refused change recorded as applied"
  # The cause mended (here: the refused change made good), the replay applies it.
  python3 "$records" '{b} e2e personal_best Zed Harbour 42.25' > "$work/mended"
  out=$("$tool" journal --db "$conn" --replay "$work/mended" 2>&1); status=$?
  [ "$status" = 0 ] || fail "the mended replay: exit status $status: $out"
  [ "$(sql -c "SELECT time FROM personal_bests WHERE player = 'Zed' AND track = 'Harbour'")" = 42.25 ] \
    || fail "the mended change not applied"
  # A database that cannot be reached: one line, exit 2, never the password.
  out=$("$tool" journal --db "host=$socket user=kerbo dbname=nosuch password=s3cret" --replay "$journal" 2>&1); status=$?
  [ "$status" = 2 ] || fail "no database: exit status $status, expected 2"
  [ "$(wc -l <<<"$out")" = 1 ] || fail "no database: not one line: $out"
  grep -q s3cret <<<"$out" && fail "the password printed: $out"
  psql -X -q "host=$socket user=kerbo dbname=postgres" -c "DROP DATABASE $db WITH (FORCE)"
  ;;

web_render)
  browser=$(command -v chromium || command -v chromium-browser || true)
  if [ -z "$browser" ]; then
    echo "SKIP: Chromium is not installed (as root, ./kerbo test installs Debian's chromium)"
    exit 77
  fi
  mkdir "$work/server" && lay_fixture
  # Names of 200 characters without a blank: a designer and a player.
  long_designer=$(printf 'D%.0s' {1..200}) long_player=$(printf 'W%.0s' {1..200})
  sed -i "s/^Designer=.*/Designer=$long_designer/" "$work/server/scriptfiles/Kerbo/Tracks/Desert.ini"
  printf '[PlayerInfo]\r\nTotalScore=5\r\n' > "$work/server/scriptfiles/Kerbo/Players/$long_player.ini"
  "$tool" web "$work/server" -o "$work/site" > /dev/null 2>&1 || fail "site not built"
  shots=$(dirname "$tool")/track-web-shots
  mkdir -p "$shots"
  # The facts of a page as laid out, from a copy beside it that reports
  # them: the page's width, the widest box that does not scroll it
  # sideways, and the times broken over two lines.
  measure='<script>
const page = document.documentElement;
let overflow = 0;
for (const e of document.querySelectorAll("body *")) {
  const scrolls = getComputedStyle(e).overflowX === "auto";
  if (!scrolls && e.closest(".scroll") === null && e.getBoundingClientRect().right > page.clientWidth + 0.5) overflow++;
}
let wrapped = 0;
for (const t of document.querySelectorAll(".time")) if (t.getClientRects().length !== 1) wrapped++;
document.body.dataset.width = page.scrollWidth;
document.body.dataset.overflow = overflow;
document.body.dataset.wrapped = wrapped;
document.body.dataset.times = document.querySelectorAll(".time").length;
</script>'
  printf '%s\n' "$measure" > "$work/measure.html"
  # Headless Chromium keeps a window at least 500 pixels wide: a page is
  # laid out in a frame of the width measured, the frame's facts copied out.
  render_at() {  # width, page, name of the screenshot, texts its DOM must hold...
    local width=$1 page=$2 shot=$3; shift 3
    local window=$((width < 500 ? 500 : width))
    local flags=(--headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run
      --allow-file-access-from-files --user-data-dir="$work/profile" --window-size="$window,1400")
    local copy=${page%.html}.measure.html frame=$work/frame.html
    sed "/^<footer>/r $work/measure.html" "$page" > "$copy"
    cat > "$frame" <<FRAME
<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" src="file://$copy" style="width:${width}px;height:1400px;border:0"></iframe>
<script>f.onload = () => Object.assign(document.body.dataset, f.contentDocument.body.dataset);</script>
</body></html>
FRAME
    timeout 120 "$browser" "${flags[@]}" --screenshot="$shots/$shot.png" "file://$frame" \
      > /dev/null 2>&1
    [ -s "$shots/$shot.png" ] || fail "$shot: no screenshot"
    timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$page" > "$work/$shot.dom" 2>/dev/null
    local text
    for text in "$@"; do
      grep -qF -- "$text" "$work/$shot.dom" || fail "$shot: \"$text\" not in the rendered page"
    done
    local facts wide overflow wrapped times
    facts=$(timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$frame" 2>/dev/null | grep -o '<body[^>]*>')
    rm -f "$copy" "$frame"
    wide=$(sed -n 's/.*data-width="\([0-9]*\)".*/\1/p' <<<"$facts")
    overflow=$(sed -n 's/.*data-overflow="\([0-9]*\)".*/\1/p' <<<"$facts")
    wrapped=$(sed -n 's/.*data-wrapped="\([0-9]*\)".*/\1/p' <<<"$facts")
    times=$(sed -n 's/.*data-times="\([0-9]*\)".*/\1/p' <<<"$facts")
    [ -n "$wide" ] && [ -n "$overflow" ] && [ -n "$wrapped" ] || { fail "$shot: not measured"; return; }
    [ "$wide" -le "$width" ] || fail "$shot: $wide pixels wide in a window of $width"
    [ "$overflow" = 0 ] || fail "$shot: $overflow boxes run past the window of $width outside a scrolling box"
    [ "$wrapped" = 0 ] || fail "$shot: $wrapped of $times times broken over two lines"
  }
  render() {  # page, name of the screenshot, texts...: on a desktop and on a phone
    local page=$1 shot=$2; shift 2
    render_at 1280 "$page" "$shot" "$@"
    render_at 390 "$page" "$shot-390" "$@"
  }
  render "$work/site/index.html" index Harbour Desert 'Tovrik &amp; &lt;b&gt;Co&lt;/b&gt;' "$long_designer" "$long_player" \
    '42.250 s' '80.500 s' Kaito '小明' '<img class="thumb"'
  render "$(ls "$work"/site/tracks/harbour-*.html)" track '沿着码头的四个检查点' '困难' \
    '45.000 s' '58.875 s' Mira 'x&lt;img src=x onerror=alert(1)&gt;' '&lt;script&gt;alert(1)'
  render "$(ls "$work"/site/players/kaito-*.html)" player Kaito '最快的' '42.250 s' '95.125 s' \
    Gone '>500<' '>100<'
  render "$(ls "$work"/site/players/n-*.html)" player-gbk '小明' '我是小明' '85.000 s' '>160<'
  render "$(ls "$work"/site/tracks/desert-*.html)" track-long-designer "$long_designer"
  render "$(ls "$work"/site/players/wwww*.html)" player-long-name "$long_player" 'No times yet'
  # The rendered DOM holds the script only as text.
  grep -l '<script' "$work"/*.dom && fail "a script element in a rendered page"
  echo "screenshots in $shots"
  ;;

*)
  echo "unknown case $case_name"; exit 2 ;;
esac
[ "$failed" = 0 ] && echo "ok"
exit $failed
