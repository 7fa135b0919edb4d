// The rank histograms reach their files, whatever the folder's name: gnuplot
// runs without a shell and its script holds nothing of the user's.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "rank_plots.h"

using namespace svmh;
namespace fs = std::filesystem;

namespace {

struct plot_fixture {
  calibration_design design;
  std::vector<rank_histogram> hists;
  plot_fixture() {
    design.n_draws = 19;
    design.replications = 40;
    design.bins = 4;
    hists = {{"phi", {10, 12, 8, 10}, 0.8}, {"h_0", {9, 11, 10, 10}, 0.2}};
  }
};

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string head_of(const fs::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

// A fresh folder, made the current one while the test runs, so that a
// command run from a name would leave its marker here.
struct scratch_folder {
  fs::path dir;
  fs::path previous = fs::current_path();
  scratch_folder() {
    char name[] = "/tmp/svmh_rank_plots_XXXXXX";
    dir = mkdtemp(name);
    fs::current_path(dir);
  }
  ~scratch_folder() {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
};

}  // namespace

TEST(RankPlots, AFolderNameThatAShellWouldRunHoldsJustThePictures) {
  const std::vector<std::string> folders = {
      "plain",
      "it's",
      "say \"hi\"",
      "tick`touch MARK1`",
      "dollar$(touch MARK2)",
      "semi'; system 'touch MARK3'; '",
      "new\nline",
      "back\\slash \\140 %s",
  };
  const plot_fixture f;
  const scratch_folder scratch;
  for (const std::string& name : folders) {
    SCOPED_TRACE(name);
    const fs::path dir = scratch.dir / name;
    fs::create_directory(dir);
    EXPECT_EQ(plot_rank_histograms(f.design, f.hists, dir.string()), std::vector<std::string>{});
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"ranks_phi.png", "ranks_h_0.png"}));
    for (const char* png : {"ranks_phi.png", "ranks_h_0.png"}) {
      EXPECT_EQ(head_of(dir / png, 8), "\x89PNG\r\n\x1a\n");
      EXPECT_GT(fs::file_size(dir / png), 1000u);
    }
  }
  // Nothing but the folders: no marker of a command, no data file.
  EXPECT_EQ(names_in(scratch.dir), std::set<std::string>(folders.begin(), folders.end()));
}

TEST(RankPlots, FailuresAreReportedForEachHistogramAndWriteNothing) {
  const plot_fixture f;
  const scratch_folder scratch;
  struct failing_case {
    std::string program, folder, expected;
  };
  const std::vector<failing_case> cases = {
      {"false", "out", "false failed"},  // a drawing program that fails
      {"svmh_no_such_program", "out", "cannot start svmh_no_such_program"},
      {"gnuplot", "missing", "cannot write " + (scratch.dir / "missing").string()},
  };
  fs::create_directory(scratch.dir / "out");
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.program + " into " + c.folder);
    const std::vector<std::string> problems =
        plot_rank_histograms(f.design, f.hists, (scratch.dir / c.folder).string(), c.program);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("rank histogram of phi"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find(c.expected), std::string::npos) << problems[1];
    EXPECT_TRUE(fs::is_empty(scratch.dir / "out"));
  }
}

TEST(RankPlots, GnuplotsOutputComesBackWhole) {
  // Larger than a pipe's buffer both ways: the script and the picture pass
  // side by side without either end waiting on the other.
  std::string script = "set terminal svg size 4000,4000\nset output\nset key off\n";
  for (int i = 0; i < 3000; ++i) {
    script += "set label " + std::to_string(i + 1) + " \"label number " + std::to_string(i) +
              "\" at " + std::to_string(i % 50) + "," + std::to_string(i / 50) + "\n";
  }
  script += "plot [0:50][0:60] x\n";
  ASSERT_GT(script.size(), 65536u);
  const std::string svg = run_gnuplot(script);
  EXPECT_GT(svg.size(), 65536u);
  EXPECT_NE(svg.find("label number 2999"), std::string::npos);
  EXPECT_GE(svg.rfind("</svg>"), svg.size() - 10);  // the end of the picture came too
}
