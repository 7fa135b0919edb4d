function octave_help()
% help svmh shows the help file that sits beside the module.
text = evalc('help svmh');
assert(! isempty(strfind(text, 'SVMH  Posterior draws')), text);
assert(! isempty(strfind(text, 'phi01_init')), text);
printf('octave_help: passed\n');
end
