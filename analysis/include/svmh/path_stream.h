#ifndef SVMH_PATH_STREAM_H
#define SVMH_PATH_STREAM_H

// The paths of a run written to their file as they are made, so that a run
// holds a block of them, not all.

#include <memory>
#include <vector>

#include <armadillo>

#include <svmh/draws_output.h>

namespace svmh {

// Formats and writes a stream's full blocks, on a thread of its own where
// there is more than one processor to run on; its parts are the stream's own.
struct block_writer;

struct block_writer_ending {
  // Lets a block being written finish, then ends the writer's thread.
  void operator()(block_writer* writer) const;
};

// The paths of a run written as they are made, in the bytes that write_draws
// gives the whole n_keep x T matrix, from the file's start to its end, so
// into any kind of file (a pipe too): CSV through a large buffer, binary
// (row after row) a block at a time. Paths are gathered a block of rows at a
// time, and each full block is formatted and written by the writer; the
// writing of a regular file to the disk is started as it is written.
// Move-only.
struct path_stream {
  arma::uword cols = 0;
  std::vector<double> block;  // up to block_rows paths, row after row
  arma::uword block_rows = 0, in_block = 0, next_row = 0;
  int error = 0;  // errno of the first write that failed
  std::unique_ptr<block_writer, block_writer_ending> writer;
};

// Writes the header and starts the writer: with more than one processor to
// run on, a thread that formats (CSV on several threads) and writes each full
// block while sampling goes on; with one, the blocks are written in the
// sampling thread, as threads would only take turns. A failed write of the
// header is kept and returned from then on. Throws std::bad_alloc, and
// std::system_error when the writer's thread cannot be started.
[[nodiscard]] path_stream start_path_stream(int fd, draws_format format,
                                            const std::string& csv_header, arma::uword rows,
                                            arma::uword cols);

// Writes the next stored path (of `cols` values); returns 0 or the errno value
// of the first write that failed, after which nothing more is written. Throws
// only std::system_error, from a lock the system refuses.
int add_path(path_stream& stream, const arma::vec& h);

// Writes what is gathered and waits for the writer; returns 0 or the errno
// value of the first write that failed. Throws as add_path.
int finish_path_stream(path_stream& stream);

// Whether the stream's blocks are written on a thread of their own. Throws nothing.
[[nodiscard]] bool writes_on_its_own_thread(const path_stream& stream);

}  // namespace svmh

#endif
