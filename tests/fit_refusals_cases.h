#ifndef SVMH_TESTS_FIT_REFUSALS_CASES_H
#define SVMH_TESTS_FIT_REFUSALS_CASES_H

// The refusals of a fit that every front end makes alike
// (fixtures/fit_refusals/cases.txt), read for the tool's test.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace svmh {

struct fit_refusal_case {
  std::vector<std::pair<std::string, std::string>> options;  // name, value
  std::string id;
  std::string tool, python, octave;  // the message each gives
};

inline std::vector<fit_refusal_case> read_fit_refusal_cases(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::vector<fit_refusal_case> cases;
  for (std::string line;; lines.clear()) {
    while (std::getline(in, line) && !line.empty()) {
      if (line[0] != '#') {
        lines.push_back(line);
      }
    }
    if (lines.size() == 5) {
      fit_refusal_case c{{}, lines[1], lines[2], lines[3], lines[4]};
      std::size_t at = 0;
      while (at < lines[0].size()) {
        std::size_t end = lines[0].find(' ', at);
        end = end == std::string::npos ? lines[0].size() : end;
        const std::string word = lines[0].substr(at, end - at);
        const std::size_t eq = word.find('=');
        c.options.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        at = end + 1;
      }
      cases.push_back(std::move(c));
    } else if (!lines.empty()) {
      cases.push_back({});  // a malformed case: no options, which the test refuses
    }
    if (!in) {
      return cases;
    }
  }
}

}  // namespace svmh

#endif
