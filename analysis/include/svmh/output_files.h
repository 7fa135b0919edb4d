#ifndef SVMH_OUTPUT_FILES_H
#define SVMH_OUTPUT_FILES_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace svmh {

// How an output reaches its name.
enum class output_kind {
  standard_output,  // "-"
  in_place,         // an existing device, FIFO or socket (/dev/null, /dev/fd/N): written as it is
  replaced,         // a regular file or a new name: a temporary beside it, renamed onto it
};

struct pending_slot_block;

// A temporary file's entry in the registry that signal handlers read.
struct pending_slot {
  pending_slot_block* block = nullptr;
  int index = 0;
};

// An output on its way. A replaced output is written to a temporary file in
// the directory of its final path (a symlink's target), renamed onto it only
// once every output is complete. Until then the final name keeps whatever it
// held, and the temporary file is removed on failure, on discard and when a
// catchable terminating signal stops the process.
struct pending_file {
  std::string path;  // as given, for messages
  output_kind kind = output_kind::replaced;
  std::string final_path;  // replaced: where the result goes, symlinks followed
  std::string temp_path;
  int fd = -1;
  pending_slot signal_slot;  // where a signal handler finds temp_path
  bool had_final = false;    // replaced: an earlier file is there, whose mode and owner are kept
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// Whether `path` names a folder: one that is there, or a name that can only
// be one ("out/", ".", "..").
bool names_a_folder(const std::string& path);

// Throws std::runtime_error ("cannot write out/: Is a directory") when
// `path` names a folder, so that no file is made inside it under a derived name.
void refuse_a_folder(const std::string& path);

// Finds what `path` names, refuses a directory (or a name that can only be
// one: "out/", ".", ".."), and opens it: a temporary
// file for a replaced output, the thing itself for one written in place, so
// that an unwritable path is found before any work is done. Throws
// std::runtime_error naming the path and the reason.
pending_file open_pending_file(const std::string& path);

// Writes the content through `write_content`, which is given the file
// descriptor and returns 0 or an errno value; a replaced output is then
// flushed to the disk. Throws std::runtime_error on failure (a full disk,
// say), after removing the temporary file.
void write_pending_file(pending_file& file, const std::function<int(int fd)>& write_content);

// Renames every written temporary onto its final name, all or none: when a
// rename fails, the outputs renamed before it get their earlier files back
// (or are removed where there was none). Signals wait until it is done.
// Throws std::runtime_error naming the output that failed.
void publish_pending_files(const std::vector<pending_file*>& files);

// The whole of one file written as the tool writes its outputs: through a
// temporary beside it, renamed onto the name once complete (a device or FIFO
// written in place), so that a failure (a full disk, a size limit) leaves
// whatever the name held before. "-" is a file of that name here, not
// standard output. Throws std::runtime_error naming the path and the reason.
void write_whole_file(const std::string& path, const std::string& bytes);

// Removes the temporary file (or closes an in-place output); the final name is
// left as it was.
void discard_pending_file(pending_file& file);

// A file a call reads or writes, with what names it in messages: the option
// that gave it ("--params-out") or what it holds ("the input series").
struct named_file {
  std::string path;
  std::string name;
};

// The one rule for every front end's files: when two outputs name one file,
// or an output names a file the call reads (the series, the regressors, the
// tables it compares or merges), the message that refuses the call before it
// reads or writes anything. Paths name one file when they resolve to it
// (relative or not, through links); "-" is standard input for an input and
// standard output for an output; a character device (/dev/null) may take
// several outputs.
std::optional<std::string> same_file_problem(const std::vector<named_file>& outputs,
                                             const std::vector<named_file>& inputs);

// Makes every catchable terminating signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE,
// SIGQUIT, SIGALRM, SIGUSR1/2, SIGXCPU, ...) remove every pending file before
// the process ends by the signal, and makes a file-size limit an error of
// write (EFBIG) rather than a kill. Call once, before opening pending files.
void install_output_signal_handlers();

}  // namespace svmh

#endif
