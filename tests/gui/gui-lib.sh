# shellcheck shell=bash
# shellcheck disable=SC2154 # scratch and test_name are the sourcing script's
# Sourced by the GUI test scripts: waits on conditions with a deadline, the X server and tray host,
# and the windows of one Dorvane process. Every wait polls; none counts on the machine being fast.
# The script sets `test_name` and `scratch` before using fail.

gui_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pids=()
# cleanup: ends what the test started, undoes what the script's own on_cleanup undoes (mounts), and
# removes the scratch folder, never crossing into a file system still mounted in it.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if declare -F on_cleanup >/dev/null; then on_cleanup || true; fi
  rm -rf --one-file-system "$scratch"
}

# log_tail LOG: what fail shows of a Dorvane log; a script whose log carries more than Dorvane's own
# lines (a protocol trace) defines its own.
log_tail() { tail -n 30 "$1"; }

# fail MESSAGE: says what went wrong, shows the end of every Dorvane log (and what the script's own
# on_failure adds) and keeps a screenshot.
fail() {
  echo "$test_name: $*" >&2
  if declare -F on_failure >/dev/null; then on_failure >&2 || true; fi
  local log
  for log in "$scratch"/dorvane*.log "$scratch"/*/dorvane.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    log_tail "$log" >&2 || true
    if [ -n "${artifacts:-}" ]; then cp "$log" "$artifacts/$(basename "$(dirname "$log")")-$(basename "$log")"; fi
  done
  if [ -n "${artifacts:-}" ]; then import -window root "$artifacts/failure.png" 2>/dev/null || true; fi
  exit 1
}

# wait_until SECONDS COMMAND...: true once the command succeeds, false when the deadline passes.
# The clock is read to the microsecond, so that a bound of a second or two is what it says.
wait_until() {
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000)); shift
  until "$@" >/dev/null 2>&1; do
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The home, XDG folders and runtime folder of one user under $1.
make_home() {
  mkdir -p "$1/home/.config/dorvane" "$1/home/.local/share" "$1/home/.cache" && mkdir -m 700 "$1/run"
}
home_env() {
  echo "HOME=$1/home" "XDG_CONFIG_HOME=$1/home/.config" "XDG_DATA_HOME=$1/home/.local/share" \
    "XDG_CACHE_HOME=$1/home/.cache" "XDG_RUNTIME_DIR=$1/run"
}

# bus_has_name NAME [ADDRESS]: the name has an owner on the session bus (or on the bus at ADDRESS).
bus_has_name() {
  local bus=--session
  [ -z "${2:-}" ] || bus=--bus=$2
  dbus-send "$bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

# seed_sync_folder PREFS FOLDER: settings with one reminder and sync through FOLDER chosen, not yet
# taken up: the invitation comes at the start.
seed_sync_folder() {
  python3 - "$1" "$2" <<'PY'
import datetime, plistlib, sys
now = datetime.datetime.utcnow()
prefs = {"reminderQueue": [now + datetime.timedelta(minutes=30)], "reminderDescriptions": ["Water the plants"],
         "hidePreferencesAtLogin": True, "syncStoreKind": "folder", "syncFolder": sys.argv[2]}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
PY
}

# start_session_bus DIR: a session bus of its own for one user, its address in DIR/bus and in
# DBUS_SESSION_BUS_ADDRESS (not exported); stopped with the test.
start_session_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$1/bus" 4>"$1/bus.pid"
  wait_until 30 test -s "$1/bus.pid" || fail "no session bus in $1"
  pids+=("$(cat "$1/bus.pid")")
  # shellcheck disable=SC2034 # read by the callers
  DBUS_SESSION_BUS_ADDRESS=$(cat "$1/bus")
}

# start_xvfb [WIDTHxHEIGHT]: Xvfb on a display it picks itself (it writes the number to descriptor 3),
# exported as DISPLAY; 1280x800 unless a test lays out its panel for another screen.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  pids+=($!)
  wait_until 30 grep -q '[0-9]' "$scratch/display" || fail "Xvfb did not start"
  DISPLAY=:$(tr -dc '0-9' <"$scratch/display")
  export DISPLAY
}

# start_trayer EDGE: the XEmbed tray host, a panel on that edge of the screen.
start_trayer() {
  trayer --edge "$1" --align right --widthtype request --height 32 --transparent false --tint 0xdddddd \
    >"$scratch/trayer.log" 2>&1 &
  pids+=($!)
  wait_until 30 xdotool search --classname trayer || fail "trayer did not start: $(tail -n 5 "$scratch/trayer.log")"
}

# tray_icon PID: the visible tray icon of that Dorvane, the one of its windows no larger than a panel's
# slot (Qt marks every window with its process; --all, as a search otherwise takes any window that
# matches the class alone).
tray_icon() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --classname '^dorvane$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && [ "$HEIGHT" -le 64 ] && { echo "$w"; return 0; }
  done
  return 1
}

# visible_window PID NAME: that process's visible window with exactly that title.
visible_window() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" | head -n 1; }

# question PID: the process's question window, titled "Dorvane" (its icon's window is smaller).
question() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Dorvane$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -gt 100 ] && { echo "$w"; return 0; }
  done
  return 1
}

# answer PID KEY WHAT SHOT: answers the process's next question with a key once it is up, keeps a
# screenshot of it as question-SHOT.png, and waits for it to go.
answer() {
  local pid=$1 key=$2 what=$3 shot=$4 q
  wait_until 30 question "$pid" || fail "no question came for $what"
  q=$(question "$pid")
  import -window root "$artifacts/question-$shot.png"
  xdotool windowraise "$q"
  xdotool windowfocus --sync "$q"
  xdotool key "$key"
  window_gone() { ! xdotool search --all --onlyvisible --pid "$pid" --name '^Dorvane$' | grep -qx "$q"; }
  wait_until 30 window_gone || fail "$key did not answer the question for $what"
}

# A user's pause between two gestures, longer than the double-click interval, so that the next click
# is not taken as part of the last: a span of the user's time, not a wait for Dorvane (a loaded
# machine only lengthens it).
user_pause() { sleep 0.5; }

# painted WINDOW: the window is mapped and two captures of it in a row agree and are not blank.
painted() {
  xwininfo -id "$1" | grep -q 'Map State: IsViewable' || return 1
  import -window "$1" "$scratch/paint-1.png" && import -window "$1" "$scratch/paint-2.png" || return 1
  [ "$(convert "$scratch/paint-1.png" -format %k info:)" -gt 2 ] || return 1
  local d
  d=$(compare -metric AE "$scratch/paint-1.png" "$scratch/paint-2.png" null: 2>&1 || true)
  [ "${d%% *}" = 0 ]
}

# start_keyring DIR: a gnome-keyring of that user's own, unlocked, answering as the secret service on
# the session bus in DIR/bus; stopped with the test.
start_keyring() {
  # shellcheck disable=SC2046 # home_env gives one word per variable
  printf '%s' "throw-away keyring password" |
    env $(home_env "$1") DBUS_SESSION_BUS_ADDRESS="$(cat "$1/bus")" \
      gnome-keyring-daemon --foreground --unlock --components=secrets >"$1/keyring.log" 2>&1 &
  pids+=($!)
  wait_until 30 bus_has_name org.freedesktop.secrets "$(cat "$1/bus")" || fail "no secret service came up in $1: $(cat "$1/keyring.log")"
}

# start_sabredav DIR USER PASSWORD: the sync tests' SabreDAV server (`php -S`, basic auth, locks) on a
# free port of 127.0.0.1, serving DIR/root; its port in dav_port, its log in DIR/server.log.
start_sabredav() {
  local dir=$1 attempt pid
  mkdir -p "$dir/root" "$dir/locks"
  for attempt in 1 2 3 4 5; do
    # A port free a moment ago may be taken by the time PHP binds it: then another one.
    dav_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    DAV_ROOT=$dir/root DAV_LOCKS=$dir/locks/sabre DAV_USER=$2 DAV_PASSWORD=$3 \
      php -S "127.0.0.1:$dav_port" "$gui_lib_dir/../sync/sabredav_server.php" >>"$dir/server.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    server_up() { kill -0 "$pid" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$dav_port") 2>/dev/null; }
    wait_until 30 server_up && return 0
    kill "$pid" 2>/dev/null || true
    echo "SabreDAV did not start on port $dav_port (attempt $attempt)" >>"$dir/server.log"
  done
  fail "SabreDAV did not start: $(tail -n 5 "$dir/server.log")"
}
