#include "console/terminal_codes.h"

#include <cstring>

#include <term.h>  // last: it defines macros with common names

namespace qv {

namespace {

// A terminfo string without its padding marks ("$<5>").
std::string withoutPadding(const char* value) {
  std::string out;
  if (value == nullptr) return out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// The raw string of a capability; empty when the terminal lacks it.
std::string text(const char* capName) {
  const char* value = tigetstr(capName);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool flag(const char* capName) { return tigetflag(capName) > 0; }

std::string expand(const std::string& format, int a, int b = 0) {
  if (format.empty()) return {};
  return withoutPadding(tiparm(format.c_str(), a, b));
}

// The colour order of setf/setb is the PC's; setaf/setab count in ANSI order.
// The two orders differ by the same swaps both ways.
constexpr int kOtherOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

bool TerminalCodes::load(const char* term, TerminalCodes& codes, std::string& error) {
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set: set it to the type of this terminal";
    return false;
  }
  int status = 0;
  if (setupterm(term, -1, &status) != 0) {  // 0 is OK
    error = std::string("the terminal type TERM=") + term + " is unknown: set TERM to a known type";
    return false;
  }
  TERMINAL* loaded = cur_term;
  codes = TerminalCodes{};
  codes.name = term;
  codes.cup_ = text("cup");
  const bool hardCopy = flag("hc");
  if (codes.cup_.empty() || hardCopy) {
    del_curterm(loaded);
    error = std::string("the terminal type TERM=") + term +
            (hardCopy ? " is a printing terminal, which cannot show a screen"
                      : " cannot move the cursor to a place on the screen (it has no cursor addressing, cup)") +
            ": start qv-install in a terminal that can, with TERM set to its type";
    return false;
  }
  codes.hpa_ = text("hpa");
  codes.attributesOff = withoutPadding(text("sgr0").c_str());
  codes.reverse = withoutPadding(text("rev").c_str());
  codes.bold = withoutPadding(text("bold").c_str());
  codes.hideCursor = withoutPadding(text("civis").c_str());
  codes.showCursor = withoutPadding(text("cnorm").c_str());
  // Some descriptions of ANSI terminals leave the cursor's visibility out
  // (ansi, xterm-color, vt100). Their terminals take the DEC cursor mode, and
  // an ANSI terminal passes over a private mode it does not know.
  if (codes.cup_.starts_with("\x1b[")) {
    if (codes.hideCursor.empty()) codes.hideCursor = "\x1b[?25l";
    if (codes.showCursor.empty()) codes.showCursor = "\x1b[?25h";
  }
  const std::string ich1 = withoutPadding(text("ich1").c_str());
  codes.insertCharacter = !ich1.empty() ? ich1 : expand(text("ich"), 1);
  codes.enterInsert = withoutPadding(text("smir").c_str());
  codes.leaveInsert = withoutPadding(text("rmir").c_str());
  codes.enterScreen = withoutPadding(text("smcup").c_str());
  codes.leaveScreen = withoutPadding(text("rmcup").c_str());
  codes.eraseToLineEnd = withoutPadding(text("el").c_str());
  // Home and erase to the end of the screen where the terminal has both:
  // its clear string may also wipe the user's scrollback.
  const std::string home = withoutPadding(text("home").c_str());
  const std::string eraseDown = withoutPadding(text("ed").c_str());
  codes.clearScreen = !eraseDown.empty() ? (home.empty() ? codes.moveTo(1, 1) : home) + eraseDown
                                         : withoutPadding(text("clear").c_str());
  codes.lineFeedMovesDown = text("cud1") == "\n" && (text("cr").empty() || text("cr") == "\r");
  codes.autoMargin = flag("am");
  codes.lateWrap = flag("xenl");
  if (const int c = tigetnum("cols"); c > 0) codes.ownColumns = c;
  if (const int l = tigetnum("lines"); l > 0) codes.ownLines = l;

  const std::string setaf = text("setaf");
  const std::string setab = text("setab");
  const std::string setf = text("setf");
  const std::string setb = text("setb");
  const bool ansi = !setaf.empty() && !setab.empty();
  codes.colour_ = tigetnum("colors") >= 8 && (ansi || (!setf.empty() && !setb.empty()));
  if (codes.colour_) {
    for (int n = 0; n < 8; ++n) {
      codes.fg_[static_cast<std::size_t>(n)] = ansi ? expand(setaf, n) : expand(setf, kOtherOrder[n]);
      codes.bg_[static_cast<std::size_t>(n)] = ansi ? expand(setab, n) : expand(setb, kOtherOrder[n]);
    }
  }
  del_curterm(loaded);
  return true;
}

std::string TerminalCodes::moveTo(int row, int col) const { return expand(cup_, row - 1, col - 1); }

std::string TerminalCodes::moveToColumn(int col) const { return expand(hpa_, col - 1); }

}  // namespace qv
