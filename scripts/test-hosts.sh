#!/usr/bin/env bash
# Test hosts on this machine: each host a network namespace with its own address on a private
# bridge (itself in a namespace of its own, so that nothing reaches the machine's network), the
# names resolved through a hosts file of the run's own. Needs root. Usage:
#   test-hosts.sh allowed                  whether this machine lets us make them (says why not)
#   test-hosts.sh start DIR                makes the hosts, starts their servers; DIR/env for tests
#   test-hosts.sh stop DIR                 stops the servers, removes what start made
#   test-hosts.sh run DIR HOST COMMAND...  runs a command on a host, with DIR/env
#   test-hosts.sh cut DIR HOST [PEER...]   drops all traffic between HOST and the peers
#   test-hosts.sh mute DIR HOST [PEER...]  drops what HOST sends to the peers (its answers)
#   test-hosts.sh heal DIR [HOST...]       lifts the cuts and mutes of the hosts
#   test-hosts.sh delay DIR HOST MS JITTER delays HOST's link, each way, by MS +- JITTER
#   test-hosts.sh delay DIR HOST off       takes the delay away
# Peers default to every other host, heal to every host. The hosts: ws (the workstations, that
# is the tests), db (a MariaDB server with TLS for its name, also reached as other.korvel.test,
# a name its certificate does not hold), plain (a MariaDB server without TLS), node1 to node3
# (a Galera cluster with TLS for their names). Everything made is recorded in DIR/made and
# removed by those ids alone, also when start fails. Partitions are nftables rules in the
# hosts' namespaces; a delay sends the host's link through vde_switch and wirefilter (the
# kernel here has no netem). Each fault is counted in DIR/faults.
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=test-server-lib.sh
source "$scripts/test-server-lib.sh"

domain=korvel.test
# A range set aside for tests of network equipment (RFC 2544), on a bridge no other network
# reaches.
net=198.18.0
declare -A addresses=([ws]=$net.1 [db]=$net.2 [plain]=$net.3 [node1]=$net.11 [node2]=$net.12
  [node3]=$net.13)
hosts=(ws db plain node1 node2 node3)

cmd=${1:?allowed, start, stop, run, cut, mute, heal or delay}
if [ "$cmd" != allowed ]; then
  dir=$(realpath -m "${2:?test hosts directory}")
  shift 2
fi

