#!/bin/bash
# A new installation in terminals of several types, each in its own tmux
# window with TERM set to it: 8-colour ones with 64 colour pairs (screen,
# tmux) and 256-colour ones (screen-256color, tmux-256color). Each screen
# reads back with the same characters in the same DOS colours in every one
# of them. vt100 has no colours: the highlighted cells are reversed, the
# others plain, and no colour is ever sent.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"
inst_make_dist single

# Every cell of the screen as "fg/bg" (ANSI numbers or "d" for the
# terminal's own), with "r" for reverse video; one line per row.
screen_colours() {
  e2e_tmux capture-pane -p -e -N -t "$E2E_TARGET" | perl -e '
    my ($fg, $bg, $rev) = ("d", "d", "");
    while (my $line = <STDIN>) {
      chomp $line; my @cells;
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) {
          my @p = split /;/, $1; @p = (0) unless @p;
          while (@p) {
            my $n = shift @p;
            if ($n == 0) { ($fg, $bg, $rev) = ("d", "d", "") }
            elsif ($n == 7) { $rev = "r" } elsif ($n == 27) { $rev = "" }
            elsif ($n >= 30 && $n <= 37) { $fg = $n - 30 } elsif ($n == 39) { $fg = "d" }
            elsif ($n >= 40 && $n <= 47) { $bg = $n - 40 } elsif ($n == 49) { $bg = "d" }
            elsif ($n == 38 || $n == 48) { my $k = shift @p; my $v = $k == 5 ? shift @p : "rgb";
              if ($n == 38) { $fg = $v } else { $bg = $v } }
          }
        } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
        } else { $line =~ s/^.//s; push @cells, "$fg/$bg$rev" }
      }
      print join(" ", @cells), "\n";
    }'
}

# Saves the screen's text and colours under a name, for the terminal type.
snap() {
  e2e_screen >"$E2E_TMP/$term.$1.text"
  screen_colours >"$E2E_TMP/$term.$1.colours"
}

screens=(colour-question title-panel distribution-drive disk-prompt completion)
colour_terms=(screen tmux screen-256color tmux-256color)

for term in "${colour_terms[@]}"; do
  rm -rf "$E2E_TMP/c"
  mkdir -p "$E2E_TMP/c"
  e2e_start "$E2E_TMP/dist" env TERM="$term" DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
  e2e_wait_at 20 10 "You may use the ESCAPE key to exit any time during installation"
  snap colour-question
  e2e_expect_colours 12 18 63 "7 0"
  e2e_send Enter
  e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
  snap title-panel
  inst_expect_title_panel
  e2e_send Enter
  e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
  e2e_send n
  e2e_wait_for "Where is the DISTRIBUTION disk"
  snap distribution-drive
  e2e_send Enter
  inst_target
  inst_wait_disk_prompt 2
  snap disk-prompt
  e2e_send Enter
  inst_wait_disk_prompt 3
  e2e_send Enter
  inst_manuals
  E2E_TIMEOUT=30 e2e_wait_for "Press any key to EXIT"
  snap completion
  inst_expect_completion
  grep -q "$(printf '\033')\[38;5;" "$E2E_TMP/output" && e2e_fail "TERM=$term: a 256-colour code for a DOS colour"
  e2e_stop
done

# The same cells in the same colours, screen by screen.
for name in "${screens[@]}"; do
  for term in "${colour_terms[@]:1}"; do
    cmp -s "$E2E_TMP/screen.$name.text" "$E2E_TMP/$term.$name.text" ||
      e2e_fail "$name: TERM=$term shows other text than TERM=screen"
    cmp -s "$E2E_TMP/screen.$name.colours" "$E2E_TMP/$term.$name.colours" ||
      e2e_fail "$name: TERM=$term shows other colours than TERM=screen:
$(diff "$E2E_TMP/screen.$name.colours" "$E2E_TMP/$term.$name.colours" | head -5)"
  done
  # No cell of the DOS screen in the terminal's own colours.
  head -n 25 "$E2E_TMP/screen.$name.colours" | grep -q "d/\|/d" &&
    e2e_fail "$name: a cell of the DOS screen is left in the terminal's own colours"
done

# vt100: reverse video for the highlighted cells only, and no colour.
term=vt100
rm -rf "$E2E_TMP/c"
mkdir -p "$E2E_TMP/c"
e2e_start "$E2E_TMP/dist" env TERM=vt100 DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
e2e_wait_at 20 10 "You may use the ESCAPE key to exit any time during installation"
e2e_send Enter
e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
snap title-panel
cmp -s "$E2E_TMP/screen.title-panel.text" "$E2E_TMP/vt100.title-panel.text" ||
  e2e_fail "vt100 shows other text than TERM=screen"
row() { sed -n "${1}p" "$E2E_TMP/vt100.title-panel.colours" | tr ' ' '\n' | sed -n "${2},${3}p" | sort -u; }
[ "$(row 4 25 57)" = "d/dr" ] || e2e_fail "vt100: the title panel is not reversed: $(row 4 25 57)"
[ "$(row 17 8 62)" = "d/d" ] || e2e_fail "vt100: normal text is not plain: $(row 17 8 62)"
grep -qE "$(printf '\033')\[(3|4)[0-7]m" "$E2E_TMP/output" && e2e_fail "vt100: a colour was sent"
e2e_send Escape
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_send x
inst_expect_exit_status 3
exit 0
