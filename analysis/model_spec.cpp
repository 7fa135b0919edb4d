#include <svmh/model_spec.h>

#include <svmh/error_ids.h>
#include <svmh/refusal.h>

namespace svmh {

return_errors tails_named(const std::string& name, const std::string& what) {
  if (name == "normal") {
    return return_errors::normal;
  }
  if (name == "t") {
    return return_errors::student_t;
  }
  throw refusal(ids::bad_model, what + " is '" + name + "', but must be normal or t");
}

return_mean mean_named(const std::string& name, const std::string& what) {
  if (name == "none") {
    return return_mean::none;
  }
  if (name == "constant") {
    return return_mean::constant;
  }
  if (name == "ar1") {
    return return_mean::ar1;
  }
  throw refusal(ids::bad_model, what + " is '" + name + "', but must be none, constant or ar1");
}

const char* tails_name(return_errors tails) {
  return tails == return_errors::student_t ? "t" : "normal";
}

const char* mean_name(return_mean mean) {
  return mean == return_mean::ar1 ? "ar1" : mean == return_mean::constant ? "constant" : "none";
}

std::vector<std::string> parameter_names(const model_spec& model) {
  std::vector<std::string> names = {"phi", "mu", "sigma"};
  if (!model.on_returns) {
    return names;
  }
  if (model.tails == return_errors::student_t) {
    names.emplace_back("nu");
  }
  if (model.leverage) {
    names.emplace_back("rho");
  }
  const std::size_t own = model.mean == return_mean::ar1        ? 2
                          : model.mean == return_mean::constant ? 1
                                                                : 0;
  for (std::size_t j = 0; j < own + model.regressors.n_cols; ++j) {
    names.push_back("beta_" + std::to_string(j));
  }
  return names;
}

}  // namespace svmh
