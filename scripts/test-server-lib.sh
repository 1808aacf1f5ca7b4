# Shell functions of the private test servers (sourced by mariadb-test-server.sh and
# galera-test-cluster.sh).

# free_ports N: N different loopback ports that nothing listens on. The kernel chooses them
# where python3 is at hand (all held open together, so none comes twice); else random ones.
free_ports() {
  if command -v python3 >/dev/null 2>&1; then
    python3 -c '
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); held.append(s)
print(" ".join(str(s.getsockname()[1]) for s in held))' "$1"
    return
  fi
  local chosen=() port
  while [ ${#chosen[@]} -lt "$1" ]; do
    port=$((20000 + RANDOM % 40000))
    case " ${chosen[*]} " in *" $port "*) continue ;; esac
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    chosen+=("$port")
  done
  echo "${chosen[*]}"
}

# stop_pid_file FILE: stops the server whose PID the file keeps (SIGTERM, after 30 s SIGKILL),
# waits for it and removes the file.
stop_pid_file() {
  local pid
  [ -f "$1" ] || return 0
  pid=$(cat "$1")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  fi
  rm -f "$1"
}

# Where a test server listens and whom it serves: loopback unless scripts/test-hosts.sh puts the
# server on a test host. KORVEL_SERVER_ADDRESS: the address it listens on; KORVEL_SERVER_CLIENTS:
# where its application users may connect from (an address pattern); KORVEL_SERVER_TLS_NAMES:
# the names its certificate is for, as subject alternative names; KORVEL_SERVER_TLS=0: no TLS.
server_address=${KORVEL_SERVER_ADDRESS:-127.0.0.1}
server_clients=${KORVEL_SERVER_CLIENTS:-127.0.0.1}
server_tls_names=${KORVEL_SERVER_TLS_NAMES:-IP:127.0.0.1,IP:::1,DNS:localhost}
server_tls=${KORVEL_SERVER_TLS:-1}

# make_tls DIR: unless DIR/server.pem is there, a one-off authority (DIR/ca.pem, for the clients
# to verify against) and a server certificate it signed for the names in server_tls_names, both
# valid for a year; the authority's key is deleted once it has signed.
make_tls() {
  local tls=$1
  [ -f "$tls/server.pem" ] && return 0
  (umask 077; mkdir -p "$tls")
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=Korvel test CA" \
    -keyout "$tls/ca-key.pem" -out "$tls/ca.pem" >"$tls/openssl.log" 2>&1 \
    && openssl req -newkey rsa:2048 -nodes -subj "/CN=Korvel test server" \
      -keyout "$tls/server-key.pem" -out "$tls/server.csr" >>"$tls/openssl.log" 2>&1 \
    && printf 'subjectAltName=%s\n' "$server_tls_names" >"$tls/san.ext" \
    && openssl x509 -req -days 365 -in "$tls/server.csr" -CA "$tls/ca.pem" \
      -CAkey "$tls/ca-key.pem" -CAcreateserial -extfile "$tls/san.ext" \
      -out "$tls/server.pem" >>"$tls/openssl.log" 2>&1 \
    || { cat "$tls/openssl.log" >&2; return 1; }
  rm -f "$tls/ca-key.pem" "$tls/server.csr" "$tls/ca.srl"
}

# make_password FILE: a generated password, readable by its owner alone, unless FILE has one.
make_password() {
  [ -f "$1" ] || (umask 077; head -c 24 /dev/urandom | base64 | tr -d '/+=' >"$1")
}
