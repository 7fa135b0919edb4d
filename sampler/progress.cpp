#include "progress.h"

#include <cmath>

namespace svmh {

void print_ruler(text_sink sink) {
  int32_t marks[5];
  for (int j = 0; j < 5; ++j) {
    marks[j] = static_cast<int32_t>(std::ceil(50.0 * j / 4));
  }
  int p = 0;
  for (int32_t q = 0; q < 50; ++q) {
    // The fifth mark, 50, lies past the end; position 49 closes the ruler.
    if ((p < 5 && q == marks[p]) || q == 49) {
      send_text(sink, "|");
      ++p;
    } else {
      send_text(sink, "-");
    }
  }
}

void progress_tick(int32_t it, int32_t n_iter, text_sink sink) {
  if (it == 1 || it == n_iter) {
    send_text(sink, "|");
    return;
  }
  int32_t step = n_iter / 50;
  // Runs shorter than 50 iterations mark every middle iteration, as step 1 would.
  if (step == 0) {
    step = 1;
  }
  if (it % step == 0 && it > step) {
    send_text(sink, "-");
  }
}

}  // namespace svmh
