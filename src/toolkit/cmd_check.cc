#include <cerrno>
#include <string>
#include <vector>

#include "commands.h"
#include "platform.h"
#include "product.h"
#include "report_text.h"
#include "source_check.h"
#include "source_lines.h"
#include "source_reader.h"
#include "table_input.h"
#include "text_encoding.h"

// check: prints every finding as the line that holds it is read, and the summary.
int cmd_check(const Arguments& arguments, Output* output) {
  const char* name = file_or(arguments, 0, kSourceName);
  const std::string shown = quote_name(name);
  TextEncoding encoding;
  SourceCheckSettings settings;
  if (const std::string* value = last_option_value(arguments, "--encoding")) {
    encoding = describe_text_encoding(*value);
    settings.encoding = &encoding;
  }
  const InputFile file(open_input(output, name));
  if (file == nullptr) return kVldstrUsage;
  SourceLines lines;
  open_source_lines(file.get(), &lines);
  CheckProgress progress;
  std::vector<CheckFinding> findings;
  std::string pending;
  while (!output_failed(*output) && next_source_line(&lines)) {
    findings.clear();
    check_line(line_view(lines), &progress, &findings, settings);
    for (const CheckFinding& finding : findings) {
      append_check_finding(shown.c_str(), finding, &pending);
      write_pending(output, &pending, false);
      if (output_failed(*output)) break;
    }
  }
  if (source_failed(lines.reader)) {
    const int error = read_error_cause(file.get(), errno);
    write_pending(output, &pending, true);
    report_read_error(output, shown.c_str(), error);
    return kVldstrUsage;
  }
  if (output_failed(*output)) return kVldstrUsage;
  findings.clear();
  check_string_count(&progress, &findings);
  for (const CheckFinding& finding : findings)
    append_check_finding(shown.c_str(), finding, &pending);
  pending.append(format_check_summary(shown.c_str(), progress));
  pending.push_back('\n');
  write_pending(output, &pending, true);
  return progress.errors > 0 || progress.warnings > 0 ? kVldstrFindings : kVldstrOk;
}