namespace() { echo "korvel-$(cat "$dir/id")-$1"; }
in_switch() { ip netns exec "$(namespace switch)" "$@"; }
in_host() {
  local host=$1
  shift
  ip netns exec "$(namespace "$host")" "$@"
}
known_host() {
  [ -n "${addresses[$1]:-}" ] || { echo "no test host $1 (hosts: ${hosts[*]})" >&2; exit 2; }
}
# The hosts named, or every host but the first argument when only it is given.
peers_of() {
  local host=$1 h
  shift
  if [ $# -gt 0 ]; then
    echo "$@"
  else
    for h in "${hosts[@]}"; do [ "$h" = "$host" ] || echo "$h"; done
  fi
}
count_fault() { echo "$1" >>"$dir/faults"; }

# A namespace, recorded before anything is put into it.
make_namespace() {
  ip netns add "$(namespace "$1")"
  namespace "$1" >>"$dir/made"
  ip netns exec "$(namespace "$1")" ip link set lo up
}

# A host: its namespace, and a link (eth0 there, h-HOST at the switch) on the bridge.
make_host() {
  local host=$1
  make_namespace "$host"
  ip link add eth0 netns "$(namespace "$host")" type veth peer name "h-$host" \
    netns "$(namespace switch)"
  in_switch ip link set dev "h-$host" master br0 up
  in_host "$host" ip addr add "${addresses[$host]}/24" dev eth0
  in_host "$host" ip link set dev eth0 up
}

write_hosts_file() {
  {
    echo "127.0.0.1 localhost"
    echo "::1 localhost"
    for h in "${hosts[@]}"; do echo "${addresses[$h]} $h.$domain $h"; done
    echo "${addresses[db]} other.$domain"
  } >"$dir/hosts"
}

# The environment of a command on the workstations' host: its servers instead of loopback's.
write_env() {
  cat >"$dir/env" <<ENV
export KORVEL_TEST_HOSTS_DIR=$dir
export KORVEL_TEST_HOSTS_SCRIPT=$scripts/test-hosts.sh
export KORVEL_TEST_MARIADB_HOST=db.$domain
export KORVEL_TEST_MARIADB_PORT=3306
export KORVEL_TEST_MARIADB_USER=korvel
export KORVEL_TEST_MARIADB_PASSWORD_FILE=$dir/password
export KORVEL_TEST_MARIADB_SSL_CA=$dir/db/tls/ca.pem
export KORVEL_TEST_MARIADB_TLS_USER=korvel_tls
export KORVEL_TEST_MARIADB_SOCKET=$dir/db/mysqld.sock
export KORVEL_TEST_HOSTS_OTHER_NAME=other.$domain
export KORVEL_TEST_HOSTS_PLAIN=plain.$domain
export KORVEL_TEST_GALERA_HOSTS="node1.$domain node2.$domain node3.$domain"
export KORVEL_TEST_GALERA_PORTS="3306 3306 3306"
export KORVEL_TEST_GALERA_USER=korvel
export KORVEL_TEST_GALERA_PASSWORD_FILE=$dir/password
export KORVEL_TEST_GALERA_SSL_CA=$dir/galera/tls/ca.pem
ENV
}

# Starts the servers, each in its host; all share one password.
start_servers() {
  make_password "$dir/password"
  mkdir -p "$dir/db" "$dir/plain" "$dir/galera"
  for server in db plain galera; do cp -p "$dir/password" "$dir/$server/password"; done
  export KORVEL_SERVER_CLIENTS=${addresses[ws]} KORVEL_MARIADB_BUFFER_POOL=128M
  KORVEL_SERVER_ADDRESS=${addresses[db]} KORVEL_SERVER_TLS_NAMES=DNS:db.$domain \
    in_host db "$scripts/mariadb-test-server.sh" start "$dir/db" 3306 >/dev/null
  KORVEL_SERVER_ADDRESS=${addresses[plain]} KORVEL_SERVER_TLS=0 \
    in_host plain "$scripts/mariadb-test-server.sh" start "$dir/plain" 3306 >/dev/null
  KORVEL_GALERA_NODES="$(namespace node1)=${addresses[node1]} $(namespace node2)=${addresses[node2]} $(namespace node3)=${addresses[node3]}" \
    KORVEL_SERVER_TLS_NAMES=DNS:node1.$domain,DNS:node2.$domain,DNS:node3.$domain \
    "$scripts/galera-test-cluster.sh" start "$dir/galera" >/dev/null
}

stop_servers() {
  "$scripts/galera-test-cluster.sh" stop "$dir/galera" || true
  "$scripts/mariadb-test-server.sh" stop "$dir/plain" || true
  "$scripts/mariadb-test-server.sh" stop "$dir/db" || true
}

# The delay of a host's link: the link leaves the bridge for a bridge of its own with tap A,
# vde_switch joins tap A to wirefilter, which delays both ways and joins tap B, on the bridge.
delay_dir() { echo "$dir/delay-$1"; }
delay_on() {
  local host=$1 ms=$2 jitter=$3 d
  d=$(delay_dir "$host")
  if [ ! -d "$d" ]; then
    mkdir -p "$d"
    in_switch ip link add "d-$host" type bridge
    in_switch ip link set dev "d-$host" up
    in_switch ip tuntap add dev "ta-$host" mode tap
    in_switch ip tuntap add dev "tb-$host" mode tap
    in_switch ip link set dev "h-$host" nomaster
    in_switch ip link set dev "h-$host" master "d-$host"
    in_switch ip link set dev "ta-$host" master "d-$host" up
    in_switch ip link set dev "tb-$host" master br0 up
    in_switch vde_switch --daemon --hub --tap "ta-$host" --sock "$d/switch" \
      --pidfile "$d/switch.pid" </dev/null >"$d/switch.log" 2>&1
  fi
  stop_wirefilter "$d"
  # wirefilter reads commands on its standard input and ends at its end: it gets one that never
  # ends. setsid makes the shell the leader of a group that holds the two, stopped together.
  in_switch setsid -f sh -c 'echo $$ >"$1/wirefilter.pid"; sleep infinity |
    wirefilter -v "$1/switch:tap://tb-$2" -d "$3"' sh "$d" "$host" "$ms+$jitter" \
    </dev/null >"$d/wirefilter.log" 2>&1
  for _ in $(seq 1 50); do [ -s "$d/wirefilter.pid" ] && break; sleep 0.02; done
  # The two taps pass frames only once wirefilter has attached to both switches.
  for _ in $(seq 1 100); do
    grep -q starting "$d/wirefilter.log" 2>/dev/null && break
    sleep 0.02
  done
}
stop_wirefilter() {
  local group
  [ -s "$1/wirefilter.pid" ] || return 0
  group=$(cat "$1/wirefilter.pid")
  kill -TERM -- "-$group" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 -- "-$group" 2>/dev/null || break; sleep 0.02; done
  rm -f "$1/wirefilter.pid"
}
delay_off() {
  local host=$1 d
  d=$(delay_dir "$host")
  [ -d "$d" ] || return 0
  stop_wirefilter "$d"
  stop_pid_file "$d/switch.pid"
  in_switch ip link set dev "h-$host" nomaster
  in_switch ip link set dev "h-$host" master br0
  in_switch ip link del "ta-$host"
  in_switch ip link del "tb-$host"
  in_switch ip link del "d-$host"
  rm -rf "$d"
}

# The rules of a host that drop traffic: table inet korvel with an input and an output chain.
drop_rules() {
  local host=$1
  in_host "$host" nft add table inet korvel
  in_host "$host" nft add chain inet korvel input '{ type filter hook input priority 0; }'
  in_host "$host" nft add chain inet korvel output '{ type filter hook output priority 0; }'
}

stop_all() {
  local d ns
  for d in "$dir"/delay-*; do [ -d "$d" ] && delay_off "${d##*/delay-}"; done
  stop_servers
  if [ -f "$dir/made" ]; then
    # Last made, first removed.
    tac "$dir/made" | while read -r ns; do ip netns del "$ns" 2>/dev/null || true; done
    rm -f "$dir/made"
  fi
}

case "$cmd" in
allowed)
  [ "$(id -u)" = 0 ] || { echo "test hosts need root"; exit 1; }
  for tool in ip nft vde_switch wirefilter; do
    command -v "$tool" >/dev/null || { echo "test hosts need $tool (scripts/install-deps.sh)"; exit 1; }
  done
  [ -c /dev/net/tun ] || { echo "test hosts need tap devices (/dev/net/tun)"; exit 1; }
  probe=korvel-probe-$$
  if ! error=$(ip netns add "$probe" 2>&1); then
    echo "this machine does not allow network namespaces: $error"
    exit 1
  fi
  if ! error=$(ip netns exec "$probe" nft add table inet probe 2>&1); then
    ip netns del "$probe"
    echo "this machine's kernel does not filter with nftables: $error"
    exit 1
  fi
  ip netns del "$probe"
  ;;
