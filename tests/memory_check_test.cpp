// The memory check on fake trees of /proc and /sys/fs/cgroup: cgroup v2 at
// the process's own level and at each level above it, cgroup v1's memory
// controller, MemAvailable and the address-space limit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <svmh/memory_check.h>

using namespace svmh;

namespace {

namespace fs = std::filesystem;

// A file of the fake tree: its path below the tree's root and its text.
struct fake_file {
  // Written without a leading slash: `root / f.path` would drop the root for an absolute path, and
  // the file would land outside the fake tree.
  std::string path;
  std::string text;
};

// A fresh folder holding `files`, removed with the object.
struct fake_tree {
  fs::path root;

  explicit fake_tree(const std::vector<fake_file>& files) {
    // mkdtemp replaces the six X's in place, so the template has to be a writable string, and
    // `name` holds the real folder afterwards.
    std::string name = (fs::temp_directory_path() / "svmh_memory_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "cannot make " << name;
    }
    root = name;
    for (const fake_file& f : files) {
      const fs::path file = root / f.path;
      // An ofstream does not create folders. Calling this for each file is harmless, since an
      // existing folder is accepted, so several files may share one.
      fs::create_directories(file.parent_path());
      // The temporary stream is closed at the end of this statement, so the text is on disk before
      // the check reads it.
      std::ofstream(file) << f.text;
    }
  }
  ~fake_tree() {
    // The overload with an error_code reports instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // The object owns its folder on disk: a copy's destructor would remove the files while the other
  // object still needs them.
  fake_tree(const fake_tree&) = delete;
  fake_tree& operator=(const fake_tree&) = delete;

  // The two folder names match the "proc/" and "cgroup" prefixes that the helpers below put in
  // front of their paths.
  memory_folders folders() const { return {(root / "proc").string(), (root / "cgroup").string()}; }
};

constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

// /proc/meminfo with `available` bytes available (given in kB, as the kernel writes it).
fake_file meminfo(double available) {
  // Cut to whole kB, so a case gets back exactly what it gave only for multiples of 1024: 3 GiB is
  // written as 3145728 kB. MemTotal and MemFree hold other values, so that reading the wrong line
  // shows.
  return {"proc/meminfo",
          "MemTotal:       65536000 kB\nMemFree:         1000 kB\nMemAvailable:   " +
              std::to_string(static_cast<long long>(available / 1024)) +
              " kB\nBuffers:          100 kB\n"};
}

// `lines` holds whole lines of the form id:controllers:path, each with its newline: "0::/a\n" for
// v2, "4:memory:/x\n" for v1's memory controller.
fake_file self_cgroup(const std::string& lines) {
  return {"proc/self/cgroup", lines};
}

// A v2 group's two files at `dir` below the cgroup root ("" for the root).
std::vector<fake_file> v2_level(const std::string& dir, const std::string& max,
                                const std::string& current) {
  // `dir` brings its own leading slash, so "/a/b" gives cgroup/a/b and "" gives cgroup itself.
  const std::string at = "cgroup" + dir;
  return {{at + "/memory.max", max + "\n"}, {at + "/memory.current", current + "\n"}};
}

std::vector<fake_file> v1_level(const std::string& dir, const std::string& limit,
                                const std::string& usage) {
  // In v1 the controller has a folder of its own, so v1 and v2 groups of the same name, as in the
  // hybrid case, do not share files.
  const std::string at = "cgroup/memory" + dir;
  return {{at + "/memory.limit_in_bytes", limit + "\n"},
          {at + "/memory.usage_in_bytes", usage + "\n"}};
}

// Flattens the lists in order, which lets a case put single files in braces beside the lists that
// the level helpers return.
std::vector<fake_file> joined(std::vector<std::vector<fake_file>> parts) {
  std::vector<fake_file> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The cgroup and meminfo cases need the process without an address-space
// limit, which each test lifts while it runs (and puts back after).
class MemoryCheck : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved_), 0);
    // A soft limit cannot exceed the hard one, so under a finite hard limit RLIM_INFINITY would be
    // refused. `saved_` is already filled here, because TearDown runs after a skip too.
    if (saved_.rlim_max != RLIM_INFINITY) {
      GTEST_SKIP() << "the address-space limit cannot be lifted here";
    }
    set_address_space_limit(RLIM_INFINITY);
  }
  void TearDown() override { setrlimit(RLIMIT_AS, &saved_); }

  // Changes the soft limit and keeps the hard one as saved: an unprivileged process could not
  // raise a lowered hard limit again, and TearDown could not restore it.
  void set_address_space_limit(rlim_t soft) {
    rlimit limit = saved_;
    limit.rlim_cur = soft;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  }

  rlimit saved_{};
};

struct tree_case {
  const char* what;
  std::vector<fake_file> files;
  // Empty means that nothing is known about the memory, which differs from 0, nothing left.
  std::optional<double> usable;
};

