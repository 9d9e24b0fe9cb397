#!/bin/sh
# A Secret Service of its own for a test: run as
#   dbus-run-session -- /bin/sh secret_session.sh [unlocked|locked|silent]
# unlocked (the default): gnome-keyring-daemon with only its secrets component,
#   unlocked by KY_KEYRING_PASSWORD (the password of a throw-away login
#   keyring, made in $XDG_DATA_HOME/keyrings on first use) on its standard
#   input;
# locked: the same, with the login keyring locked again;
# silent: a service that owns the bus name and never answers.
# Once the service owns its name, prints
#   BUS <address of the session bus>
# and waits for its own standard input to close; dbus-run-session then ends
# the bus, and the service with it. Every step is bounded, so the script always
# comes to its end (and dbus-run-session to its clean-up). Needs no terminal
# and no display, and runs as root.
set -eu
here=$(dirname "$0")
mode=${1:-unlocked}

case "$mode" in
unlocked | locked)
  printf '%s' "${KY_KEYRING_PASSWORD:?}" |
    timeout 20 gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  ;;
silent)
  # The service reads its standard input to know when to end; this shell's
  # own input is kept for the test.
  mkfifo "$XDG_RUNTIME_DIR/silent-service"
  /usr/bin/python3 "$here/silent_secret_service.py" <"$XDG_RUNTIME_DIR/silent-service" >/dev/null &
  exec 3>"$XDG_RUNTIME_DIR/silent-service"
  ;;
*)
  echo "FAILED unknown mode $mode" >&2
  exit 1
  ;;
esac

owned() {
  dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'
}

tries=0
until owned; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "FAILED the service did not take its name" >&2
    exit 1
  fi
  sleep 0.1
done

if [ "$mode" = locked ]; then
  dbus-send --session --print-reply --reply-timeout=5000 --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
fi

echo "BUS $DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null
