#ifndef SVMH_SAMPLER_PROGRESS_H
#define SVMH_SAMPLER_PROGRESS_H

#include <cstdint>

#include <svmh/run_callbacks.h>

namespace svmh {

// The 50-character ruler, bars at 0, 13, 25, 38 and 49, one text per character.
void print_ruler(text_sink sink);

// The mark of iteration `it` of `n_iter`: a bar at the first and the last,
// a dash at each multiple of n_iter/50 past the first, otherwise nothing.
void progress_tick(int32_t it, int32_t n_iter, text_sink sink);

}  // namespace svmh

#endif
