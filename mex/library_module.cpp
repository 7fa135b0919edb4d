// The module svmh_library: the library's operations for the Octave and MATLAB
// functions, so that they write files, find frozen points and word their
// warnings as the tool does. The first input names the operation:
//
//   svmh_library('write_file', file, bytes)        through a temporary, renamed once complete
//   tf = svmh_library('names_a_folder', file)
//   t = svmh_library('frozen_points', path_draws)  the 1-based times that never moved
//   s = svmh_library('frozen_points_warning', times, T, dates)   dates: {} or one text a point
//   s = svmh_library('printable_text', text)       control characters as \n, \t, \x01, ...
//
// Texts cross as char arrays (UTF-8 bytes) and bytes as uint8 or char. An
// error is raised as svmh:badArgument (a wrong call) or svmh:cannotWrite,
// once every object of the call has been destroyed.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <pthread.h>
#include <time.h>

#include "frozen_points.h"
#include "message_text.h"
#include "mex.h"
#include "output_files.h"

#define SVMH_EXPORT __attribute__((visibility("default")))

namespace {

struct call_error {
  char id[64];
  char message[2048];
};

// A refused call or a failed operation, as the error the caller raises.
struct operation_error {
  const char* id = "";
  std::string message;
};

[[noreturn]] void refuse(const std::string& message) {
  throw operation_error{"svmh:badArgument", message};
}

// Texts are UTF-8 here. Octave's characters are its bytes; MATLAB's are
// UTF-16 code units, which are encoded and decoded here.
void append_utf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xc0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xe0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (code & 0x3f));
  }
}

std::string utf8_of_units(const mxChar* units, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t code = static_cast<std::uint16_t>(units[i]);
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < n) {  // a surrogate pair
      code = 0x10000 + ((code - 0xd800) << 10) + (static_cast<std::uint16_t>(units[++i]) - 0xdc00);
    }
    append_utf8(text, code);
  }
  return text;
}

std::vector<std::uint16_t> units_of_utf8(const std::string& text) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;
    std::uint32_t code = extra < 0 ? 0xfffd : lead & (0x7f >> extra);
    std::size_t next = i + 1;
    for (int k = 0; k < extra; ++k, ++next) {
      const auto c = next < text.size() ? static_cast<unsigned char>(text[next]) : 0;
      if ((c & 0xc0) != 0x80) {
        code = 0xfffd;
        break;
      }
      code = (code << 6) | (c & 0x3f);
    }
    if (code >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xd800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xdc00 + ((code - 0x10000) & 0x3ff)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i = next;
  }
  return units;
}

std::string text_of(const mxArray* a, const char* name) {
  if (!mxIsChar(a) || (mxGetM(a) > 1 && mxGetNumberOfElements(a) > 0)) {
    refuse(std::string(name) + " must be a text (one row of characters)");
  }
  const mxChar* chars = mxGetChars(a);
  const std::size_t n = mxGetNumberOfElements(a);
  if (sizeof(mxChar) == 1) {
    return std::string(reinterpret_cast<const char*>(chars), n);
  }
  return utf8_of_units(chars, n);
}

// A file name: a text without NUL, which would cut it short at the system call.
std::string file_name_of(const mxArray* a) {
  const std::string file = text_of(a, "the file name");
  if (file.empty() || file.find('\0') != std::string::npos) {
    refuse("the file name must be a non-empty text without NUL characters");
  }
  return file;
}

std::string bytes_of(const mxArray* a) {
  if (mxIsUint8(a) && !mxIsComplex(a)) {
    const auto* data = static_cast<const char*>(mxGetData(a));
    return std::string(data, data == nullptr ? 0 : mxGetNumberOfElements(a));
  }
  if (mxIsChar(a)) {
    return text_of(a, "the bytes");
  }
  refuse("the bytes to write must be uint8 or char");
}

double scalar_of(const mxArray* a, const char* name) {
  if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) != 1) {
    refuse(std::string(name) + " must be one real number");
  }
  return mxGetScalar(a);
}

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

void write_file(int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'write_file' takes a file name and the bytes to write");
  }
  const std::string file = file_name_of(prhs[1]);
  const std::string bytes = bytes_of(prhs[2]);
  try {
    const write_signals_held held;
    svmh::write_whole_file(file, bytes);
  } catch (const std::exception& e) {
    throw operation_error{"svmh:cannotWrite", svmh::printable_text(e.what())};
  }
}

std::vector<arma::uword> times_of(const mxArray* a, double T) {
  if (!mxIsDouble(a) || mxIsComplex(a)) {
    refuse("the times must be real numbers");
  }
  const double* data = mxGetPr(a);
  std::vector<arma::uword> times;
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const double t = data[i];
    if (!(t >= 1 && t <= T && t == static_cast<double>(static_cast<arma::uword>(t)))) {
      refuse("the times must be whole numbers from 1 to T");
    }
    if (!times.empty() && t <= static_cast<double>(times.back())) {
      refuse("the times must be increasing");
    }
    times.push_back(static_cast<arma::uword>(t));
  }
  return times;
}

std::vector<std::string> dates_of(const mxArray* a, double T) {
  std::vector<std::string> dates;
  if (mxGetNumberOfElements(a) == 0) {
    return dates;
  }
  if (!mxIsCell(a) || static_cast<double>(mxGetNumberOfElements(a)) != T) {
    refuse("the dates must be {} or a cell of one text for each of the T points");
  }
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const mxArray* date = mxGetCell(a, static_cast<mwIndex>(i));
    if (date == nullptr) {
      refuse("the dates must be {} or a cell of one text for each of the T points");
    }
    dates.push_back(text_of(date, "each date"));
  }
  return dates;
}

