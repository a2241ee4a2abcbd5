#!/usr/bin/env bash
# Opens the minidumps kerbo-host leaves after a fault in a standard reader
# (Breakpad's minidump_stackwalk, from the npm package "minidump", which
# ./kerbo test installs under build/tools/minidump) and checks that the
# faulting thread's stack names the faulting function: once for a fault
# outside any plugin call, once for a guarded fault inside a server native
# (whose stack goes on through the plugin's guarded callback).
#
#   check_minidump.sh HOST PLUGIN READER_DIR FIXTURES
#
# The Windows build's dumps (MiniDumpWriteDump's, kerbo-host.exe run with
# $KERBO_E2E_LAUNCHER) are read without symbols, which the Linux dump_syms
# cannot make from a PE image: the crashed thread's frames must name the
# faulting module and the reader the exception.
#
# Exit 77 (skipped) only when the reader is not installed.
set -uo pipefail
host=$1 plugin=$2 reader_dir=$3 fixtures=$4
bin=$reader_dir/node_modules/minidump/bin/linux-x64
if [ ! -x "$bin/minidump_stackwalk" ] || [ ! -x "$bin/dump_syms" ]; then
  echo "skipped: no minidump reader in $reader_dir (./kerbo test installs it with npm)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kerbo-minidump.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0"

launcher=()
[ -n "${KERBO_E2E_LAUNCHER:-}" ] && launcher=("$KERBO_E2E_LAUNCHER")
windows=0
case "$plugin" in *.dll) windows=1 ;; esac

# Symbols for the reader, laid out as it looks them up: NAME/ID/NAME.sym.
symbols=$work/symbols
mkdir -p "$symbols"
[ "$windows" = 1 ] || for module in "$host" "$plugin"; do
  "$bin/dump_syms" "$module" > "$work/module.sym" 2> /dev/null || { echo "dump_syms failed on $module"; exit 1; }
  read -r _ _ _ id name < "$work/module.sym"
  mkdir -p "$symbols/$name/$id"
  mv "$work/module.sym" "$symbols/$name/$id/$name.sym"
done

failed=0
# check NAME "FUNCTION..." SCENARIO-LINE...
check() {
  local name=$1 functions=$2
  shift 2
  local server=$work/$name
  mkdir -p "$server"
  cp -R "$fixtures/race/." "$server/"
  cp "$host" "$server/$(basename "$host")"
  printf '%s\n' "$@" > "$work/$name.scenario"
  "${launcher[@]}" "$server/$(basename "$host")" --dir "$server" --plugin "$plugin" \
    "$work/$name.scenario" > /dev/null 2>&1 < /dev/null
  local dumps=("$server"/Dump/crash.*.dmp)
  if [ ! -f "${dumps[0]}" ]; then
    echo "$name: no minidump written"
    failed=1
    return
  fi
  local walk
  if ! walk=$("$bin/minidump_stackwalk" "${dumps[0]}" "$symbols" 2> "$work/$name.err"); then
    echo "$name: minidump_stackwalk cannot read the dump:"; cat "$work/$name.err"
    failed=1
    return
  fi
  # The frames of the crashed thread, up to the next thread.
  local frames
  frames=$(awk '/^Thread [0-9]+ \(crashed\)/ { on = 1; next } /^Thread / { on = 0 } on' <<< "$walk")
  if [ "$windows" = 1 ]; then
    if ! grep -qE "^Crash reason: +EXCEPTION_" <<< "$walk" ||
      ! grep -qE "^ *0  $module" <<< "$frames"; then
      echo "$name: the reader does not show the exception in $module:"
      echo "$walk"
      failed=1
      return
    fi
    echo "$name: the reader shows the exception in $module"
    return
  fi
  local function
  for function in $functions; do
    if ! grep -qE "^ *[0-9]+  kerbo(-host|\.so)!.*$function" <<< "$frames"; then
      echo "$name: the crashed thread's stack does not name $function:"
      echo "$walk"
      failed=1
      return
    fi
  done
  echo "$name: the reader names $functions"
}

module=kerbo-host.exe
check outside WriteThroughNullPointer "connect 1 Alice" "crash segv"
check guarded "DivideByZero n_OnPlayerCommandText" "connect 1 Alice" "login 1" \
  "fault SendClientMessage fpe" "cmd 1 /r start Sprint 9"
exit $failed
