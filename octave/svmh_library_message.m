% SVMH_LIBRARY_MESSAGE  A message of the library module without the name the host puts before it.
%
%   message = svmh_library_message(message) drops a leading 'svmh_library: ',
%   so that a user function can put its own name before the library's words.

function message = svmh_library_message(message)
message = regexprep(message, '^svmh_library: ', '');
end
