// svmh_library's operations on files: every file the Octave functions write
// goes through the analysis layer's writer, as the tool's outputs do.

#include <csignal>
#include <exception>
#include <string>

#include <pthread.h>
#include <time.h>

#include <svmh/error_ids.h>
#include <svmh/binary_draws.h>
#include <svmh/memory_check.h>
#include <svmh/message_text.h>
#include <svmh/output_files.h>
#include "library_arrays.h"
#include "library_operations.h"

namespace svmh {

namespace {

// While it lives, a size limit or a closed pipe makes a write of this thread
// fail with EFBIG or EPIPE instead of ending the host by SIGXFSZ or SIGPIPE;
// no handler is installed, and the host's own dispositions stay as they are.
struct write_signals_held {
  sigset_t held;
  sigset_t previous;
  write_signals_held() {
    sigemptyset(&held);
    sigaddset(&held, SIGXFSZ);
    sigaddset(&held, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
  }
  ~write_signals_held() {
    // The signals the writes raised on this thread are taken before the mask
    // is put back, so that they are never delivered.
    const timespec now = {0, 0};
    sigset_t pending;
    while (sigpending(&pending) == 0 &&
           (sigismember(&pending, SIGXFSZ) == 1 || sigismember(&pending, SIGPIPE) == 1)) {
      if (sigtimedwait(&held, nullptr, &now) < 0) {
        break;
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  write_signals_held(const write_signals_held&) = delete;
  write_signals_held& operator=(const write_signals_held&) = delete;
};

}  // namespace

// svmh_library('write_file', file, bytes): through a temporary, renamed once complete.
void write_file_operation(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'write_file' takes a file name and the bytes to write");
  }
  const std::string file = file_name_of(prhs[1]);
  const std::string bytes = bytes_of(prhs[2]);
  try {
    const write_signals_held held;
    write_whole_file(file, bytes);
  } catch (const std::exception& e) {
    throw operation_error{ids::cannot_write, printable_text(e.what())};
  }
}

// tf = svmh_library('names_a_folder', file)
void names_a_folder_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'names_a_folder' takes a file name");
  }
  plhs[0] = mxCreateLogicalScalar(names_a_folder(file_name_of(prhs[1])));
}

// svmh_library('files_apart', outputs, output_names, inputs, input_names):
// refuses (svmh:sameFile) an output that names another output or an input.
void files_apart_operation(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 5) {
    refuse("'files_apart' takes the outputs and their names, then the inputs and theirs");
  }
  const auto named = [](const mxArray* paths, const mxArray* names, const char* what) {
    const std::vector<std::string> p = texts_of(paths, what);
    const std::vector<std::string> n = texts_of(names, what);
    if (p.size() != n.size()) {
      refuse(std::string("'files_apart' needs one name a file of ") + what);
    }
    std::vector<named_file> files;
    for (std::size_t i = 0; i < p.size(); ++i) {
      files.push_back({p[i], n[i]});
    }
    return files;
  };
  if (const auto problem = same_file_problem(named(prhs[1], prhs[2], "the outputs"),
                                             named(prhs[3], prhs[4], "the inputs"))) {
    throw operation_error{ids::same_file, printable_text(*problem)};
  }
}

// h = svmh_library('binary_header', first_bytes, file_bytes, name): the
// layout (row_major true for SVMHBIN2) and counts of a binary file of draws,
// checked before the reader allocates; svmh:badFile names the file.
void binary_header_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'binary_header' takes the file's first bytes, its size and its name");
  }
  const double size = scalar_of(prhs[2], "the file's size");
  if (!(size >= 0 && size < 1.8e19)) {
    refuse("the file's size must be a number of bytes");
  }
  binary_draws_header h;
  try {
    const std::optional<double> usable = usable_memory_bytes();
    h = read_binary_draws_header(bytes_of(prhs[1]), static_cast<uint64_t>(size),
                                 usable ? *usable : -1.0, file_name_of(prhs[3]));
  } catch (const std::invalid_argument& e) {
    throw operation_error{ids::bad_file, e.what()};
  }
  plhs[0] = struct_array({{"row_major", mxCreateLogicalScalar(h.row_major)},
                          {"rows", mxCreateDoubleScalar(static_cast<double>(h.rows))},
                          {"cols", mxCreateDoubleScalar(static_cast<double>(h.cols))}});
}

}  // namespace svmh
