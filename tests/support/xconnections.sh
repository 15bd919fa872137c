# Sourced by the end-to-end tests and the benchmarks.
# How many connections process $1 holds to the X server of display $DISPLAY: its sockets whose
# peer is the server's end of the display's socket.
x_connections() {
  local inodes
  inodes=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  ss -xa 2>/dev/null | awk -v ours="$inodes" -v display="X${DISPLAY#:}" '
    BEGIN { n = split(ours, list, "\n"); for (i = 1; i <= n; i++) if (list[i] != "") mine[list[i]] = 1 }
    NR > 1 { address[$6] = $5; peer[$6] = $8 }
    END { count = 0
          for (inode in mine) if (inode in peer && address[peer[inode]] ~ ("X11-unix/" display "$")) count++
          print count }'
}
