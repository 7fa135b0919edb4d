function assert_error_id(f, id)
% Calls f and requires it to raise an error with the identifier id; the
% message of a wrong error is shown.
try
  f();
catch err
  assert(err.identifier, id, err.message);
  return;
end
error('expected an error %s', id);
end
