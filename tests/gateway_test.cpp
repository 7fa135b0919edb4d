// The module as a host sees it, loaded into our stand-in host.

#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <svmh/sampler.h>
#include "standin_host.h"
#include "test_support.h"

namespace svmh {

namespace {

// Ten valid values in the order settings_from_slots reads them. Tests that need a bad or unusual
// setting copy this vector and change one entry by its zero-based index: 3 is mu_mean, 4 is
// mu_var, 7 is phi01_init.
const std::vector<double> settings_slots = {1.0, 20.0,  1.5,  0.0, 100.0,
                                            2.5, 0.025, 0.95, 0.0, 0.05};

std::vector<double> values_of(const arma::vec& y) {
  return {y.begin(), y.end()};
}

// The six inputs of a call, owned here and freed with it.
struct call_inputs {
  // Each pointer here is owned: the destructor destroys it once the call is over, so an array
  // placed here must not be destroyed elsewhere.
  std::vector<mxArray*> arrays;
  ~call_inputs() {
    for (mxArray* a : arrays) {
      destroy_array(a);
    }
  }
  // The module gets read-only pointers in a new vector; ownership stays here, so the view must not
  // be used after this object is gone.
  std::vector<const mxArray*> view() const { return {arrays.begin(), arrays.end()}; }
};

// Takes ownership of y and settings and makes the four scalars itself, in the module's argument
// order. The assignment replaces the pointers without destroying earlier ones, so `in` should be
// empty.
void fill_inputs(call_inputs& in, mxArray* y, mxArray* settings, double n_iter, double n_burn,
                 double n_thin, double seed) {
  in.arrays = {y,
               settings,
               make_scalar(n_iter),
               make_scalar(n_burn),
               make_scalar(n_thin),
               make_scalar(seed)};
}

mxArray* series_array(const arma::vec& y) {
  return make_double(y.n_elem, 1, values_of(y));
}
mxArray* settings_array() {
  return make_double(10, 1, settings_slots);
}

// Both sides store columns one after another, so the values need no reordering. Armadillo copies
// from a const pointer, so the matrix outlives the local vector.
arma::mat as_matrix(const mxArray* a) {
  const std::vector<double> v = array_values(a);
  return arma::mat(v.data(), mxGetM(a), mxGetN(a));
}

// The module is loaded once for the whole suite and shared through the static member. Host
// settings are reset before each test, so a memory limit or an interrupt set by one test cannot
// reach the next.
struct Gateway : testing::Test {
  static void SetUpTestSuite() { module = load_module(SVMH_MODULE); }
  static void TearDownTestSuite() { unload_module(module); }
  void SetUp() override { set_host_settings({}); }
  static loaded_module module;
};
loaded_module Gateway::module;

TEST_F(Gateway, AnswersTheApiVersionQuery) {
  // Both start at 0, so the equalities below can only hold if the module writes through the two
  // pointers.
  uint32_t release = 0, api = 0;
  module.api_version(&release, &api);
  EXPECT_EQ(release, 0x2019Bu);
  EXPECT_EQ(api, 0x07300000u);
}

TEST_F(Gateway, ResultsAreTheSamplersBitForBitWrittenInPlaceWithTheRunsText) {
  const arma::vec y = lcg_series(200, 4);
  call_inputs in;
  fill_inputs(in, series_array(y), settings_array(), 1000, 500, 5, 77);
  module_call call = call_module(module, 2, in.view());
  ASSERT_FALSE(call.raised_error || call.escaped || call.interrupted) << call.error_message;

  // The reference is the same sampler called directly with the same series, settings and controls,
  // its text collected in a log. Any difference in the bits would come from the gateway.
  text_log log;
  const sampler_result want =
      run_sampler(y, settings_from_slots(settings_slots.data(), settings_slots.size()),
                  {1000, 500, 5, 77}, text_sink_to(log));
  // (1000 - 500) / 5 = 100 kept draws, with three parameters in the first output and one column
  // for each of the 200 points in the second.
  ASSERT_EQ(mxGetM(call.outputs[0]), 100u);
  ASSERT_EQ(mxGetN(call.outputs[0]), 3u);
  ASSERT_EQ(mxGetM(call.outputs[1]), 100u);
  ASSERT_EQ(mxGetN(call.outputs[1]), 200u);
  EXPECT_TRUE(same_bits(as_matrix(call.outputs[0]), want.param_draws));
  EXPECT_TRUE(same_bits(as_matrix(call.outputs[1]), want.path_draws));

  std::string shown;
  for (const std::string& text : call.printed) {
    shown += text;
  }
  EXPECT_EQ(shown, log.all);
  EXPECT_EQ(call.printed.size(), static_cast<size_t>(log.calls));  // one host call per text
  EXPECT_EQ(call.printed.back(), "\n Done for MCMC Loop \n");
  release_outputs(call);
}

TEST_F(Gateway, ReadsSeriesSettingsAndControlsAsTheHostGivesThem) {
  const arma::vec y = lcg_series(12, 8);
  struct row {
    const char* what;
    double n_iter, n_burn, n_thin;
    run_controls as_used;
  };
  // The last column holds the integers the module should arrive at. Fractions are cut toward zero,
  // so 2.9 gives 2, -0.9 gives 0 (not a negative burn-in), and the seed 3.7 passed below gives 3.
  // With n_iter = n_burn no draw is kept, yet the outputs must still have the right shape.
  const row rows[] = {
      {"truncation toward zero", 2.9, 1.9, 1, {2, 1, 1, 3}},
      {"a burn-in that truncates to 0", 3, -0.9, 1, {3, 0, 1, 3}},
      {"1e3", 1e3, 990, 2, {1000, 990, 2, 3}},
      {"n_iter = n_burn", 40, 40, 3, {40, 40, 3, 3}},
      {"no iteration", 0, 0, 1, {0, 0, 1, 3}},
  };
  for (const row& r : rows) {
    // Slots from 10 on are ignored, and a matrix series gives its first column.
    std::vector<double> long_settings = settings_slots;
    // A negative and a NaN slot, which would show up in the result or as an error if the module
    // read past the tenth.
    long_settings.insert(long_settings.end(), {-1.0, std::nan("")});
    std::vector<double> two_columns = values_of(y);
    // The second column is filled with huge but finite values, so reading it would change the
    // draws.
    two_columns.insert(two_columns.end(), 12, 1e300);
    call_inputs in;
    // The settings go in as a row here and as a column elsewhere; both orientations are accepted,
    // unlike for the series.
    fill_inputs(in, make_double(12, 2, two_columns), make_double(1, 12, long_settings), r.n_iter,
                r.n_burn, r.n_thin, 3.7);
    module_call call = call_module(module, 2, in.view());
    ASSERT_FALSE(call.raised_error || call.escaped) << r.what << ": " << call.error_message;
    text_log log;
    const sampler_result want =
        run_sampler(y, settings_from_slots(settings_slots.data(), settings_slots.size()), r.as_used,
                    text_sink_to(log));
    EXPECT_EQ(mxGetM(call.outputs[0]), want.param_draws.n_rows) << r.what;
    EXPECT_EQ(mxGetN(call.outputs[1]), 12u) << r.what;
    EXPECT_TRUE(same_bits(as_matrix(call.outputs[0]), want.param_draws)) << r.what;
    EXPECT_TRUE(same_bits(as_matrix(call.outputs[1]), want.path_draws)) << r.what;
    release_outputs(call);
  }
}

TEST_F(Gateway, CreatesTheSecondOutputOnlyWhenAskedFor) {
  const arma::vec y = lcg_series(30, 2);
  // A host call that assigns nothing has nlhs 0 but still has room for one output, so both cases
  // must deliver the parameter draws and differ in nothing else.
  for (int nlhs : {0, 1}) {
    call_inputs in;
    fill_inputs(in, series_array(y), settings_array(), 50, 10, 2, 5);
    module_call call = call_module(module, nlhs, in.view());
    ASSERT_FALSE(call.raised_error || call.escaped) << call.error_message;
    ASSERT_EQ(call.outputs.size(), 1u);
    text_log log;
    const sampler_result want =
        run_sampler(y, settings_from_slots(settings_slots.data(), settings_slots.size()),
                    {50, 10, 2, 5}, text_sink_to(log));
    EXPECT_TRUE(same_bits(as_matrix(call.outputs[0]), want.param_draws)) << nlhs;
    release_outputs(call);
  }
}

TEST_F(Gateway, RefusesBadCallsBeforeCreatingOrShowingAnything) {
  const arma::vec y = lcg_series(20, 1);
  // 2^31, one more than the largest signed 32-bit integer.
  const double big = 2147483648.0;
  struct row {
    const char* what;
    int nlhs;
    std::vector<mxArray*> inputs;
    const char* id;
  };
  // Builds six valid inputs, then destroys the one at `slot` and puts the replacement there, so a
  // row has a single fault. Slots follow the argument order: 0 series, 1 settings, 2 n_iter (100),
  // 3 n_burn (10), 4 n_thin, 5 seed. The row holds the arrays until the loop below hands them to a
  // call_inputs.
  auto ok = [&](int slot, mxArray* replacement) {
    std::vector<mxArray*> v = {series_array(y), settings_array(), make_scalar(100),
                               make_scalar(10), make_scalar(1),   make_scalar(1)};
    destroy_array(v[static_cast<size_t>(slot)]);
    v[static_cast<size_t>(slot)] = replacement;
    return v;
  };
  std::vector<double> bad_settings = settings_slots;
  bad_settings[4] = 0;  // mu_var
  std::vector<row> rows;
  rows.push_back(
      {"five inputs",
       2,
       {series_array(y), settings_array(), make_scalar(1), make_scalar(0), make_scalar(1)},
       "svmh:nargin"});
  // The seed is replaced by an equal one, so the count of outputs is the only thing wrong.
  rows.push_back({"three outputs", 3, ok(5, make_scalar(1)), "svmh:nargout"});
  rows.push_back(
      {"int32 series", 2, ok(0, make_array(array_class::int32_array, 20, 1)), "svmh:badSeries"});
  rows.push_back(
      {"single series", 2, ok(0, make_array(array_class::single_array, 20, 1)), "svmh:badSeries"});
  rows.push_back({"complex series", 2, ok(0, make_array(array_class::double_array, 20, 1, true)),
                  "svmh:badSeries"});
  rows.push_back({"sparse series", 2,
                  ok(0, make_array(array_class::double_array, 20, 1, false, true)),
                  "svmh:badSeries"});
  // Since a matrix series gives its first column, a 1 by 20 array would be read as a single value;
  // it has an identifier of its own instead.
  rows.push_back({"row vector", 2, ok(0, make_double(1, 20, values_of(y))), "svmh:rowVector"});
  // Five rows with no column are a bad series, while the 0 by 0 array below counts as a series
  // that is too short.
  rows.push_back({"rows without columns", 2, ok(0, make_double(5, 0)), "svmh:badSeries"});
  rows.push_back({"one value", 2, ok(0, make_double(1, 1, {0.5})), "svmh:shortSeries"});
  rows.push_back({"empty", 2, ok(0, make_double(0, 0)), "svmh:shortSeries"});
  rows.push_back(
      {"nine settings", 2, ok(1, make_double(9, 1, settings_slots)), "svmh:badSettings"});
  rows.push_back(
      {"char settings", 2, ok(1, make_array(array_class::char_array, 1, 10)), "svmh:badSettings"});
  rows.push_back({"logical n_iter", 2, ok(2, make_array(array_class::logical_array, 1, 1)),
                  "svmh:badControl"});
  rows.push_back({"vector n_burn", 2, ok(3, make_double(2, 1, {1, 2})), "svmh:badControl"});
  rows.push_back({"empty n_thin", 2, ok(4, make_double(0, 0)), "svmh:badControl"});
  rows.push_back({"NaN seed", 2, ok(5, make_scalar(std::nan(""))), "svmh:badControl"});
  rows.push_back({"inf n_iter", 2, ok(2, make_scalar(INFINITY)), "svmh:badControl"});
  rows.push_back({"n_iter 2^31", 2, ok(2, make_scalar(big)), "svmh:badControl"});
  // 0.5 is a valid scalar, but it truncates to 0, so the complaint is about the thinning and not
  // about the control's form.
  rows.push_back({"n_thin 0", 2, ok(4, make_scalar(0.5)), "svmh:badThin"});
  rows.push_back({"burn past iter", 2, ok(3, make_scalar(101)), "svmh:burnExceedsIter"});
  // Truncation leaves -5 negative, whereas -0.9 in the test above becomes 0 and is accepted.
  rows.push_back({"negative burn", 2, ok(3, make_scalar(-5)), "svmh:negativeBurn"});
  rows.push_back({"mu_var 0", 2, ok(1, make_double(10, 1, bad_settings)), "svmh:badSetting"});
  // n_iter is the largest value that fits 32 signed bits, so it passes the control checks. The
  // path draws alone would take 2147483647 x 20 x 8 bytes, about 344 GB, and the failure carries
  // the module's own identifier, not the host's.
  rows.push_back({"results of 740 GB",
                  2,
                  {series_array(y), settings_array(), make_scalar(2147483647), make_scalar(0),
                   make_scalar(1), make_scalar(1)},
                  "svmh:outOfMemory"});
  for (row& r : rows) {
    call_inputs in;
    // Ownership moves from the row to `in`, which destroys the arrays at the end of this pass; the
    // row's pointers are not to be used after that.
    in.arrays = r.inputs;
    module_call call = call_module(module, r.nlhs, in.view());
    EXPECT_TRUE(call.raised_error) << r.what;
    // A refusal must arrive as a host error. A C++ exception leaving the module would be recorded
    // as escaped.
    EXPECT_FALSE(call.escaped) << r.what << ": " << call.escaped_what;
    EXPECT_EQ(call.error_id, r.id) << r.what << ": " << call.error_message;
    EXPECT_TRUE(call.printed.empty()) << r.what;
    EXPECT_EQ(call.outputs[0], nullptr) << r.what;
  }
}

TEST_F(Gateway, SamplerErrorsArriveAsHostErrorsWithArmadillosMessage) {
  // An empty series with no iteration passes the checks; the starting path fails.
  call_inputs in;
  fill_inputs(in, make_double(0, 1), settings_array(), 0, 0, 1, 1);
  // Armadillo prints its error to stderr before it throws, so the text is captured to keep the
  // test output readable.
  testing::internal::CaptureStderr();
  const module_call call = call_module(module, 2, in.view());
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(call.escaped) << call.escaped_what;
  EXPECT_TRUE(call.raised_error);
  EXPECT_EQ(call.error_id, "svmh:indexError");
  EXPECT_EQ(call.error_message, "Mat::operator(): index out of bounds");
}

TEST_F(Gateway, HostErrorsAndInterruptsPassThroughUnchanged) {
  const arma::vec y = lcg_series(100, 3);
  {
    host_settings small;
    // The 100 by 3 parameter output needs 2400 bytes and goes over this limit; the series, at 800
    // bytes, does not.
    small.max_array_bytes = 1000;
    set_host_settings(small);
    call_inputs in;
    fill_inputs(in, series_array(y), settings_array(), 100, 0, 1, 1);
    const module_call call = call_module(module, 2, in.view());
    EXPECT_TRUE(call.raised_error);
    // The host's own identifier comes through, and with nothing printed: the outputs are created
    // before the run shows any text.
    EXPECT_EQ(call.error_id, "host:nomem");
    EXPECT_TRUE(call.printed.empty());
  }
  {
    host_settings interrupt;
    interrupt.interrupt_at_poll = 1;
    set_host_settings(interrupt);
    call_inputs in;
    // Long enough that the run cannot finish before the first poll, while thinning by 1000 holds
    // the path output to 100000 x 100 doubles, 80 MB.
    fill_inputs(in, series_array(y), settings_array(), 100000000, 0, 1000, 1);
    const module_call call = call_module(module, 2, in.view());
    EXPECT_TRUE(call.interrupted);
    EXPECT_FALSE(call.raised_error || call.escaped) << call.error_id << call.escaped_what;
    // The run stops at the poll that reports the interrupt and does not ask again.
    EXPECT_EQ(call.polls, 1);
  }
  // With the host back to normal, the same loaded module must still complete a run after a failed
  // and an interrupted one.
  set_host_settings({});
  call_inputs in;
  fill_inputs(in, series_array(y), settings_array(), 10, 0, 1, 1);
  module_call after = call_module(module, 2, in.view());
  EXPECT_FALSE(after.raised_error || after.escaped || after.interrupted);
  EXPECT_EQ(mxGetM(after.outputs[0]), 10u);
  release_outputs(after);
}

// The phi search of a start far from the data: 10^8 proposals, about 1.5 s.
call_inputs phi_search_call() {
  std::ifstream dax(SVMH_DAX_SERIES);
  std::vector<double> y(200);
  for (double& v : y) {
    dax >> v;
  }
  std::vector<double> s = settings_slots;
  // Index 7 is phi01_init, so the chain starts at phi = 2 * 0.3 - 1 = -0.4.
  s[7] = 0.3;
  call_inputs in;
  fill_inputs(in, make_double(200, 1, y), make_double(10, 1, s), 5, 0, 1, 1);
  return in;
}

TEST_F(Gateway, APhiSearchThatFailsIsNamedAndCanBeInterrupted) {
  {
    const call_inputs in = phi_search_call();
    const module_call call = call_module(module, 1, in.view());
    EXPECT_TRUE(call.raised_error);
    EXPECT_EQ(call.error_id, "svmh:phiProposalsExhausted");
    EXPECT_GE(call.polls, 1);  // the host heard from the run during the search
  }
  // The same call again, now interrupted at the first poll. The search must give way to the
  // interrupt, not carry on to its own error.
  host_settings interrupt;
  interrupt.interrupt_at_poll = 1;
  set_host_settings(interrupt);
  const call_inputs in = phi_search_call();
  const module_call call = call_module(module, 1, in.view());
  // Reset before the expectations, as the result is already held in `call`.
  set_host_settings({});
  EXPECT_TRUE(call.interrupted);
  EXPECT_FALSE(call.raised_error || call.escaped) << call.error_id << call.escaped_what;
}

// Text goes to the console as data, never as a format; a state that stops
// being finite is a warning with its identifier.
TEST_F(Gateway, TextIsShownAsDataAndNonFiniteDrawsWarn) {
  const arma::vec y = lcg_series(40, 6);
  std::vector<double> s = settings_slots;
  s[3] = 1e300;  // mu_mean: the conditional law of mu has an infinite mean
  call_inputs in;
  fill_inputs(in, series_array(y), make_double(10, 1, s), 20, 0, 1, 1);
  module_call call = call_module(module, 2, in.view());
  ASSERT_FALSE(call.raised_error || call.escaped) << call.error_message;
  // A percent sign in the text would be taken as a conversion if the text itself were the format,
  // so each recorded format must be the plain "%s".
  for (const std::string& f : call.formats) {
    EXPECT_EQ(f, "%s");
  }
  // One warning for the whole run, even though the state may stay non-finite for many of the 20
  // iterations. The run still completes and returns its outputs.
  ASSERT_EQ(call.warnings.size(), 1u);
  // The comparison ends before the iteration number, which is not pinned here.
  EXPECT_EQ(call.warnings[0].substr(0, 70),
            "svmh:nonFiniteDraws: the chain's state became infinite or NaN at itera");
  release_outputs(call);
  // The same series with ordinary settings is the control case: no warning may appear.
  call_inputs fine;
  fill_inputs(fine, series_array(y), settings_array(), 20, 0, 1, 1);
  module_call ok = call_module(module, 2, fine.view());
  EXPECT_TRUE(ok.warnings.empty());
  release_outputs(ok);
}

}  // namespace

}  // namespace svmh
