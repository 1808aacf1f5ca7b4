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
