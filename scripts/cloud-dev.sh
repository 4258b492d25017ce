#!/usr/bin/env bash
# Runs a development cloud backend on this machine until Ctrl+C: a private PostgreSQL 15
# cluster listening only on a socket in an owner-only folder, a throw-away certificate
# authority with a localhost certificate, a demo user with a sample project, korvane_cloud_server
# on 127.0.0.1 and the nginx front of server/nginx/korvane-cloud.conf before it. Prints the build
# settings a viewer build needs to talk to it, and stops everything it started when it ends.
# Letters the backend sends (a new account's link to the page where its address is confirmed
# with the password chosen at sign-up, invitations) go to the mbox file mail.mbox in its folder
# (below) instead of a mail server.
#
#   scripts/cloud-dev.sh [build folder]        (default: build; needs target korvane_cloud_server)
#
# Everything lives in $KORVANE_CLOUD_DEV_DIR (default ~/.local/share/korvane-cloud-dev, as root
# /var/lib/korvane-cloud-dev) and is reused by the next run; delete the folder to start over. Secrets (the demo password, the
# CA's key) stay in owner-only files there and are never put on a command line. One backend runs
# per folder: a second start while one runs ends with status 3; what a killed run left behind is
# taken over (the cluster) or stopped (gateway, front). While it serves, "$dev/settings" holds
# the settings it prints, as NAME=value lines.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
server="$build/server/korvane_cloud_server"
# As root the cluster runs as Debian's postgres user, who must reach the folder: not under /root.
if [ "$(id -u)" = 0 ]; then
  dev="${KORVANE_CLOUD_DEV_DIR:-/var/lib/korvane-cloud-dev}"
else
  dev="${KORVANE_CLOUD_DEV_DIR:-$HOME/.local/share/korvane-cloud-dev}"
fi
port="${KORVANE_CLOUD_DEV_PORT:-54443}"
pgbin="${KORVANE_PG_BINDIR:-/usr/lib/postgresql/15/bin}"
nginx="${KORVANE_NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}"
database=korvane
demo_email=demo@korvane.test

if [ ! -x "$server" ]; then
  echo "cloud-dev: $server not found; build it first: ninja -C $build korvane_cloud_server" >&2
  exit 1
fi
if [ ! -x "$nginx" ]; then
  echo "cloud-dev: nginx not found; install it with scripts/install-deps.sh" >&2
  exit 1
fi

umask 077
mkdir -p "$dev/socket" "$dev/state" "$dev/front"
chmod 700 "$dev" "$dev/socket" "$dev/front"

# One backend per folder. The lock is never handed to the children (9>&-), so it ends with
# this script even when a child outlives it.
exec 9>"$dev/lock"
if ! flock -n 9; then
  echo "cloud-dev: a development backend already runs from $dev" >&2
  exit 3
fi
rm -f "$dev/settings"

# Stops a process a killed run left behind, when its pid file names one of ours.
stop_leftover() {
  local pid_file="$1"
  local pid
  pid="$(cat "$pid_file" 2>/dev/null || true)"
  if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dev"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$pid_file"
}
stop_leftover "$dev/gateway.pid"
stop_leftover "$dev/front/nginx.pid"

