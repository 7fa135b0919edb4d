/*
 * Converts between the host's mxArray values and the strings, vectors and Armadillo types the
 * library works with. The readers check class, shape and range before they take a value, and a
 * failed check goes through refuse, which throws, so a returned value has passed its checks. They
 * build on each other: text_of serves the readers of file names, dates and lists of texts, and
 * matrix_of leads to vector_of and then values_of. The builders create a new host array and hand
 * it to the caller; those for cells and structs place already built arrays inside it.
 */
#include "library_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <svmh/error_ids.h>
#include <svmh/number_text.h>

namespace svmh {

namespace {

// Appends one code point as one to four bytes, the lead byte's high bits giving the length and
// each later byte carrying six bits. For example, 0x20ac takes the three-byte branch and becomes
// e2 82 ac.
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
    // Going through an unsigned 16-bit type keeps units from 0x8000 up from being sign-extended,
    // whatever the signedness of mxChar.
    std::uint32_t code = static_cast<std::uint16_t>(units[i]);
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < n) {  // a surrogate pair
      // The first unit gives the upper ten bits and the second the lower ten: d83d de00 gives
      // 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. The ++i consumes the second unit, so the loop
      // doesn't read it again.
      code = 0x10000 + ((code - 0xd800) << 10) + (static_cast<std::uint16_t>(units[++i]) - 0xdc00);
    }
    append_utf8(text, code);
  }
  return text;
}

// Decodes UTF-8 without failing: a malformed or truncated sequence becomes the replacement
// character U+FFFD and reading goes on after it.
std::vector<std::uint16_t> units_of_utf8(const std::string& text) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow; -1 marks a continuation byte with no
    // lead, which is replaced on its own. The mask below drops the length bits: for c3 a9, extra
    // is 1, c3 & 3f is 3, and (3 << 6) | 29 gives e9.
    const int extra = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;
    std::uint32_t code = extra < 0 ? 0xfffd : lead & (0x7f >> extra);
    std::size_t next = i + 1;
    for (int k = 0; k < extra; ++k, ++next) {
      // Past the end of the text c is 0, which is no continuation byte, so a sequence cut short
      // takes the same path as a malformed one.
      const auto c = next < text.size() ? static_cast<unsigned char>(text[next]) : 0;
      if ((c & 0xc0) != 0x80) {
        code = 0xfffd;
        // Leaves next at the offending byte, so that byte is read again as a possible lead and a
        // valid character after a broken one is kept.
        break;
      }
      code = (code << 6) | (c & 0x3f);
    }
    if (code >= 0x10000) {
      // Reverses the pairing of utf8_of_units: 0x1f600 less 0x10000 is 0xf600, which splits into
      // d83d and de00.
      units.push_back(static_cast<std::uint16_t>(0xd800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xdc00 + ((code - 0x10000) & 0x3ff)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i = next;
  }
  return units;
}

}  // namespace

void refuse(const std::string& message) {
  throw operation_error{ids::bad_argument, message};
}

std::string text_of(const mxArray* a, const char* name) {
  // The row count matters only when there are characters, so empty char arrays such as 0 x 0 pass
  // as the empty text.
  if (!mxIsChar(a) || (mxGetM(a) > 1 && mxGetNumberOfElements(a) > 0)) {
    refuse(std::string(name) + " must be a text (one row of characters)");
  }
  const mxChar* chars = mxGetChars(a);
  const std::size_t n = mxGetNumberOfElements(a);
  if (sizeof(mxChar) == 1) {
    // One-byte characters are taken as they are, with an explicit length, so NUL bytes inside the
    // text are kept.
    return std::string(reinterpret_cast<const char*>(chars), n);
  }
  return utf8_of_units(chars, n);
}

std::string file_name_of(const mxArray* a) {
  const std::string file = text_of(a, "the file name");
  if (file.empty() || file.find('\0') != std::string::npos) {
    refuse("the file name must be a non-empty text without NUL characters");
  }
  return file;
}

std::string bytes_of(const mxArray* a) {
  // A uint8 array of any shape is accepted and its bytes are taken in storage order, column by
  // column.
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

std::vector<arma::uword> times_of(const mxArray* a, double T) {
  if (!mxIsDouble(a) || mxIsComplex(a)) {
    refuse("the times must be real numbers");
  }
  const double* data = mxGetPr(a);
  std::vector<arma::uword> times;
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const double t = data[i];
    // The range test comes first because converting a double outside arma::uword's range is
    // undefined. NaN fails the first comparison, and the negated condition then refuses it.
    if (!(t >= 1 && t <= T && t == static_cast<double>(static_cast<arma::uword>(t)))) {
      refuse("the times must be whole numbers from 1 to T");
    }
    // Equal neighbours are refused too: 1, 5, 5 stops at the second 5.
    if (!times.empty() && t <= static_cast<double>(times.back())) {
      refuse("the times must be increasing");
    }
    times.push_back(static_cast<arma::uword>(t));
  }
  return times;
}