start)
  if [ -f "$dir/made" ]; then
    echo "test hosts already made for $dir" >&2
    exit 0
  fi
  mkdir -p "$dir"
  head -c 4 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/id"
  : >"$dir/faults"
  started=0
  trap '[ "$started" = 1 ] || stop_all' EXIT
  make_namespace switch
  in_switch ip link add br0 type bridge
  in_switch ip link set dev br0 up
  for h in "${hosts[@]}"; do make_host "$h"; done
  write_hosts_file
  write_env
  start_servers
  started=1
  echo "test hosts ${hosts[*]} made on $net.0/24 (namespaces $(namespace '*')); environment in $dir/env"
  ;;
stop)
  [ -f "$dir/id" ] || exit 0
  stop_all
  read -r cuts mutes delays <<<"$(awk '{ n[$1]++ } END { print n["cut"] + 0, n["mute"] + 0, n["delay"] + 0 }' "$dir/faults")"
  echo "test hosts: ${#hosts[@]} hosts and their switch made and removed; faults injected: $cuts cuts, $mutes mutes, $delays delays"
  ;;
run)
  host=${1:?host}
  known_host "$host"
  shift
  # The hosts file stands in for /etc/hosts in the command's own mount namespace.
  # shellcheck disable=SC2016
  in_host "$host" sh -c 'mount --bind "$1/hosts" /etc/hosts && . "$1/env" && shift && exec "$@"' \
    sh "$dir" "$@"
  ;;
cut | mute)
  host=${1:?host}
  shift
  for h in "$host" "$@"; do known_host "$h"; done
  drop_rules "$host"
  for peer in $(peers_of "$host" "$@"); do
    in_host "$host" nft add rule inet korvel output ip daddr "${addresses[$peer]}" drop
    [ "$cmd" = mute ] || in_host "$host" nft add rule inet korvel input ip saddr "${addresses[$peer]}" drop
  done
  count_fault "$cmd $host"
  ;;
heal)
  [ $# -gt 0 ] || set -- "${hosts[@]}"
  for host; do
    known_host "$host"
    in_host "$host" nft delete table inet korvel 2>/dev/null || true
  done
  ;;
delay)
  host=${1:?host}
  known_host "$host"
  if [ "${2:?MS JITTER, or off}" = off ]; then
    delay_off "$host"
  else
    delay_on "$host" "$2" "${3:?jitter}"
    count_fault "delay $host"
  fi
  ;;
*)
  echo "usage: $0 allowed|start|stop|run|cut|mute|heal|delay ..." >&2
  exit 2
  ;;
esac
