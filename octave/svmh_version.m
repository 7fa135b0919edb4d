function v = svmh_version()
% SVMH_VERSION  The version of svmh these functions belong to, as text.
%
%   v = svmh_version()     for example '0.1.0'; the tool prints the same
%                          with svmh --version
v = '0.1.0';
end
