// vldstr: the maintainer's tool beside the compiler; checks a source string file, inspects,
// decompiles and verifies a compiled string table.
#ifndef VLDSTRC_VLDSTR_H_
#define VLDSTRC_VLDSTR_H_

// Exit statuses of every command.
enum VldstrExit {
  kVldstrOk = 0,        // the command found nothing wrong
  kVldstrFindings = 1,  // warnings, damage, a difference, or a table the source cannot show
  kVldstrUsage = 2,     // a usage error, or a file that cannot be read
};

// Runs the command line `argv` and returns the exit status.
int run_vldstr(int argc, char** argv);

#endif  // VLDSTRC_VLDSTR_H_
