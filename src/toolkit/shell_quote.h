// Quoting of file names and arguments for messages, as GNU tools quote them (their
// shell-escape-always style), so that a name holding a line end or an escape sequence can
// neither fake a line of output nor reach the terminal as a control sequence.
#ifndef VLDSTRC_SHELL_QUOTE_H_
#define VLDSTRC_SHELL_QUOTE_H_

#include <string>

// `text` in single quotes for a shell, its control bytes as $'...' escapes: "a\nb" gives
// 'a'$'\n''b'. The shell reads the result back as exactly `text`.
std::string shell_quote(const char* text);

// A file name as messages print it: unchanged unless it holds a control byte (0x01 to 0x1F or
// 0x7F), then quoted by shell_quote.
std::string quote_name(const char* name);

// A command-line argument in quotes for a message: 'text' as it stands unless it holds a
// control byte, then quoted by shell_quote.
std::string quote_argument(const char* argument);

#endif  // VLDSTRC_SHELL_QUOTE_H_
