# Helpers for tests that drive qv-install in a real terminal: a private tmux
# server per test, an 80-column window, keys sent as a user types them, and
# the screen read back as text and as colours.
#
# Usage in a test script (bash):
#   . "$(dirname "$0")/lib.sh"
#   e2e_init "$@"            # $1: the build directory that holds qv-install
#   e2e_start "$dir" env DOSDRIVE_A="$dir" "$QV_INSTALL"
#   e2e_wait_for "some text"
#   e2e_send Escape
# A test exits 0 when it passes, 1 when it fails, 77 when tmux is missing.

E2E_TMP=""
E2E_TARGET="e2e"
E2E_TIMEOUT="${E2E_TIMEOUT:-10}"

# Each run of a script gets a server of its own (see e2e_stop). tmux leaves
# the socket file behind when its server is killed.
e2e_new_socket() {
  E2E_RUN=$((${E2E_RUN:-0} + 1))
  E2E_SOCKET="qv-e2e-$$-$E2E_RUN"
  E2E_SOCKET_PATH="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
}
e2e_new_socket

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
  rm -f "$E2E_SOCKET_PATH"
  [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_TMP" ] && tmux -L "$E2E_SOCKET" has-session 2>/dev/null; then
    echo "--- screen ---" >&2
    tmux -L "$E2E_SOCKET" capture-pane -p -t "$E2E_TARGET" | cat -n >&2
  fi
  exit 1
}

# Checks for tmux and the program (E2E_PROGRAM, qv-install unless set), makes
# the test's temporary folder.
e2e_init() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed" >&2
    exit 77
  fi
  local build
  build="$(cd "${1:?the build directory is the first argument}" && pwd)" || e2e_fail "no build directory $1"
  QV_INSTALL="$build/${E2E_PROGRAM:-qv-install}"
  [ -x "$QV_INSTALL" ] || e2e_fail "no program at $QV_INSTALL"
  E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/qv-e2e.XXXXXX")"
  # The default hard disk C: of a run lies in the test's folder, never in the
  # home folder of whoever runs the tests.
  export XDG_DATA_HOME="$E2E_TMP/data"
  trap e2e_cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  printf '%s\n' 'set -g escape-time 0' 'set -g remain-on-exit on' 'set -g status off' \
    'set -g default-terminal tmux-256color' >"$E2E_TMP/tmux.conf"
}

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

# e2e_start [-r rows] dir command...: runs the command in a new window of
# 80 columns (26 rows unless -r says otherwise) with `dir` as its working
# directory, in a UTF-8 locale. Everything the program writes to the terminal
# is recorded in $E2E_TMP/output. The command starts only once the recording
# runs, so nothing it writes is missed. A small shell around it notes the
# exit status and the terminal's modes (stty -a) after it, and exits with the
# same status.
e2e_start() {
  local rows=26
  if [ "$1" = "-r" ]; then rows="$2"; shift 2; fi
  local dir="$1"; shift
  rm -f "$E2E_TMP/go" "$E2E_TMP/output" "$E2E_TMP/status" "$E2E_TMP/stty"
  e2e_tmux -f "$E2E_TMP/tmux.conf" new-session -d -s "$E2E_TARGET" -x 80 -y "$rows" -c "$dir" \
    -e LANG=C.UTF-8 -e LC_ALL= -e XDG_DATA_HOME="$E2E_TMP/data" \
    sh -c 'd="$0"; while [ ! -e "$d/go" ]; do sleep 0.01; done
      "$@"; s=$?
      stty -a >"$d/stty" 2>&1; echo "$s" >"$d/status.new"; mv "$d/status.new" "$d/status"; exit "$s"' \
    "$E2E_TMP" "$@" ||
    e2e_fail "tmux could not start"
  e2e_tmux pipe-pane -o -t "$E2E_TARGET" "cat >>'$E2E_TMP/output'"
  : >"$E2E_TMP/go"
}

# Ends the window and its server, so that a script can start another run;
# that run talks to a new server, so nothing of this one can reach it.
e2e_stop() {
  e2e_tmux kill-server 2>/dev/null
  rm -f "$E2E_SOCKET_PATH"
  e2e_new_socket
}

e2e_send() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }

# The screen as text, one line per row (trailing blanks dropped).
e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_TARGET"; }

# One row as text, rows counted from 1.
e2e_row() { e2e_screen | sed -n "${1}p"; }

# Waits until the text is on the screen.
e2e_wait_for() {
  local text="$1" deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$SECONDS" -le "$deadline" ]; do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  e2e_fail "waited ${E2E_TIMEOUT}s for \"$text\""
}

