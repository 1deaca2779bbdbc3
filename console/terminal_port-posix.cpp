#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "console/terminal_port.h"

namespace qv::terminal_port {

bool attached() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool windowSize(int& columns, int& lines) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  columns = size.ws_col;
  lines = size.ws_row;
  return true;
}

Input readWaiting(std::string& into, std::size_t max) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, 0) <= 0) return Input::Nothing;
  if (in.revents & POLLIN) {
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, max < sizeof buffer ? max : sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      return Input::Read;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Input::Nothing;
    return Input::Lost;  // end of input, or the terminal hung up
  }
  if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) return Input::Lost;
  return Input::Nothing;
}

bool waitForInput(int timeoutMs, int wakeFd) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const nfds_t count = wakeFd >= 0 ? 2 : 1;
  return poll(fds, count, timeoutMs) > 0 && count == 2 && (fds[1].revents & POLLIN);
}

void write(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      return;  // the terminal is gone; the input side will notice
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace qv::terminal_port