# PostgreSQL refuses to run as root: as root the cluster belongs to Debian's postgres user.
as_cluster_user() {
  if [ "$(id -u)" = 0 ]; then
    # From a folder the postgres user may enter: PostgreSQL's tools change back to the folder
    # they start in, and the clone's may be root's alone.
    (cd "$dev" && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}
if [ "$(id -u)" = 0 ]; then
  chown postgres "$dev" "$dev/socket"
  [ -d "$dev/pgdata" ] && chown -R postgres "$dev/pgdata"
fi
cluster_role="$(if [ "$(id -u)" = 0 ]; then echo postgres; else id -un; fi)"

if [ ! -d "$dev/pgdata" ]; then
  # Trust is safe here only because the socket's folder is owner-only and there is no TCP.
  as_cluster_user "$pgbin/initdb" -D "$dev/pgdata" --auth=trust -E UTF8 --locale=C -U "$cluster_role" >/dev/null 9>&-
fi
# A cluster a killed run left running is taken over.
if ! as_cluster_user "$pgbin/pg_ctl" -D "$dev/pgdata" status >/dev/null 2>&1; then
  as_cluster_user "$pgbin/pg_ctl" -D "$dev/pgdata" -l "$dev/postgres.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$dev/socket'" start >/dev/null 9>&-
fi

server_pid=""
front_pid=""
stop() {
  trap '' INT TERM # a second signal must not cut the stop short
  rm -f "$dev/settings"
  for pid in "$front_pid" "$server_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -f "$dev/gateway.pid"
  # pg_ctl returns once the server has removed its pid file, a moment before its process ends:
  # the stop waits for that process too, so that nothing it started outlives the script.
  local postmaster
  postmaster="$(head -n 1 "$dev/pgdata/postmaster.pid" 2>/dev/null || true)"
  as_cluster_user "$pgbin/pg_ctl" -D "$dev/pgdata" -m fast stop >/dev/null 9>&- || true
  if [ -n "$postmaster" ]; then
    for _ in $(seq 1 100); do
      kill -0 "$postmaster" 2>/dev/null || break
      sleep 0.1
    done
  fi
}
trap stop EXIT
trap 'exit 130' INT TERM

psql_dev() {
  "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dev/socket" -U "$cluster_role" "$@"
}
if [ -z "$(psql_dev -d postgres -tA -c "SELECT 1 FROM pg_database WHERE datname = '$database'")" ]; then
  psql_dev -d postgres -c "CREATE DATABASE $database"
fi

# A throw-away authority and a localhost certificate, renewed when either is within a day
# of expiring.
if ! openssl x509 -checkend 86400 -noout -in "$dev/ca.pem" >/dev/null 2>&1 \
  || ! openssl x509 -checkend 86400 -noout -in "$dev/server.pem" >/dev/null 2>&1; then
  openssl ecparam -name prime256v1 -genkey -noout -out "$dev/ca.key"
  openssl req -x509 -new -key "$dev/ca.key" -days 365 -subj "/CN=Korvane cloud development CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$dev/ca.pem"
  openssl ecparam -name prime256v1 -genkey -noout -out "$dev/server.key"
  openssl req -new -key "$dev/server.key" -subj "/CN=localhost" -out "$dev/server.csr"
  printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1" \
    "basicConstraints=critical,CA:FALSE" "extendedKeyUsage=serverAuth" >"$dev/server.ext"
  openssl x509 -req -in "$dev/server.csr" -CA "$dev/ca.pem" -CAkey "$dev/ca.key" -CAcreateserial \
    -days 90 -extfile "$dev/server.ext" -out "$dev/server-only.pem" 2>/dev/null
  cat "$dev/server-only.pem" "$dev/ca.pem" >"$dev/server.pem"
  rm -f "$dev/server.csr" "$dev/server.ext" "$dev/server-only.pem"
fi
chmod 644 "$dev/ca.pem" # the viewer build reads it; it is no secret

random_text() {
  openssl rand -base64 48 | tr -dc 'A-Za-z0-9_-' | head -c "$1"
}
[ -s "$dev/publishable-key" ] || echo "kv_publishable_$(random_text 31)" >"$dev/publishable-key"
[ -s "$dev/demo-password" ] || random_text 20 >"$dev/demo-password"

# Migrations first (as the cluster's owner), so the demo user can be made with the schema's own
# function; the gateway serves as korvane_gateway, which may not change the schema.
"$server" --migrate-only --database "$database" --pg-socket "$dev/socket" --pg-user "$cluster_role"
KORVANE_CLOUD_DEV_PASSWORD_FILE="$dev/demo-password" psql_dev -d "$database" -v email="$demo_email" >/dev/null <<'SQL'
\set password `cat "$KORVANE_CLOUD_DEV_PASSWORD_FILE"`
SELECT auth.create_user(:'email', :'password', true)
WHERE NOT EXISTS (SELECT 1 FROM auth.users WHERE email = lower(:'email'));
SQL
# Links in letters (a new account's address confirmation) lead to the front.
psql_dev -d "$database" -v url="https://localhost:$port" >/dev/null <<'SQL'
UPDATE auth.settings SET external_url = :'url';
SQL

# Waits up to 30 s for a process to write the file that says it serves.
wait_for_file() {
  local file="$1" pid="$2" what="$3" log="$4"
  for _ in $(seq 1 150); do
    [ -s "$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "cloud-dev: the $what stopped; see $log" >&2; exit 1; }
    sleep 0.2
  done
  echo "cloud-dev: the $what did not start; see $log" >&2
  exit 1
}

rm -f "$dev/ready"
KORVANE_PUBLISHABLE_KEY="$(cat "$dev/publishable-key")" "$server" --database "$database" \
  --pg-socket "$dev/socket" --pg-user korvane_gateway --listen 127.0.0.1 --port 0 \
  --cert "$dev/server.pem" --key "$dev/server.key" --state "$dev/state" --ready-file "$dev/ready" \
  --mail-file "$dev/mail.mbox" 2>>"$dev/server.log" 9>&- &
server_pid=$!
echo "$server_pid" >"$dev/gateway.pid"
wait_for_file "$dev/ready" "$server_pid" server "$dev/server.log"

# The front, from the file a deployment uses, with this folder's places filled in.
sed -e "s#@RUN_FOLDER@#$dev/front#g" -e "s#@LISTEN@#127.0.0.1:$port#g" \
  -e "s#@CERTIFICATE_KEY@#$dev/server.key#g" -e "s#@CERTIFICATE@#$dev/server.pem#g" \
  -e "s#@GATEWAY_CA@#$dev/ca.pem#g" -e "s#@GATEWAY@#127.0.0.1:$(cat "$dev/ready")#g" \
  "$repo/server/nginx/korvane-cloud.conf" >"$dev/front/nginx.conf"
rm -f "$dev/front/nginx.pid"
"$nginx" -p "$dev/front" -e "$dev/front/error.log" -c "$dev/front/nginx.conf" \
  -g 'daemon off; master_process off;' 2>>"$dev/front/error.log" 9>&- &
front_pid=$!
wait_for_file "$dev/front/nginx.pid" "$front_pid" front "$dev/front/error.log"

# The demo user's sample project, published as the viewer publishes it: under the package's own
# project id and name, stored in segments as the backend stores packages, with its card preview.
# The seed remembers in "$dev/seeded" what it published: a rerun publishes only when the sample
# changed since and the head is still the seed's own revision (then only new segments travel),
# never over a revision the demo user published.
seed="$build/server/korvane_cloud_seed"
if [ -x "$seed" ]; then
  "$seed" --url "https://localhost:$port" --key-file "$dev/publishable-key" --ca-file "$dev/ca.pem" \
    --email "$demo_email" --password-file "$dev/demo-password" --record "$dev/seeded" \
    "$repo/samples/sample.korvane" 9>&- \
    || echo "cloud-dev: the sample project was not published; see the message above" >&2
else
  echo "cloud-dev: $seed not built; the demo user has no sample project (ninja -C $build korvane_cloud_seed)" >&2
fi

cat >"$dev/settings.tmp" <<EOF_FILE
KORVANE_CLOUD_URL=https://localhost:$port
KORVANE_CLOUD_HOST_SUFFIX=localhost
KORVANE_CLOUD_KEY=$(cat "$dev/publishable-key")
KORVANE_CLOUD_CA_FILE=$dev/ca.pem
KORVANE_CLOUD_DEMO_EMAIL=$demo_email
KORVANE_CLOUD_DEMO_PASSWORD_FILE=$dev/demo-password
KORVANE_CLOUD_DEV_MAIL_FILE=$dev/mail.mbox
EOF_FILE
mv "$dev/settings.tmp" "$dev/settings"

cat <<EOF_SETTINGS
Korvane cloud development backend on https://localhost:$port (Ctrl+C stops it).
Configure a viewer build with:
  -DKORVANE_CLOUD_URL=https://localhost:$port
  -DKORVANE_CLOUD_HOST_SUFFIX=localhost
  -DKORVANE_CLOUD_KEY=$(cat "$dev/publishable-key")
  -DKORVANE_CLOUD_CA_FILE=$dev/ca.pem      (development builds only)
Demo user: $demo_email, password in $dev/demo-password
Mail (a new account's confirmation link, invitations): $dev/mail.mbox
  (the link opens a page that confirms the address with the password chosen at sign-up)
Logs: $dev/server.log, $dev/front/error.log, $dev/postgres.log
EOF_SETTINGS
# Serves until either process ends or the script is stopped.
wait -n "$server_pid" "$front_pid"
echo "cloud-dev: the gateway or the front stopped; see $dev/server.log and $dev/front/error.log" >&2
exit 1