// Builds a tree of its own for each case, so no file carries over to the next. The assertion on
// has_value also guards the two dereferences after it, and ends the remaining cases when it fails.
// Exact comparison of doubles works because the values are whole byte counts far below 2^53.
void expect_usable(const std::vector<tree_case>& cases) {
  for (const tree_case& c : cases) {
    const fake_tree tree(c.files);
    const std::optional<double> got = usable_memory_bytes(tree.folders());
    ASSERT_EQ(got.has_value(), c.usable.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(*got, *c.usable) << c.what;
    }
  }
}

// What a level leaves is its limit less its usage, and the smallest of these and MemAvailable is
// expected. In the first case the own level leaves 1000 - 400 = 600 and the parents 9000 - 100 =
// 8900 each, so 600. Usage above the limit, 100 - 150, counts as 0 and not as -50. Levels without
// files, such as /a in the looser-level case, are passed over.
TEST_F(MemoryCheck, CgroupV2TheTightestOfTheOwnLevelAndEveryParentWins) {
  // Far above every group limit used here, so a result of 64 GiB shows that no group limit
  // counted.
  const fake_file plenty = meminfo(64 * GiB);
  const fake_file group = self_cgroup("0::/a/b/c\n");
  expect_usable({
      {"the own level",
       joined({{plenty, group},
               v2_level("/a/b/c", "1000", "400"),
               v2_level("/a/b", "9000", "100"),
               v2_level("/a", "9000", "100")}),
       600},
      {"the parent",
       joined({{plenty, group},
               v2_level("/a/b/c", "max", "400"),
               v2_level("/a/b", "3000", "2500"),
               v2_level("/a", "9000", "100")}),
       500},
      {"the top level below the root",
       joined({{plenty, group},
               v2_level("/a/b/c", "max", "400"),
               v2_level("/a/b", "max", "500"),
               v2_level("/a", "8000", "7700")}),
       300},
      {"the root itself (a container's own group)",
       joined({{plenty, group},
               v2_level("/a/b/c", "max", "1"),
               v2_level("/a/b", "max", "1"),
               v2_level("/a", "max", "1"),
               v2_level("", "5000", "4800")}),
       200},
      {"a lower level looser than the one above",
       joined({{plenty, group}, v2_level("/a/b/c", "5000", "0"), v2_level("/a/b", "4000", "0")}),
       4000},
      {"above its limit: nothing left", joined({{plenty, group}, v2_level("/a/b", "100", "150")}),
       0},
      {"max everywhere: MemAvailable",
       joined({{plenty, group},
               v2_level("/a/b/c", "max", "5"),
               v2_level("/a/b", "max", "5"),
               v2_level("/a", "max", "5")}),
       64 * GiB},
      {"a limit without its usage counts for nothing",
       {plenty, group, {"cgroup/a/b/c/memory.max", "1000\n"}},
       64 * GiB},
      {"the process in the root group",
       joined({{plenty, self_cgroup("0::/\n")}, v2_level("", "7000", "1000")}), 6000},
      {"a path ending in a slash",
       joined({{plenty, self_cgroup("0::/a/\n")},
               v2_level("/a", "7000", "2000"),
               v2_level("", "9000", "1000")}),
       5000},
      {"tighter than MemAvailable only when it is",
       joined({{meminfo(1024.0 * 1024), group}, v2_level("/a", "8000000", "0")}), 1024.0 * 1024},
  });
}

TEST_F(MemoryCheck, CgroupV1MemoryControllerAndItsNoLimitValue) {
  const fake_file plenty = meminfo(64 * GiB);
  // This is 2^63 - 4096, a number and not a word like v2's "max". Less its usage it is still far
  // above MemAvailable, which therefore decides.
  const std::string no_limit = "9223372036854771712";
  expect_usable({
      {"its limit",
       joined({{plenty, self_cgroup("12:pids:/x\n4:memory:/x/y\n1:name=systemd:/x\n")},
               v1_level("/x/y", "2000", "500")}),
       1500},
      {"no limit: MemAvailable",
       joined({{plenty, self_cgroup("4:memory:/x/y\n")}, v1_level("/x/y", no_limit, "500")}),
       64 * GiB},
      {"a parent's limit, the own level without one",
       joined({{plenty, self_cgroup("4:memory:/x/y\n")},
               v1_level("/x/y", no_limit, "500"),
               v1_level("/x", "3000", "1000"),
               v1_level("", no_limit, "99999")}),
       2000},
      {"memory beside another controller",
       joined({{plenty, self_cgroup("5:cpuacct,memory:/x\n")}, v1_level("/x", "800", "300")}), 500},
      {"a controller whose name only begins with memory",
       joined({{plenty, self_cgroup("5:memoryx:/x\n")}, v1_level("/x", "800", "300")}), 64 * GiB},
      {"v1 and v2 together (hybrid): the tighter",
       joined({{plenty, self_cgroup("4:memory:/x\n0::/x\n")},
               v1_level("/x", "800", "300"),
               v2_level("/x", "700", "300")}),
       400},
  });
}

