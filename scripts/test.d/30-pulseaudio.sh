# A private PulseAudio server for the audio tests (sourced by scripts/test).
#
# It runs in the foreground of its own process, with its runtime folder, home and socket under
# the services folder, without the system's default script (-n) and without any sound card: the
# only module is the native protocol on a private socket, so tests add the null sinks they need
# and remove them again. It never exits on idle. As root, pulseaudio warns that it is meant for
# users but runs; --system is not wanted (it would use the system-wide socket and rules).
# Tests find it through PULSE_SERVER.
pulse_dir=$(mktemp -d "$services/pulse.XXXXXX")
cat >"$pulse_dir/test.pa" <<PA
load-module module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1
PA
# No session bus: the server's D-Bus lookups fail quietly instead of autolaunching one.
env HOME="$pulse_dir" XDG_RUNTIME_DIR="$pulse_dir" PULSE_RUNTIME_PATH="$pulse_dir" \
  XDG_CONFIG_HOME="$pulse_dir/config" DBUS_SESSION_BUS_ADDRESS=disabled: \
  pulseaudio --daemonize=no -n -F "$pulse_dir/test.pa" --exit-idle-time=-1 \
  --use-pid-file=no --disallow-exit=yes --log-target=file:"$pulse_dir/server.log" \
  </dev/null >/dev/null 2>&1 &
echo $! >"$services/pulseaudio.pid"
export PULSE_SERVER="unix:$pulse_dir/native"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "the private PulseAudio server did not start:" >&2
  cat "$pulse_dir/server.log" >&2 || true
  return 1
fi
unset pulse_dir
