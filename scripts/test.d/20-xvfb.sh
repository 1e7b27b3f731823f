# A private X screen for the screen-capture tests, large enough for a 2880 x 1800 main screen
# with the 2560 x 1600 virtual display beside it. Exported as KAVORA_TEST_X_DISPLAY only:
# DISPLAY stays as it is, since the widget tests run on Qt's offscreen platform.
if command -v Xvfb >/dev/null 2>&1; then
  xvfb_display_file="$services/xvfb.display"
  : >"$xvfb_display_file"
  Xvfb -displayfd 3 -screen 0 5440x1800x24 -nolisten tcp -noreset \
    +extension RANDR +extension DAMAGE +extension XFIXES +extension MIT-SHM \
    3>"$xvfb_display_file" >"$services/xvfb.log" 2>&1 &
  echo $! >"$services/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$xvfb_display_file" ] && break
    sleep 0.05
  done
  if [ -s "$xvfb_display_file" ]; then
    export KAVORA_TEST_X_DISPLAY=":$(head -n1 "$xvfb_display_file")"
  else
    echo "Xvfb did not start; the screen-capture tests are skipped" >&2
  fi
  unset xvfb_display_file
fi
