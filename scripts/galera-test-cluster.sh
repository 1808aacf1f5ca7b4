#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster for tests and trials: each node has its own data
# directory, socket and ports on loopback, no system service. Usage:
#   galera-test-cluster.sh start DIR   prints the environment for the tests to DIR/env
#   galera-test-cluster.sh stop DIR
# Node 1 starts a new cluster; nodes 2 and 3 join it and receive its data by rsync (SST).
# The application user `korvel` gets a password generated for DIR (DIR/password, mode 600),
# created on node 1 and replicated to the others; it never appears in the source or on a
# command line. The nodes offer TLS with one certificate (DIR/tls/ca.pem verifies it). A start
# that fails stops the nodes it started.
# On test hosts (scripts/test-hosts.sh), KORVEL_GALERA_NODES="NETNS=ADDRESS ..." runs node n in
# the n-th network namespace on its address, with the usual ports; KORVEL_SERVER_CLIENTS and
# KORVEL_SERVER_TLS_NAMES as scripts/test-server-lib.sh says.
set -euo pipefail

cmd=${1:?start or stop}
dir=$(realpath -m "${2:?data directory}")
nodes=(1 2 3)

# shellcheck source=test-server-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/test-server-lib.sh"

node_client() { mariadb --no-defaults --default-character-set=utf8mb4 --socket="$dir/node$1/mysqld.sock" -uroot "${@:2}"; }

# The node's state in the cluster (Synced once it serves clients), empty while it starts.
node_state() {
  node_client "$1" -N -B -e "SHOW STATUS LIKE 'wsrep_local_state_comment'" 2>/dev/null | cut -f2
}

stop_all() {
  for n in 3 2 1; do stop_pid_file "$dir/node$n/server.pid"; done
}

# The node's settings: Galera's rules (row-based replication, InnoDB, interleaved
# auto-increment), its address and its own ports for clients, group traffic, IST and SST.
write_config() {
  local n=$1 members=$2 address=$3 port=$4 group=$5 ist=$6 sst=$7 node=$dir/node$1
  cat >"$node/my.cnf" <<CNF
[mysqld]
user=root
datadir=$node/data
socket=$node/mysqld.sock
port=$port
bind-address=$address
pid-file=$node/mariadbd.pid
log-error=$node/error.log
character-set-server=utf8mb4
collation-server=utf8mb4_croatian_ci
skip-name-resolve
innodb-buffer-pool-size=128M
innodb-log-file-size=16M
innodb-flush-log-at-trx-commit=2
ssl-ca=$dir/tls/ca.pem
ssl-cert=$dir/tls/server.pem
ssl-key=$dir/tls/server-key.pem
binlog-format=ROW
default-storage-engine=InnoDB
innodb-autoinc-lock-mode=2
wsrep-on=ON
wsrep-provider=/usr/lib/galera/libgalera_smm.so
wsrep-cluster-name=korvel_test
wsrep-cluster-address=gcomm://$members
wsrep-node-name=node$n
wsrep-node-address=$address:$group
wsrep-provider-options=gmcast.listen_addr=tcp://$address:$group;ist.recv_addr=$address:$ist;gcache.size=32M
wsrep-sst-method=$sst_method
wsrep-sst-receive-address=$address:$sst
[sst]
# The state transfer stays unencrypted, as the nodes' other traffic (see the README).
ssl-mode=DISABLED
CNF
}

# Run as root, rsync's daemon on a joining node would turn into user nobody, who may not write
# the node's data directory. As root the nodes use state transfer method "korvel": Debian's
# rsync transfer with an rsync first on its path that keeps the daemon as root.
write_sst_for_root() {
  mkdir -p "$dir/bin"
  cat >"$dir/bin/wsrep_sst_korvel" <<SH
#!/bin/sh
PATH="$dir/bin:\$PATH" exec /usr/bin/wsrep_sst_rsync "\$@"
SH
  cat >"$dir/bin/rsync" <<'SH'
#!/bin/sh
previous=
for arg; do
  if [ "$previous" = --config ]; then sed -i '1i uid = root\ngid = root' "$arg"; fi
  previous=$arg
done
exec /usr/bin/rsync "$@"
SH
  chmod 700 "$dir/bin/wsrep_sst_korvel" "$dir/bin/rsync"
  sst_method=korvel
}

