#ifndef SVMH_CSV_FIELDS_H
#define SVMH_CSV_FIELDS_H

// The one way the project splits a line of a CSV table into its fields: the
// series' and the regressors' tables and the tables of rolling forecasts are
// all read by it, so that what csv_field writes reads back the same in each.

#include <string>
#include <vector>

namespace svmh {

// The fields of one line as RFC 4180 writes them: separated by commas; a
// field in double quotes may hold commas, and "" inside it is one quote;
// space around a field is not part of it (inside the quotes it is kept); a
// quote inside an unquoted field is taken as it is. A quote must close on
// its own line, and only space may follow it. A line has one field more than
// the commas outside its quotes, so an empty line is one empty field.
// Throws std::invalid_argument starting with `where` ("data.csv line 3") and
// naming the field at fault by its number from 1.
[[nodiscard]] std::vector<std::string> split_csv_fields(const std::string& line,
                                                        const std::string& where);

}  // namespace svmh

#endif
