function model = svmh_model_words(caller, opts)
% SVMH_MODEL_WORDS  The model on the returns as svmh_library takes it, from the options.
%
%   model = svmh_model_words('svmh_fit', opts)
%
%   The fields tails and mean as given (the library refuses bad words by
%   name) and leverage checked as a flag, each only where opts gives it.
model = struct();
if ~isempty(opts.tails)
  model.tails = opts.tails;
end
if ~isempty(opts.mean)
  model.mean = opts.mean;
end
if ~isempty(opts.leverage)
  model.leverage = svmh_check_option(caller, 'leverage', opts.leverage, 'flag');
end
end