// With no source readable the answer is empty. A group limit that is not a number adds no source,
// so "lots" without a meminfo file leaves nothing known.
TEST_F(MemoryCheck, MemAvailableAloneOrNothingKnown) {
  expect_usable({
      {"MemAvailable in kB", {meminfo(3 * GiB)}, 3 * GiB},
      {"no meminfo, no groups", {}, std::nullopt},
      {"meminfo without MemAvailable",
       {{"proc/meminfo", "MemTotal: 1000 kB\nMemFree: 500 kB\n"}},
       std::nullopt},
      {"groups without the memory files", {self_cgroup("0::/a\n")}, std::nullopt},
      {"unreadable numbers are no limit",
       joined({{self_cgroup("0::/a\n")}, v2_level("/a", "lots", "12")}), std::nullopt},
  });
}

// The process's own size in bytes, as the kernel reports it.
double own_address_space() {
  // Reads the real /proc, not a fake tree, because the real limit set below must leave room for
  // this very process.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // 7 is the length of "VmSize:". strtod skips the blanks after it and stops before " kB"; the
    // factor 1024 turns kB into bytes.
    if (line.compare(0, 7, "VmSize:") == 0) {
      return 1024.0 * std::strtod(line.c_str() + 7, nullptr);
    }
  }
  return 0;
}

TEST_F(MemoryCheck, AddressSpaceLeftIsTheLimitLessTheProcessesSize) {
  // Far above what the process uses (a sanitizer's reservations included),
  // so that the test's own allocations never meet it.
  const double limit = std::floor((own_address_space() + 1024 * GiB) / 4096) * 4096;
  set_address_space_limit(static_cast<rlim_t>(limit));
  // The size comes from the fake tree: 1048576 kB is 1 GiB, hence `limit - GiB` below, whatever
  // the test really uses. VmPeak stands first so that taking the wrong line would show.
  const fake_file status = {"proc/self/status",
                            "Name:\tsvmh\nVmPeak:\t 9 kB\nVmSize:\t 1048576 kB\n"};
  // Four times the limit, so that MemAvailable is not the smallest and the address-space limit
  // decides.
  const fake_file plenty = meminfo(4 * limit);
  expect_usable({
      {"below MemAvailable", {plenty, status}, limit - GiB},
      {"above MemAvailable", {meminfo(2 * GiB), status}, 2 * GiB},
      {"no size known: the whole limit", {plenty}, limit},
      {"with a group tighter still",
       joined({{plenty, status, self_cgroup("0::/a\n")}, v2_level("/a", "1000000", "0")}), 1000000},
  });
  // The same status file with the limit lifted: a known process size alone must not restrict
  // anything.
  set_address_space_limit(RLIM_INFINITY);
  expect_usable({{"no limit", {meminfo(2 * GiB), status}, 2 * GiB}});
}

TEST_F(MemoryCheck, RefusesARunThatDoesNotFitNamingWhatItNeeds) {
  // 1000 draws of 100 points with paths, held twice: 8 * 1000 * 103 * 2
  // bytes, and 8 * 16 * 100 of the run's own.
  const double needed = 8.0 * 1000 * 103 * 2 + 8.0 * 16 * 100;
  // Each stored draw takes 100 path values and 3 more, 8 bytes each: 1648000 for two copies, plus
  // 12800, is 1660800 bytes. Without paths 3 values per draw remain, and the last argument is
  // added as plain bytes: 24000 + 12800 + 5 = 36805.
  EXPECT_EQ(bytes_needed_for_run(1000, 100, true, 2), needed);
  EXPECT_EQ(bytes_needed_for_run(1000, 100, false, 1, 5), 8.0 * 1000 * 3 + 8.0 * 16 * 100 + 5);
  const std::vector<fake_file> base = {meminfo(64 * GiB), self_cgroup("0::/a\n")};
  const std::string limit = std::to_string(static_cast<long long>(needed));
  // A run that needs exactly what is left, 1660800 bytes, is accepted. One byte of usage leaves
  // 1660799 and refuses it, and both figures then round to the same 0.00166 GB in the message.
  const fake_tree fits(joined({base, v2_level("/a", limit, "0")}));
  EXPECT_FALSE(check_memory_for_run(1000, 100, true, 2, 0, fits.folders()));
  const fake_tree short_by_one(joined({base, v2_level("/a", limit, "1")}));
  const auto problem = check_memory_for_run(1000, 100, true, 2, 0, short_by_one.folders());
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->id, "svmh:outOfMemory");
  EXPECT_EQ(problem->message,
            "the results of 1000 stored draws of 100 points need 0.00166 GB of memory, but only "
            "0.00166 GB can be had (free memory, ulimit -v and control-group limits): store "
            "fewer draws (a larger n_thin or n_burn)");
  // With nothing known the run goes ahead, even one of about 1.6 TB: only a known shortage
  // refuses.
  const fake_tree unknown({});
  EXPECT_FALSE(check_memory_for_run(1000000, 100000, true, 2, 0, unknown.folders()));
}

}  // namespace
