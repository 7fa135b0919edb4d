// svmh_library's operations on files: every file the Octave functions write
// goes through the analysis layer's writer, as the tool's outputs do.

#include <csignal>
#include <exception>
#include <string>

#include <pthread.h>
#include <time.h>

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
    throw operation_error{"svmh:cannotWrite", printable_text(e.what())};
  }
}

// tf = svmh_library('names_a_folder', file)
void names_a_folder_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'names_a_folder' takes a file name");
  }
  plhs[0] = mxCreateLogicalScalar(names_a_folder(file_name_of(prhs[1])));
}

}  // namespace svmh
