#!/usr/bin/env bash
# Says so when the display is a virtual screen (Xvfb, as xvfb-run starts one): the program then
# runs, but nobody can see its windows. Prints nothing for any other display.
d=${DISPLAY:-}
[ -n "$d" ] || exit 0
num=${d#*:}
num=${num%%.*}
virtual=0
for f in /proc/[0-9]*/cmdline; do
  args=$( { tr '\0' ' ' < "$f"; } 2>/dev/null) || continue
  case "$args" in
    Xvfb\ :"$num"\ * | */Xvfb\ :"$num"\ * | Xvfb\ :"$num" | */Xvfb\ :"$num") virtual=1; break ;;
  esac
done
[ "$virtual" = 1 ] || exit 0
cat >&2 <<TEXT
run.sh: the display $d is a virtual screen (Xvfb): the program runs, but none of its
windows can be seen, and nothing on it can be clicked or typed into.
  To see and use the windows, run ./run.sh from a desktop session or over 'ssh -X'.
  To look at this screen, a VNC server can show it (for example: x11vnc -display $d).
  To stop the program, press Ctrl+C here.
TEXT
