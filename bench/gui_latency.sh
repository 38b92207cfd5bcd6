#!/usr/bin/env bash
# Frame times of the running window on a generated map, measured by the
# program's own frame trace (QUOM_TRACE_FRAMES) under Xvfb, driven by xdotool:
#   (a) a 60-step drag of a box with 20 docked flows and 3 fixed markers, at 100 %
#   (b) a rubber band around 100 boxes chained by flows, then a 60-step drag of them, at 30 %
#   (c) 10 Ctrl+wheel zoom steps in, from 30 % to 130 %
#   (d) 10 more, out and in alternating between 120 % and 130 %, as BM_ZoomStep does
# and prints the median and 95th percentile of handling plus paint for each.
# Run by hand, from the repository root, after building quom-wertstrom-tool and gen_map:
#   bench/gui_latency.sh [BUILD_DIR=build-rel] [ELEMENTS=10000]
# The map (with gen_map's --drag-scenes) is kept in $QUOM_BENCH_MAPS (default /tmp/maps24).
# The pointer is paced (STEP_PAUSE seconds between moves, ZOOM_PAUSE between
# notches) so that every event is handled and painted on its own; a faster
# pointer only lets Qt merge moves. KEEP_TRACE=file keeps the trace,
# KEEP_LOG=file the program's output.
set -euo pipefail
build=${1:-build-rel}
n=${2:-10000}
maps=${QUOM_BENCH_MAPS:-/tmp/maps24}
# Longer on larger maps, so that an event is painted before the next one comes.
scale=$(awk -v n="$n" 'BEGIN { print (n > 10000 ? n / 10000 : 1) }')
step_pause=${STEP_PAUSE:-$(awk -v s="$scale" 'BEGIN { print 0.1 * s }')}
zoom_pause=${ZOOM_PAUSE:-$(awk -v s="$scale" 'BEGIN { print 0.6 * s }')}
app=$(realpath "$build/quom-wertstrom-tool")
gen=$(realpath "$build/bench/gen_map")

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
if [ ${#need[@]} -gt 0 ]; then
  apt-get install -y -qq "${need[@]}" >/dev/null 2>&1 || { apt-get update -qq >/dev/null && apt-get install -y -qq "${need[@]}" >/dev/null; }
fi

mkdir -p "$maps"
map=$maps/map_${n}_drag.quom
scenes=$maps/map_${n}_drag.txt
if [ ! -s "$map" ] || [ ! -s "$scenes" ]; then
  echo "generating $map" >&2
  "$gen" "$n" "$map" --drag-scenes >"$scenes"
fi
read -r _ hub_x hub_y < <(grep '^hub_grab_at_100 ' "$scenes")
read -r _ band_x1 band_y1 band_x2 band_y2 < <(grep '^block_band_at_30 ' "$scenes")
read -r _ block_x block_y < <(grep '^block_grab_at_30 ' "$scenes")

work=$(mktemp -d)
cp "$map" "$work/map.quom"  # saved at the end, to check that the gestures moved what they should
trace=$work/frames.txt
for d in $(seq 90 140); do [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] || break; done
Xvfb ":$d" -screen 0 1700x1100x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
ppid=
cleanup() { [ -n "$ppid" ] && kill "$ppid" 2>/dev/null; kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY=":$d"
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_QPA_PLATFORM
# Settings and recovery files of this run stay in the scratch folder.
start=$(date +%s.%N)
HOME=$work APPDATA=$work XDG_CONFIG_HOME=$work QUOM_TRACE_FRAMES=$trace "$app" "$work/map.quom" >"$work/app.log" 2>&1 &
ppid=$!
win=
for _ in $(seq 1 600); do
  win=$(xdotool search --onlyvisible --pid "$ppid" 2>/dev/null | tail -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "gui_latency: no window appeared" >&2; cat "$work/app.log" >&2; exit 1; }
xdotool windowmove "$win" 0 0 windowfocus --sync "$win"
# The window shows before the map is opened: wait until the program idles
# (under 50 ms of CPU in half a second) after the open and the first paint.
ticks() { awk '{ print $14 + $15 }' "/proc/$ppid/stat"; }
a=$(ticks)
while sleep 0.5; b=$(ticks); [ $((b - a)) -gt 5 ]; do a=$b; done
opened=$(awk -v s="$start" -v e="$(date +%s.%N)" -v t="$b" 'BEGIN { printf "%.1f s (%.1f s of CPU)", e - s - 0.5, t / 100 }')

# The drawing area's top-left corner on the screen: the window's layout
# (header bar above, palette at the left) at 1600 x 1000, read from a
# screenshot; the view is 1346 x 947 pixels.
ox=${CANVAS_X:-240}
oy=${CANVAS_Y:-37}
at() { awk -v o="$1" -v v="$2" 'BEGIN { printf "%d", o + v + 0.5 }'; }

lines() { [ -f "$trace" ] && wc -l <"$trace" || echo 0; }
# A drag from a point: press, 20 steps right, 20 down and 20 right of the
# given size in pixels (one grid step each), release. Sets first and last,
# the trace's line counts before and after the steps (the hover move to the
# start is written with the press, so it falls before).
drag() {
  local x=$1 y=$2 step=$3 cmd=()
  xdotool mousemove "$x" "$y" sleep 0.3 mousedown 1 sleep 0.5
  first=$(lines)
  for i in $(seq 1 20); do cmd+=(mousemove $((x + i * step)) "$y" sleep "$step_pause"); done
  for i in $(seq 1 20); do cmd+=(mousemove $((x + 20 * step)) $((y + i * step)) sleep "$step_pause"); done
  for i in $(seq 1 20); do cmd+=(mousemove $((x + (20 + i) * step)) $((y + 20 * step)) sleep "$step_pause"); done
  xdotool "${cmd[@]}" sleep 0.3 mouseup 1 sleep 1
  last=$(lines)
}
wheel() {  # $1 notches, button 4 (in) or 5 (out)
  local cmd=(keydown ctrl)
  for _ in $(seq 1 "$1"); do cmd+=(click "$2" sleep "$zoom_pause"); done
  xdotool mousemove "$(at "$ox" 700)" "$(at "$oy" 450)" sleep 0.2 "${cmd[@]}" keyup ctrl sleep 1
}

# (a) the hub at 100 %
drag "$(at "$ox" "$hub_x")" "$(at "$oy" "$hub_y")" 20
a0=$first a1=$last
# to 30 %, not measured
wheel 7 5
# (b) the block at 30 %: a rubber band around it, then the drag
xdotool mousemove "$(at "$ox" "$band_x1")" "$(at "$oy" "$band_y1")" sleep 0.2 mousedown 1 sleep 0.2 \
  mousemove "$(at "$ox" "$(awk -v a="$band_x1" -v b="$band_x2" 'BEGIN{print (a+b)/2}')")" \
  "$(at "$oy" "$(awk -v a="$band_y1" -v b="$band_y2" 'BEGIN{print (a+b)/2}')")" sleep 0.3 \
  mousemove "$(at "$ox" "$band_x2")" "$(at "$oy" "$band_y2")" sleep 0.5 mouseup 1 sleep 1
drag "$(at "$ox" "$block_x")" "$(at "$oy" "$block_y")" 6
b0=$first b1=$last
# (c) 10 steps in
wheel 10 4
c1=$(lines)
# (d) 10 steps out and in, alternating between two levels just seen
xdotool keydown ctrl
for i in $(seq 1 5); do xdotool click 5 sleep "$zoom_pause" click 4 sleep "$zoom_pause"; done
xdotool keyup ctrl sleep 1
d1=$(lines)
xdotool key ctrl+s sleep 3 key Escape  # one more event, so the last line is written
sleep 0.5
peak=$(awk '/^VmHWM/ { printf "%.0f MB", $2 / 1024 }' "/proc/$ppid/status")

# The gestures did what they should: the hub and the block's first box moved
# by 40 grid steps right and 20 down, in the saved file.
python3 - "$map" "$work/map.quom" <<'EOF' || { echo "gui_latency: the gestures missed; set CANVAS_X/CANVAS_Y" >&2; exit 1; }
import json, sys
def find(path, name):
    for b in json.load(open(path))["boxes"]:
        if name in b.get("field_values", {}).values():
            return b["log_x"], b["log_y"]
for name in ("Montage", "Partner 1"):
    (x0, y0), (x1, y1) = find(sys.argv[1], name), find(sys.argv[2], name)
    if (round(x1 - x0), round(y1 - y0)) != (800, 400):
        sys.exit(f"{name}: moved by {x1 - x0:.0f}, {y1 - y0:.0f}")
EOF

# The lines of a phase, of one kind of event.
report() {  # name first last kind
  awk -v f="$2" -v l="$3" -v k="$4" 'NR > f && NR <= l && $1 == k' "$trace" | python3 -c '
import math, sys, statistics
name = sys.argv[1]
rows = [l.split() for l in sys.stdin]
total = [float(r[2]) for r in rows if r[2] != "-"]
unpainted = len(rows) - len(total)
if not total:
    sys.exit(f"{name}: no painted events")
total.sort()
p95 = total[math.ceil(0.95 * len(total)) - 1]  # nearest rank
handling = statistics.median(float(r[1]) for r in rows)
print(f"{name:<24} events {len(rows):3d} (unpainted {unpainted})  handling median {handling:6.2f} ms"
      f"  handling+paint median {statistics.median(total):6.2f} ms  p95 {p95:6.2f} ms")
if len(rows) <= 10:
    print(" " * 24, "each, handling+paint:", " ".join(r[2] for r in rows))
' "$1"
}
[ -n "${KEEP_TRACE:-}" ] && cp "$trace" "$KEEP_TRACE"
[ -n "${KEEP_LOG:-}" ] && cp "$work/app.log" "$KEEP_LOG"
echo "map: $n elements ($map), screen 1700x1100, window 1600x1000"
echo "start and open until idle: $opened; peak resident memory $peak"
report "(a) box drag, 100 %" "$a0" "$a1" move
report "(b) group drag, 30 %" "$b0" "$b1" move
report "(c) Ctrl+wheel zoom in" "$b1" "$c1" wheel
report "(d) zoom out, in, ..." "$c1" "$d1" wheel
