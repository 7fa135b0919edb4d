// Outputs written whole or not at all: a temporary renamed onto its name once
// every output is complete, devices and FIFOs in place, folders refused.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <svmh/output_files.h>
#include "file_support.h"

using namespace svmh;

namespace {

TEST(OutputFiles, ReplacesOnlyWhenPublishedAndLeavesNoTemporaryBehind) {
  char dir_template[] = "/tmp/svmh_write_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string path = dir + "/draws.csv";
  auto writing = [](const std::string& text) {
    // The writer gets the open descriptor and returns 0 or an errno value; a short write counts as
    // EIO. It holds its own copy of the text, so it does not depend on the caller's string.
    return [text](int fd) {
      return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : EIO;
    };
  };
  // The order is fixed: open makes the temporary, write fills it, publish gives it the final name.
  auto write_and_publish = [&](const std::string& text) {
    pending_file f = open_pending_file(path);
    write_pending_file(f, writing(text));
    publish_pending_files({&f});
  };
  write_and_publish("first\n");
  EXPECT_EQ(contents_of(path), "first\n");

  pending_file unfinished = open_pending_file(path);
  write_pending_file(unfinished, writing("second\n"));
  EXPECT_EQ(contents_of(path), "first\n");  // not yet published
  // Gives up the second text after it was written in full: the published file stays, and the count
  // of entries below would show a temporary left over.
  discard_pending_file(unfinished);
  EXPECT_EQ(contents_of(path), "first\n");

  write_and_publish("third\n");
  EXPECT_EQ(contents_of(path), "third\n");
  // A missing folder is reported on opening, before a run has produced anything to write.
  EXPECT_THROW(open_pending_file(dir + "/missing/draws.csv"), std::runtime_error);
  // `test` exits with 0 only when ls lists a single entry, which is draws.csv.
  EXPECT_EQ(std::system(("test $(ls " + dir + " | wc -l) -eq 1").c_str()), 0);
  EXPECT_EQ(std::system(("rm -r " + dir).c_str()), 0);
}

// Two outputs commit together: when the second rename fails, the first
// output's earlier file comes back, and nothing temporary is left.
TEST(OutputFiles, CommitIsAllOrNothing) {
  char dir_template[] = "/tmp/svmh_commit_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string params = dir + "/p.csv", paths = dir + "/h.csv", fresh = dir + "/new.csv";
  std::ofstream(params) << "OLD\n";
  auto text = [](const char* t) {
    return [t](int fd) { return ::write(fd, t, 4) == 4 ? 0 : EIO; };
  };
  // The first round has an earlier file to bring back, the second a new name that must vanish
  // again. p.csv must read OLD after both.
  for (const std::string& first : {params, fresh}) {
    pending_file a = open_pending_file(first), b = open_pending_file(paths);
    write_pending_file(a, text("NEW\n"));
    write_pending_file(b, text("NEW\n"));
    // Made only after both files are open, since opening a folder is refused at once. A file
    // cannot be renamed onto a folder, so the second rename fails after the first has been done.
    ASSERT_EQ(::mkdir(paths.c_str(), 0700), 0);  // the second name turns into a directory
    EXPECT_THROW(publish_pending_files({&a, &b}), std::runtime_error);
    EXPECT_EQ(contents_of(params), "OLD\n");
    EXPECT_NE(::access(fresh.c_str(), F_OK), 0) << "a new output must not appear alone";
    // rmdir takes only an empty folder, so this also shows that nothing was put inside; the next
    // round needs the name free.
    ASSERT_EQ(::rmdir(paths.c_str()), 0);
  }
  EXPECT_EQ(std::system(("test \"$(ls " + dir + ")\" = p.csv").c_str()), 0);
  EXPECT_EQ(std::system(("rm -r " + dir).c_str()), 0);
}

// A replaced file keeps its mode; a symlink's target is replaced, the link
// kept; a device or FIFO is written in place; a directory is refused at once.
TEST(OutputFiles, WhatANameHoldsDecidesHowItIsWritten) {
  char dir_template[] = "/tmp/svmh_kinds_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  auto publish = [](const std::string& path, const char* t) {
    pending_file f = open_pending_file(path);
    write_pending_file(f, [t](int fd) {
      return ::write(fd, t, std::strlen(t)) == static_cast<ssize_t>(std::strlen(t)) ? 0 : EIO;
    });
    publish_pending_files({&f});
    return f.kind;
  };
  const std::string private_file = dir + "/private.csv";
  // Mode 0600 is narrower than what a new file gets under a common umask (0644 with 022), so a
  // mode that was not carried over would show.
  std::ofstream(private_file) << "old\n";
  ::chmod(private_file.c_str(), 0600);
  EXPECT_EQ(publish(private_file, "new\n"), output_kind::replaced);
  struct stat st;
  ASSERT_EQ(::stat(private_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string target = dir + "/target.csv", link = dir + "/link.csv";
  std::ofstream(target) << "old\n";
  // The link's target is relative and is resolved from the link's own folder, not from the working
  // directory.
  ASSERT_EQ(::symlink("target.csv", link.c_str()), 0);
  publish(link, "via link\n");
  // lstat looks at the link itself; stat would follow it and could not tell whether the link was
  // replaced by a file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(contents_of(target), "via link\n");

  EXPECT_EQ(publish("/dev/null", "gone\n"), output_kind::in_place);
  // A rename onto the name would have left a regular file where the device was.
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string read_back = dir + "/from_fifo";
  // The reader starts first and in the background, because opening a FIFO for writing normally
  // waits until someone reads from it.
  ASSERT_EQ(std::system(("cat " + fifo + " > " + read_back + " &").c_str()), 0);
  EXPECT_EQ(publish(fifo, "through the pipe\n"), output_kind::in_place);
  // cat finishes on its own time, so wait for its output, up to 50 times 0.1 s. The loop gives
  // status 0 even when time runs out; the comparison after it decides.
  EXPECT_EQ(
      std::system(
          ("for i in $(seq 50); do test -s " + read_back + " && break; sleep 0.1; done").c_str()),
      0);
  EXPECT_EQ(contents_of(read_back), "through the pipe\n");

  EXPECT_THROW(open_pending_file(dir), std::runtime_error);
  EXPECT_EQ(std::system(("ls " + dir + " | grep -q partial").c_str()) == 0, false);
  EXPECT_EQ(std::system(("rm -r " + dir).c_str()), 0);
}

}  // namespace