std::vector<std::string> dates_of(const mxArray* a, double T) {
  std::vector<std::string> dates;
  // Any empty array means no dates, whatever its class and whatever T is.
  if (mxGetNumberOfElements(a) == 0) {
    return dates;
  }
  if (!mxIsCell(a) || static_cast<double>(mxGetNumberOfElements(a)) != T) {
    refuse("the dates must be {} or a cell of one text for each of the T points");
  }
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const mxArray* date = mxGetCell(a, static_cast<mwIndex>(i));
    // A cell element that was never assigned may come back as a null pointer, so this is checked
    // before text_of looks at it.
    if (date == nullptr) {
      refuse("the dates must be {} or a cell of one text for each of the T points");
    }
    dates.push_back(text_of(date, "each date"));
  }
  return dates;
}

std::vector<std::string> texts_of(const mxArray* a, const char* name) {
  std::vector<std::string> texts;
  // An empty numeric array or cell means no texts, but an empty char array goes on to the cell
  // check and is refused.
  if (mxGetNumberOfElements(a) == 0 && !mxIsChar(a)) {
    return texts;
  }
  if (!mxIsCell(a)) {
    refuse(std::string(name) + " must be a cell of texts");
  }
  for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
    const mxArray* text = mxGetCell(a, static_cast<mwIndex>(i));
    if (text == nullptr) {
      refuse(std::string(name) + " must be a cell of texts");
    }
    texts.push_back(text_of(text, name));
  }
  return texts;
}

mxArray* texts_array(const std::vector<std::string>& texts) {
  mxArray* cell = mxCreateCellMatrix(1, texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The cell takes ownership of each text array, so destroying the cell frees them.
    mxSetCell(cell, static_cast<mwIndex>(i), text_array(texts[i]));
  }
  return cell;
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

// Answers false for a null pointer or a wrong kind of array instead of refusing, so a caller can
// word its own refusal.
bool real_full_double(const mxArray* a) {
  return a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) &&
         mxGetNumberOfDimensions(a) == 2;
}

// A real, full double matrix, as a view of the host's data (no copy).
arma::mat matrix_of(const mxArray* a, const std::string& name) {
  if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) > 2) {
    refuse(name + " must be a real, full matrix of doubles");
  }
  const arma::uword rows = mxGetM(a);
  const arma::uword cols = mxGetN(a);
  // An empty matrix gets its own storage but keeps its shape, so a 0 x 3 input still reports three
  // columns.
  if (rows == 0 || cols == 0) {
    return arma::mat(rows, cols);
  }
  // The two flags ask Armadillo to use the host's memory without copying and to keep it bound to
  // that size. The view must not outlive the host's array, and writing through it would change the
  // caller's data.
  return arma::mat(mxGetPr(a), rows, cols, false, true);
}

// A real, full double vector (a row or a column), copied.
arma::vec vector_of(const mxArray* a, const std::string& name) {
  const arma::mat m = matrix_of(a, name);
  if (m.n_rows > 1 && m.n_cols > 1) {
    refuse(name + " must be a vector");
  }
  // Copies the elements into a column of its own, so the result stays valid without the host's
  // array.
  return arma::vectorise(m);
}

std::vector<double> values_of(const mxArray* a, const std::string& name) {
  return arma::conv_to<std::vector<double>>::from(vector_of(a, name));
}

// One whole number in the 32-bit range, at least `low`.
int32_t int32_of(const mxArray* a, const std::string& name, double low) {
  const double v = scalar_of(a, name.c_str());
  // NaN and infinities fail here as well as fractions, so the cast below always has a value that
  // fits: with low 1, 2147483647 passes, while 0 and 2.5 are refused.
  if (!(v >= low && v <= std::numeric_limits<int32_t>::max() && v == std::trunc(v))) {
    refuse(name + " is " + number_text(v) + ", but must be a whole number from " +
           number_text(low) + " to " + std::to_string(std::numeric_limits<int32_t>::max()));
  }
  return static_cast<int32_t>(v);
}

mxArray* matrix_array(const arma::mat& m) {
  mxArray* a = mxCreateDoubleMatrix(m.n_rows, m.n_cols, mxREAL);
  // Both sides store doubles column by column, so one straight copy keeps each element's place.
  std::copy(m.begin(), m.end(), mxGetPr(a));
  return a;
}

mxArray* column_array(const std::vector<double>& values) {
  mxArray* a = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
  std::copy(values.begin(), values.end(), mxGetPr(a));
  return a;
}

// A 1 x 1 struct of the fields given, in their order.
mxArray* struct_array(const std::vector<std::pair<const char*, mxArray*>>& fields) {
  std::vector<const char*> names;
  for (const auto& f : fields) {
    names.push_back(f.first);
  }
  mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
  for (const auto& f : fields) {
    // The struct takes over the field's array, so the caller must not destroy it or put it in a
    // second container.
    mxSetField(s, 0, f.first, f.second);
  }
  return s;
}

mxArray* row_array(const std::vector<double>& values) {
  mxArray* a = mxCreateDoubleMatrix(1, values.size(), mxREAL);
  std::copy(values.begin(), values.end(), mxGetPr(a));
  return a;
}

}  // namespace svmh
