#ifndef SVMH_SAMPLER_PATH_STORAGE_H
#define SVMH_SAMPLER_PATH_STORAGE_H

#include <vector>

#include <armadillo>

namespace svmh {

// Row r of a column-major n_keep x T matrix is a stride of n_keep doubles, so
// storing one path touches T cache lines. Stored paths are therefore gathered
// a block of rows at a time and written column by column, in whole cache
// lines; the final matrix is the same.
constexpr arma::uword path_block_rows = 8;

struct path_block {
  std::vector<double> rows;  // path_block_rows x T, row after row
  arma::uword first_row = 0;
  arma::uword count = 0;
};

path_block make_path_block(arma::uword T);

// Adds h as row `row` of `paths`; writes the block out once it is full.
void store_path(const arma::vec& h, arma::uword row, path_block& block, arma::mat& paths);

// Writes out the rows gathered so far. Armadillo's checked access to the
// block's last element proves every index of the block.
void flush_path_block(path_block& block, arma::mat& paths);

}  // namespace svmh

#endif
