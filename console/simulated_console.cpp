#include "console/simulated_console.h"

namespace qv {

void SimulatedConsole::type(std::string_view keys) {
  for (char c : keys) keys_.emplace_back(1, c);
}

void SimulatedConsole::pressExtended(std::uint8_t scan) {
  std::string k(1, '\0');
  k.push_back(static_cast<char>(scan));
  keys_.push_back(k);
}

std::string SimulatedConsole::nextKey() {
  if (keys_.empty()) return {};
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

void SimulatedConsole::sleepUntilInput() {
  ++waits_;
  if (keys_.empty() && idle_) idle_(*this);
  if (keys_.empty()) throw ScriptExhausted();
}

std::string SimulatedConsole::rowText(int row) const { return text(row, 1, ScreenModel::kCols); }

std::string SimulatedConsole::text(int row, int col, int width) const {
  std::string out;
  for (int c = col; c < col + width && c <= ScreenModel::kCols; ++c)
    out.push_back(static_cast<char>(screen().cell(row, c).ch));
  return out;
}

bool SimulatedConsole::regionHas(int top, int left, int bottom, int right, int fg, int bg) const {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const Cell& cell = screen().cell(r, c);
      if (cell.fg != fg || cell.bg != bg) return false;
    }
  return true;
}

}  // namespace qv
