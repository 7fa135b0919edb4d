% SVMH_LIBRARY  The library's operations for the svmh functions (a module).
%
%   svmh_library('write_file', file, bytes)
%       Writes the bytes (uint8 or char) as the whole of the file, as the
%       tool writes its outputs: to a temporary beside it, flushed and renamed
%       onto the name once complete (a device or FIFO written in place, a
%       symlink's target replaced, an earlier file's mode kept). A failure
%       raises svmh:cannotWrite naming the file and the reason, and leaves
%       whatever the name held before. See SVMH_WRITE_FILE.
%   tf = svmh_library('names_a_folder', file)
%       Whether the name is a folder, or can only be one ('out/', '.', '..').
%   h = svmh_library('binary_header', first_bytes, file_bytes, file)
%       The layout (h.row_major: SVMHBIN2) and counts (h.rows, h.cols) of a
%       binary file of draws from its first 24 bytes and its size; raises
%       svmh:badFile naming the file, before the reader allocates, for
%       neither layout, a size its counts do not give, counts no file of
%       draws has, or doubles that would not fit the memory left.
%   svmh_library('files_apart', outputs, output_names, inputs, input_names)
%       Cells of file names and of what names them in messages. Raises
%       svmh:sameFile when two outputs name one file, or an output names a
%       file the call reads (through links and relative names alike): the
%       tool's rule for its outputs.
%   times = svmh_library('frozen_points', path_draws)
%       The times t (1-based) whose h_t is the same in every row, with two
%       rows or more.
%   text = svmh_library('frozen_points_warning', times, T, dates)
%       The warning for those points, the tool's text with the Octave
%       functions' remedies; dates is {} (times are named as t = ...) or one
%       text for each of the T points.
%   svmh_library('check_dates', dates, what)
%       dates numbers or a cell of texts: raises svmh:badDates, naming what
%       and the first date at fault, for a missing one (NaN) or one that
%       does not come after the one before: every front end's rule.
%   text = svmh_library('printable_text', text)
%       Control characters as the tool shows them: \n, \r, \t, \0, \x1b.
%   q = svmh_library('quantiles', x, p)
%       numel(p) x columns(x): the quantile rule of every summary and table
%       (SVMH_QUANTILES).
%   r = svmh_library('returns_from_prices', prices, scale, missing_days)
%       missing_days true (false when left out): a NaN price is a missing
%       day, the returns on either side of it NaN.
%   y = svmh_library('log_squares', r, demean, offset)
%       As svmh --prices and --returns make them; offset [] for the default
%       (SVMH_LOG_SQUARED).
%   [tab, csv] = svmh_library('volatility_table', path_draws, annualize, dates)
%       tab.q05, tab.q50, tab.q95 a t; csv the bytes of svmh --vol-out
%       (dates {} or one text a t; SVMH_VOL_TABLE).
%   res = svmh_library('residuals', returns, path_draws)
%       The standardised residuals d_t / exp(m_t / 2) a t, d the demeaned
%       returns and m_t the median of h_t over the draws (SVMH_RESIDUALS).
%   [h, returns] = svmh_library('forecast', param_draws, last_h, H, k, seed)
%       The forecast stream of svmh --predict (SVMH_PREDICT).
%   [tab, csv] = svmh_library('forecast_table', h, returns, annualize)
%       step, vol_mean, vol_q05, vol_q50, vol_q95, return_q05, return_q95 a
%       day; csv the bytes of svmh --predict-out.
%   c = svmh_library('shared_constants')
%       The numbers every front end shares, a field each: n_iter, n_burn,
%       n_thin, seed, chains, max_chains, max_threads, max_horizon,
%       max_roll_days, rhat_warning, ess_warning, log_square_offset,
%       price_scale, annualize_min, annualize_max.
%   s = svmh_library('default_settings')
%       The ten settings' defaults in slot order (SVMH_SETTINGS).
%   seed = svmh_library('default_forecast_seed', run_seed)
%       The forecast's seed by default, -run_seed - 1, as svmh --predict-seed.
%   e = svmh_library('ess', chains)
%       N x M draws, a column a chain: the effective sample size of the mean
%       (SVMH_ESS).
%   [rhat, ess_bulk, ess_tail] = svmh_library('diagnostics', chains)
%       Rank-normalised split R-hat, bulk and tail ESS (SVMH_DIAGNOSTICS).
%   [rows, table, low_ess, high_rhat] = svmh_library('summary', params, columns, times, names, choices)
%       The summary's rows, its table as the tool prints it and its warnings
%       (SVMH_SUMMARY): params and columns cells of one matrix a chain;
%       names (phi, mu, sigma when left out) one a column of params; choices
%       a fit's (fit.choices), whose held parameters the warnings leave out.
%   times = svmh_library('summary_times', T)
%       The summary's times by default: the first, middle and last, from 1.
%   svmh_library('check_setting', slot, v)
%       Refuses (svmh:badSetting, svmh:nonFiniteSetting) a value of slot
%       1..10 that the run's check would refuse (SVMH_SETTINGS).
%   s = svmh_library('settings_by_name', values, y)
%       The ten settings from values, a cell {name, value, ...} in order
%       (phi_init sets phi01_init to (phi_init + 1)/2), the defaults
%       elsewhere, mu_init from the series y ([]: none) unless given; the
%       refusals of SVMH_SETTINGS.
%   svmh_library('check_fit_count', name, v, shown)
%       A count of a fit ('chains', 'threads' or 'horizon') as every front
%       end checks it: a whole number from 1 to the shared constants' most,
%       else svmh:badArgument naming it shown (default: the quoted name).
%   m = svmh_library('mu_init_from_series', y, k)
%       mu_init from the series: mean(y) less E[log chi-square(k)].
%   seeds = svmh_library('chain_seeds', seed, chains)
%       Chain i's seed, seed + i - 1, refused outside the 32-bit range.
%   [param_draws, path_draws] = svmh_library('block_chain', y, settings, n_iter, n_burn, n_thin, seed, threads[, choices])
%       The chain of svmh_block, its path step on threads threads (1 to
%       max_threads): the draws of svmh_block(y, settings, n_iter, n_burn,
%       n_thin, seed), bit for bit, for any threads, with its refusals,
%       progress and Ctrl-C. choices, a cell {name, value, ...} as svmh_fit
%       takes them ('fix', 'mu=0', 'sigma2_prior', 'gamma', ...), sets what
%       the ten slots cannot hold, the held parameters started at their values.
%   [param_draws, path_draws] = svmh_library('single_chain', y, settings, n_iter, n_burn, n_thin, seed, threads[, choices])
%       The chain of svmh, with the choices as 'block_chain' takes them.
%   names = svmh_library('choice_names')
%       The choices by name that the fit takes apart from the ten slots
%       (fix, sigma2_prior, sigma2_B, h0_scale).
%   n = svmh_library('path_threads', threads, chains)
%       The threads of each chain's path step when chains chains run side by
%       side on threads threads at most: max(1, floor(threads / chains)).
%   f = svmh_library('fit', data, dates, request, progress)
%       SVMH_FIT's fit, checked, made ready and run by the library, as the
%       tool runs it: data the series as given (returns, prices or y; NaN a
%       missing day of a model on the returns), dates {} or one text a
%       value, request a struct of input, scale, iter, burn, thin, seed,
%       chains, threads ([]: one a chain), kernel ([]: the model's), model
%       ([] or a model on the returns, below), horizon (0) and values (a
%       cell {name, value, ...} of settings and priors by name). The chains
%       run side by side in threads, Ctrl-C stopping every one; progress
%       0 shows nothing, 1 the first report's line and one at each
%       quarter of the run, 2 one line redrawn ("svmh_fit: iterations done 1200/88000, about 2 min left",
%       every chain's iterations counted). f holds param_draws, path_draws and
%       chain (the chains stacked), path_chain (each kept path's chain),
%       last_h (h_T of every draw), h0 and scales (with the request's keep,
%       else []), seeds, settings, y, returns, series (what the chains ran
%       on), kernel, threads (each chain's path step's), parameter_names and
%       beta_terms. The request's thin_paths, paths and keep, when it has
%       them, say which paths are kept, as svmh_fit's options do.
%   f = svmh_library('prepare_fit', data, dates, request)
%       The same made ready without running: all of f but the draws. For
%       worker processes, which take the settings as slots and the choices
%       apart ('single_chain', 'block_chain', 'returns_chain').
%
%
%   The model on the returns themselves (SVMH_FIT's 'tails', 'leverage',
%   'mean', 'regressors'). model is a struct of any of the fields tails
%   ('normal' | 't'), leverage (true | false), mean ('none' | 'constant' |
%   'ar1'), regressors (T x q, finite), regressor_names (a text a column),
%   nu_rate, nu_init, rho_a, rho_b, rho_init, beta_mean, beta_var (finite
%   numbers; the defaults of svmh --help); returns is a vector, NaN on a
%   missing day. Refusals: svmh:badModel (words, priors, leverage: not yet
%   sampled), svmh:badRegressors (rows other than T, a value not finite, a
%   constant column beside the mean's constant or another one),
%   svmh:shortSeries, svmh:nonFiniteSeries, the settings' and controls' own.
%   d = svmh_library('returns_design', returns, model)
%       The series the sampler takes (returns, with an AR(1) day that has no
%       previous return made missing), its regressors (the constant, the
%       previous return, then model.regressors), beta_terms (what each
%       beta_j multiplies), names (the draws' columns: phi, mu, sigma, nu,
%       rho, beta_0, ...), described_names and observed (days kept).
%   [param_draws, path_draws] = svmh_library('returns_chain', returns, model, settings, n_iter, n_burn, n_thin, seed, threads, choices)
%       One chain of the block kernel on the returns, as svmh --returns runs
%       chain i with seed + i - 1: the same draws, bit for bit; progress in
%       the console, Ctrl-C stops it as it stops svmh. threads (1 when left
%       out) are its path step's, the draws the same for any number; choices
%       (none when left out) as 'block_chain' takes them, priors by name too.
%   [h, returns, mean] = svmh_library('returns_forecast', returns, model, param_draws, last_h, H, seed)
%       The forecast stream of svmh --predict for that model (SVMH_PREDICT).
%       mean is each draw's mean of each day's return.
%   r = svmh_library('forecast_risk', h, mean, param_draws, model, k, levels)
%       Each forecast day's value at risk and expected shortfall, exact from
%       the draws' mixture (the model on the returns' laws; model [] the
%       model on y's of the demeaned return, with k): risk_levels (0.01 and
%       0.05 without levels, [] none), var and es (a row a day, a column a
%       level; a loss negative).
%   t = svmh_library('regressor_table', file)
%       A CSV table of regressors as svmh --regressors reads it: names,
%       values (a row a day) and dates (texts; {} without a date column).
%
%   Rolling forecasts out of sample (SVMH_ROLL, SVMH_COMPARE). series is a
%   struct of values (the returns, NaN on a missing day of a model on the
%   returns; or y), values_are_y (true: y fitted and scored as it is) and
%   dates ({} or one text a value); fit a struct of settings (the ten
%   slots), given (the names of the settings given by name: mu_init among
%   them, no window sets its own), n_iter, n_burn, n_thin, seed, chains,
%   kernel ('single' | 'block') and model ([] for the model on y, or a
%   struct of tails, leverage and mean as above); request a struct of from
%   and to (texts: a day's number or a date of the series; to '' for the
%   day before the last), step, window (0: all the days up to the origin)
%   and horizon. rows are columns a row an origin and day ahead: origin,
%   step, log_score, crps, pit, covered. Refusals name the option ('from',
%   'window', ...); an origin's window that its fit refuses raises
%   svmh:originFailed ("origin t: ...").
%   origins = svmh_library('roll_origins', series, fit, request)
%       The origins of the request, once the tool's checks of the whole
%       series, the settings and the controls have passed.
%   [rows, table] = svmh_library('roll', series, fit, request, threads, progress)
%       Every origin, threads at a time (0: one a processor), each in a
%       thread of its own; progress 0 shows nothing, 1 a line each origin
%       done, 2 one line redrawn ("svmh_roll: origins done 5/172, about 3 min
%       left"); Ctrl-C stops it as it stops svmh. table is the text of svmh
%       --roll-out (header origin,step,log_score,crps,pit,covered, its risk
%       columns, [,date]). Where the fit has risk levels (fit.risk_levels,
%       [] for none; 0.01 and 0.05 unless given) and the law is of a
%       return, rows also hold realised, risk_levels and var, es, tail_sd
%       and hit (a row a day, a column a level).
%   o = svmh_library('roll_origin', series, fit, request, t)
%       Origin t alone, the bits it gives in a roll: its rows (origin,
%       step, log_score, crps, pit, covered), seed (its first chain's) and
%       warning (its non-finite draws', or '').
%   table = svmh_library('roll_table', rows, dates)
%       The table of rows (origins increasing, each's days 1, 2, ...), the
%       scored days' dates from dates ({} or one text a day of the series).
%   text = svmh_library('roll_progress_text', done, total, seconds)
%       "origins done 5/172, about 3 min left".
%   text = svmh_library('time_left_text', done, total, seconds)
%       The time left at the pace of done parts of total in seconds, as
%       every progress line words it: "about 3 min left"; '' while nothing
%       is done and once all is.
%   rows = svmh_library('read_roll_table', text, name)
%       A roll's table as the tool writes it, as rows with date (a cell of
%       texts; {} without) and its risk columns as 'roll' gives them; name
%       is for the messages (svmh:badTable).
%   [rows, table, text, backtests] = svmh_library('compare_rolls', tables, names)
%       The models' rows (a cell) compared, a row a model and day ahead:
%       model, step, scored, log_score_sum, crps_mean, coverage, and
%       against the first model log_score_diff, diff_se, dm_statistic and
%       p_value (NaN for the first); table its CSV text, text the aligned
%       table (svmh:badComparison); backtests, of the rows with risk
%       columns, a row a model, day ahead and level: model, step, level,
%       days, hits, hit_rate, kupiec_lr, kupiec_p, independence_lr,
%       independence_p, conditional_lr, conditional_p, z2, z2_p.
%   d = svmh_library('cumulative_difference', rows_a, rows_b, step)
%       b's log score less a's on day step ahead, summed over the origins
%       both scored, in their order: d.origin and d.sum.
%   u = svmh_library('pit_uniformity', pit)
%       n, statistic and p_value of the Kolmogorov-Smirnov test of the PIT
%       values (NaN left out) against the uniform law.
%
%   The first input names the operation. A wrong call raises
%   svmh:badArgument. build_svmh builds it beside svmh and svmh_block.