std::string frozen_points_warning(int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'frozen_points_warning' takes the times, T and the dates");
  }
  const double T = scalar_of(prhs[2], "T");
  if (!(T >= 1 && T <= 4294967295.0 && T == static_cast<double>(static_cast<std::uint64_t>(T)))) {
    refuse("T must be a whole number >= 1");
  }
  return svmh::frozen_points_warning(times_of(prhs[1], T), static_cast<arma::uword>(T),
                                     dates_of(prhs[3], T), svmh::front_end::octave);
}

std::vector<arma::uword> frozen_points(int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2 || !mxIsDouble(prhs[1]) || mxIsComplex(prhs[1]) || mxIsSparse(prhs[1])) {
    refuse("'frozen_points' takes the n_keep x T path draws, real and full");
  }
  const arma::uword rows = mxGetM(prhs[1]);
  const arma::uword cols = mxGetNumberOfElements(prhs[1]) / (rows == 0 ? 1 : rows);
  if (rows == 0 || cols == 0) {
    return {};
  }
  const arma::mat draws(mxGetPr(prhs[1]), rows, cols, false, true);
  return svmh::frozen_points(draws);
}

// What an operation gives back, kept until its mxArray is made.
struct operation_result {
  enum { none, text, flag, times } kind = none;
  std::string text_value;
  bool flag_value = false;
  std::vector<arma::uword> times_value;
};

operation_result run_operation(int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1) {
    refuse(
        "name the operation: 'write_file', 'names_a_folder', 'frozen_points', "
        "'frozen_points_warning' or 'printable_text'");
  }
  const std::string operation = text_of(prhs[0], "the operation");
  operation_result result;
  if (operation == "write_file") {
    write_file(nrhs, prhs);
  } else if (operation == "names_a_folder") {
    if (nrhs != 2) {
      refuse("'names_a_folder' takes a file name");
    }
    result.kind = operation_result::flag;
    result.flag_value = svmh::names_a_folder(file_name_of(prhs[1]));
  } else if (operation == "frozen_points") {
    result.kind = operation_result::times;
    result.times_value = frozen_points(nrhs, prhs);
  } else if (operation == "frozen_points_warning") {
    result.kind = operation_result::text;
    result.text_value = frozen_points_warning(nrhs, prhs);
  } else if (operation == "printable_text") {
    if (nrhs != 2) {
      refuse("'printable_text' takes a text");
    }
    result.kind = operation_result::text;
    result.text_value = svmh::printable_text(text_of(prhs[1], "the text"));
  } else {
    refuse("unknown operation '" + svmh::printable_text(operation) + "'");
  }
  return result;
}

mxArray* text_array(const std::string& text) {
  std::vector<mxChar> chars;
  if (sizeof(mxChar) == 1) {
    chars.assign(text.begin(), text.end());
  } else {
    const std::vector<std::uint16_t> units = units_of_utf8(text);
    chars.assign(units.begin(), units.end());
  }
  const mwSize dims[2] = {1, static_cast<mwSize>(chars.size())};
  mxArray* a = mxCreateCharArray(2, dims);
  std::copy(chars.begin(), chars.end(), mxGetChars(a));
  return a;
}

mxArray* result_array(const operation_result& r) {
  switch (r.kind) {
    case operation_result::text:
      return text_array(r.text_value);
    case operation_result::flag:
      return mxCreateLogicalScalar(r.flag_value);
    case operation_result::times: {
      mxArray* a = mxCreateDoubleMatrix(1, r.times_value.size(), mxREAL);
      double* out = mxGetPr(a);
      for (std::size_t i = 0; i < r.times_value.size(); ++i) {
        out[i] = static_cast<double>(r.times_value[i]);
      }
      return a;
    }
    case operation_result::none:
      break;
  }
  return nullptr;
}

// The call but the raising of its error, so that every object of it is gone
// when the error is raised.
bool run_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], call_error& error) {
  operation_error failure;
  try {
    const operation_result result = run_operation(nrhs, prhs);
    if (nlhs > (result.kind == operation_result::none ? 0 : 1)) {
      refuse("the operation gives " +
             std::string(result.kind == operation_result::none ? "no output" : "one output"));
    }
    if (result.kind != operation_result::none) {
      plhs[0] = result_array(result);
    }
    return true;
  } catch (const operation_error& e) {
    failure = e;
  } catch (const std::exception& e) {
    failure = {"svmh:libraryFailed", e.what()};
  }
  std::snprintf(error.id, sizeof error.id, "%s", failure.id);
  std::snprintf(error.message, sizeof error.message, "%s", failure.message.c_str());
  return false;
}

}  // namespace

extern "C" SVMH_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                        const mxArray* prhs[]) {
  call_error error;
  if (!run_call(nlhs, plhs, nrhs, prhs, error)) {
    mexErrMsgIdAndTxt(error.id, "%s", error.message);
  }
}

#ifndef SVMH_HOST_PROVIDES_API_VERSION
extern "C" SVMH_EXPORT void mexfilerequiredapiversion(uint32_t* built_by_release,
                                                      uint32_t* target_api_version) {
  *built_by_release = 0x2019B;
  *target_api_version = 0x07300000;
}
#endif
