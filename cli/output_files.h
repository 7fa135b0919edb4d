#ifndef SVMH_CLI_OUTPUT_FILES_H
#define SVMH_CLI_OUTPUT_FILES_H

#include <functional>
#include <string>

// An output file on its way: a temporary file beside the final name, renamed
// onto it only once complete. Until then the final name keeps whatever it
// held, and the temporary file is removed on failure, on discard and when
// SIGINT or SIGTERM stops the process.
struct pending_file {
  std::string path;
  std::string temp_path;
  int fd = -1;
  int signal_slot = -1;
};

// Creates the temporary file, so that an unwritable path is found before any
// work is done. Throws std::runtime_error naming the path and the reason.
pending_file open_pending_file(const std::string& path);

// Writes the content through `write_content`, which is given the file
// descriptor and returns 0 or an errno value, then flushes it to the disk.
// Throws std::runtime_error on failure (a full disk, say), after removing the
// temporary file.
void write_pending_file(pending_file& file, const std::function<int(int fd)>& write_content);

// Renames the written file onto its final name. Throws std::runtime_error on
// failure, after removing the temporary file.
void publish_pending_file(pending_file& file);

// Removes the temporary file; the final name is left as it was.
void discard_pending_file(pending_file& file);

// Makes SIGINT and SIGTERM remove every pending file before the process ends
// by the signal, and makes a file-size limit an error of write (EFBIG) rather
// than a kill. Call once, before opening pending files.
void install_output_signal_handlers();

#endif