# Waits until the text stands at (row, column).
e2e_wait_at() {
  local row="$1" col="$2" text="$3" deadline=$((SECONDS + E2E_TIMEOUT))
  text="${text%"${text##*[! ]}"}"  # the screen text loses its trailing blanks too
  while [ "$SECONDS" -le "$deadline" ]; do
    [ "$(e2e_row "$row" | cut -c "$col-$((col + ${#text} - 1))")" = "$text" ] && return 0
    sleep 0.05
  done
  e2e_fail "waited ${E2E_TIMEOUT}s for \"$text\" at row $row, column $col"
}

# Waits until a whole line reads `text` anywhere in the window's screen or
# its history: what a program prints on the normal screen as it ends.
e2e_wait_for_line() {
  local text="$1" deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$SECONDS" -le "$deadline" ]; do
    e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | grep -qxF -- "$text" && return 0
    sleep 0.05
  done
  e2e_fail "waited ${E2E_TIMEOUT}s for the line \"$text\""
}

# Whole-row comparison: the row must be `col - 1` blanks and then the text
# (trailing blanks of both sides are not compared).
e2e_expect_row() {
  local row="$1" col="$2" text="$3" expected actual
  expected="$(printf '%*s%s' "$((col - 1))" '' "$text" | sed 's/ *$//')"
  actual="$(e2e_row "$row")"
  [ "$actual" = "$expected" ] || e2e_fail "row $row is \"$actual\", expected \"$expected\""
}

# The colours of every cell of one row as "fg bg" (ANSI numbers, or
# "default"), one line per column, read from the screen with its SGR
# sequences in one capture.
e2e_row_colours() {
  e2e_tmux capture-pane -p -e -N -t "$E2E_TARGET" | perl -CS -e '
    my ($want_row) = @ARGV; my ($fg, $bg) = ("default", "default"); my $row = 0;
    while (my $line = <STDIN>) {
      chomp $line; $row++;
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) {
          my @p = split /;/, $1; @p = (0) unless @p;
          while (@p) {
            my $n = shift @p;
            if ($n == 0) { ($fg, $bg) = ("default", "default") }
            elsif ($n >= 30 && $n <= 37) { $fg = $n - 30 } elsif ($n == 39) { $fg = "default" }
            elsif ($n >= 40 && $n <= 47) { $bg = $n - 40 } elsif ($n == 49) { $bg = "default" }
            elsif ($n >= 90 && $n <= 97) { $fg = $n - 82 } elsif ($n >= 100 && $n <= 107) { $bg = $n - 92 }
            elsif ($n == 38 || $n == 48) {
              my $kind = shift @p; my $v = $kind == 5 ? shift @p : join(",", splice(@p, 0, 3));
              if ($n == 38) { $fg = $v } else { $bg = $v }
            }
          }
        } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
        } else {
          substr($line, 0, 1, "");
          print "$fg $bg\n" if $row == $want_row;
        }
      }
      exit 0 if $row == $want_row;
    }' "$1"
}

# The colours of one cell as "fg bg"; "none none" beyond the row's end.
e2e_cell_colours() {
  local cells
  mapfile -t cells < <(e2e_row_colours "$1")
  echo "${cells[$2 - 1]:-none none}"
}

# Every cell from column `from` to column `to` of the row has these colours
# (all read from one capture of the screen).
e2e_expect_colours() {
  local row="$1" from="$2" to="$3" want="$4" col got cells
  mapfile -t cells < <(e2e_row_colours "$row")
  for ((col = from; col <= to; col++)); do
    got="${cells[col - 1]:-none none}"
    [ "$got" = "$want" ] || e2e_fail "row $row, column $col has colours \"$got\", expected \"$want\""
  done
}

# Waits until the terminal's cursor is shown ("on") or hidden ("off"); with
# a row and a column, shown there.
e2e_wait_cursor() {
  local want=0 where="" got deadline=$((SECONDS + E2E_TIMEOUT))
  [ "$1" = on ] && want=1
  [ $# -ge 3 ] && where=" $(($2 - 1)) $(($3 - 1))"
  while [ "$SECONDS" -le "$deadline" ]; do
    got="$(e2e_tmux display -p -t "$E2E_TARGET" '#{cursor_flag} #{cursor_y} #{cursor_x}')"
    if [ -n "$where" ]; then [ "$got" = "$want$where" ] && return 0
    else [ "${got%% *}" = "$want" ] && return 0; fi
    sleep 0.05
  done
  e2e_fail "waited ${E2E_TIMEOUT}s for the cursor $1${where:+ at row $2, column $3} (flag, row, column from 0: $got)"
}

# A pane format value, such as alternate_on. tmux (3.3) under load sometimes
# never records a dead pane's exit status, so pane_dead_status is answered
# from the status the window's shell noted (see e2e_exit_status).
e2e_pane() {
  if [ "$1" = pane_dead_status ] && [ -e "$E2E_TMP/status" ]; then
    cat "$E2E_TMP/status"
    return
  fi
  e2e_tmux display -p -t "$E2E_TARGET" "#{$1}"
}

# Waits until the program in the window has ended.
e2e_wait_exit() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$SECONDS" -le "$deadline" ]; do
    [ -e "$E2E_TMP/status" ] && return 0
    sleep 0.05
  done
  e2e_fail "the program did not end within ${E2E_TIMEOUT}s"
}

# The program's exit status (128 + n after signal n), once it has ended.
e2e_exit_status() { cat "$E2E_TMP/status"; }

# The pid of the program, while it runs (a child of the window's shell).
e2e_pid() { pgrep -P "$(e2e_pane pane_pid)" | head -n 1; }

# The terminal is as it was before the program: out of the alternate screen,
# the cursor shown again after the program last hid it, and the line
# discipline back in its usual modes (line editing, echo, signal keys).
e2e_expect_terminal_restored() {
  [ "$(e2e_pane alternate_on)" = "0" ] || e2e_fail "the terminal is still on the alternate screen"
  perl -e '
    local $/; open my $f, "<", $ARGV[0] or exit 2; my $out = <$f>;
    my $hide = rindex($out, "\e[?25l"); my $show = rindex($out, "\e[?25h");
    exit($hide < 0 || $show > $hide ? 0 : 1);' "$E2E_TMP/output" ||
    e2e_fail "the cursor was left hidden"
  local mode
  for mode in icanon echo isig icrnl opost; do
    grep -qE "(^| )$mode( |\$)" "$E2E_TMP/stty" || e2e_fail "the terminal was left without $mode: $(cat "$E2E_TMP/stty")"
  done
}
