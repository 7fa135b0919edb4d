/*
 * Buffers sampled paths row by row and transposes each block into the result matrix; a partly
 * filled block gets there only when flush_path_block is called after the last path.
 */
#include "path_storage.h"

#include <algorithm>

namespace svmh {

path_block make_path_block(arma::uword T) {
  return {std::vector<double>(path_block_rows * T), 0, 0};
}

void flush_path_block(path_block& block, arma::mat& paths) {
  if (block.count == 0) {
    return;
  }
  const arma::uword T = paths.n_cols;
  if (T > 0) {
    // Checked once: if the block's last row and column exist, all of it does.
    paths(block.first_row + block.count - 1, T - 1) = block.rows[(block.count - 1) * T + T - 1];
  }
  double* column = paths.memptr() + block.first_row;
  const arma::uword stride = paths.n_rows;
  for (arma::uword t = 0; t < T; ++t, column += stride) {
    for (arma::uword j = 0; j < block.count; ++j) {
      column[j] = block.rows[j * T + t];
    }
  }
  block.count = 0;
}

void store_path(const arma::vec& h, arma::uword row, path_block& block, arma::mat& paths) {
  if (block.count == 0) {
    // Only the first row's index is kept, so the paths of one block must arrive for consecutive
    // rows: with first_row 16, the third lands in row 18.
    block.first_row = row;
  }
  std::copy(h.begin(), h.end(),
            block.rows.begin() + static_cast<std::ptrdiff_t>(block.count * h.n_elem));
  ++block.count;
  if (block.count == path_block_rows) {
    flush_path_block(block, paths);
  }
}

}  // namespace svmh