# Starts a node in the background, in its network namespace when it has one.
launch_node() {
  local n=$1 in_host=()
  shift
  [ -z "${netns[$n]}" ] || in_host=(ip netns exec "${netns[$n]}")
  PATH="$dir/bin:$PATH" "${in_host[@]}" mariadbd --defaults-file="$dir/node$n/my.cnf" "$@" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/node$n/server.pid"
}

# Waits until a node is synced with the cluster (at most 60 s).
wait_synced() {
  local n=$1 pid
  pid=$(cat "$dir/node$n/server.pid")
  for _ in $(seq 1 600); do
    [ "$(node_state "$n")" = Synced ] && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "Galera node $n did not start:" >&2
      tail -n 60 "$dir/node$n/error.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "Galera node $n did not join the cluster in 60 s:" >&2
  tail -n 60 "$dir/node$n/error.log" >&2
  return 1
}

case "$cmd" in
start)
  if [ -f "$dir/node1/server.pid" ] && kill -0 "$(cat "$dir/node1/server.pid")" 2>/dev/null; then
    echo "The Galera cluster already runs for $dir" >&2
    exit 0
  fi
  mkdir -p "$dir"
  started=0
  trap '[ "$started" = 1 ] || stop_all' EXIT
  sst_method=rsync
  if [ "$(id -u)" = 0 ]; then write_sst_for_root; fi
  # Each node's namespace (none on loopback), address and ports for clients, group traffic,
  # IST and SST: on test hosts the usual ones, on loopback free ones.
  declare -A netns address
  if [ -n "${KORVEL_GALERA_NODES:-}" ]; then
    read -r -a placed <<<"$KORVEL_GALERA_NODES"
    ports=()
    for n in "${nodes[@]}"; do
      netns[$n]=${placed[$((n - 1))]%%=*}
      address[$n]=${placed[$((n - 1))]#*=}
      ports+=(3306 4567 4568 4444)
    done
  else
    read -r -a ports <<<"$(free_ports 12)"
    for n in "${nodes[@]}"; do netns[$n]="" address[$n]=127.0.0.1; done
  fi
  members=""
  for n in "${nodes[@]}"; do
    members+="${members:+,}${address[$n]}:${ports[$((4 * n - 3))]}"
  done
  make_tls "$dir/tls"
  for n in "${nodes[@]}"; do
    mkdir -p "$dir/node$n/data"
    i=$((4 * n - 4))
    write_config "$n" "$members" "${address[$n]}" "${ports[$i]}" "${ports[$((i + 1))]}" \
      "${ports[$((i + 2))]}" "${ports[$((i + 3))]}"
  done
  if [ ! -d "$dir/node1/data/mysql" ]; then
    mariadb-install-db --defaults-file="$dir/node1/my.cnf" --auth-root-authentication-method=socket \
      --skip-test-db >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; exit 1; }
  fi
  launch_node 1 --wsrep-new-cluster
  wait_synced 1
  make_password "$dir/password"
  password=$(cat "$dir/password")
  # The password goes to the client on standard input, not on its command line.
  node_client 1 <<SQL
CREATE USER IF NOT EXISTS 'korvel'@'$server_clients' IDENTIFIED BY '$password';
ALTER USER 'korvel'@'$server_clients' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`korvel%\`.* TO 'korvel'@'$server_clients';
SQL
  # Both join at once; the second to ask for a state transfer waits for a free donor.
  launch_node 2
  launch_node 3
  wait_synced 2
  wait_synced 3
  started=1
  cat >"$dir/env" <<ENV
export KORVEL_TEST_GALERA_HOSTS="${address[1]} ${address[2]} ${address[3]}"
export KORVEL_TEST_GALERA_PORTS="${ports[0]} ${ports[4]} ${ports[8]}"
export KORVEL_TEST_GALERA_USER=korvel
export KORVEL_TEST_GALERA_PASSWORD_FILE=$dir/password
export KORVEL_TEST_GALERA_SSL_CA=$dir/tls/ca.pem
ENV
  echo "Galera cluster runs on ${address[1]}:${ports[0]} ${address[2]}:${ports[4]} ${address[3]}:${ports[8]}; environment in $dir/env"
  ;;
stop)
  stop_all
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
