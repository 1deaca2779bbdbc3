// The terminal as the operating system offers it: standard input and output,
// the window's size, the locale's character set. Everything the terminal
// console needs of the platform goes through here (and through the terminal
// guard); the POSIX version is terminal_port-posix.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::terminal_port {

// Standard input and standard output are both terminals.
bool attached();

// Takes the character type from the environment (only that: number formats
// and the like stay as the program expects them); true when it is UTF-8.
bool utf8Locale();

// The window's size; false when the terminal does not tell.
bool windowSize(int& columns, int& lines);

enum class Input { Read, Nothing, Lost };
// Appends what standard input holds, at most `max` bytes, without waiting.
// Lost: the input ended or the terminal hung up.
Input readWaiting(std::string& into, std::size_t max);

// Sleeps until standard input has something or `wakeFd` (when not negative)
// is readable, at most `timeoutMs` (negative: no limit). True when `wakeFd`
// woke it.
bool waitForInput(int timeoutMs, int wakeFd);

// Writes all of it to standard output.
void write(std::string_view bytes);

}  // namespace qv::terminal_port
