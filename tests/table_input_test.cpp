// Series from CSV tables: the fields of a line, headers, columns by name or
// number, dates, prices; the choice of a table's columns that every front end
// makes.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <svmh/csv_fields.h>
#include <svmh/table_input.h>

using namespace svmh;

namespace {

std::string refusal(const std::string& text, const column_choice& choice) {
  try {
    parse_series_text(text, "s.csv", choice);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

// A front end's own words, so that a test sees them where they belong.
const column_option_words words{"col=", "col='NAME'", "when=", "when='NAME'", "rename one"};

std::string chosen_or_refusal(const std::vector<std::string>& names, const column_choice& choice,
                              std::optional<std::size_t> not_series = std::nullopt) {
  try {
    const table_columns c = choose_table_columns(names, choice, "data", words, not_series);
    return std::to_string(c.series) + " " + (c.dates ? std::to_string(*c.dates) : "-");
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

}  // namespace

// The one splitter of every table the project reads, on the lines where a
// slip would move a field: the fields joined by '|', or the refusal.
TEST(CsvFields, SplitAsRfc4180WritesThem) {
  const auto split = [](const std::string& line) {
    try {
      const std::vector<std::string> fields = split_csv_fields(line, "t.csv line 2");
      std::string joined = fields[0];
      for (std::size_t i = 1; i < fields.size(); ++i) {
        joined += "|" + fields[i];
      }
      return joined;
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
  };
  const std::pair<std::string, std::string> cases[] = {
      {"a,b,", "a|b|"},  // a comma at the end leaves an empty field
      {",", "|"},
      {" a , b\t\r", "a|b"},                       // space around a field is not part of it
      {"\" a, b \" ,c", " a, b |c"},               // inside the quotes it is
      {"\"say \"\"hi\"\"\",\"\"", "say \"hi\"|"},  // "" is one quote; "" alone is empty
      {"4 \"Jan\" 2024,x", "4 \"Jan\" 2024|x"},    // a quote inside a plain field as it is
      {"a,\"b,c", "t.csv line 2 field 2 opens a double quote that is never closed"},
      {"a,\"b\"\"", "t.csv line 2 field 2 opens a double quote that is never closed"},
      {"\"a\" b,c", "t.csv line 2 field 1 has text after its closing double quote"},
  };
  for (const auto& [line, fields] : cases) {
    EXPECT_EQ(split(line), fields) << line;
  }
}

// The rule itself, on names alone: the series and the dates ("series dates",
// "-" for none), or the refusal in the front end's words.
TEST(TableColumns, ChosenByNameOrRefusedInTheFrontEndsWords) {
  struct chosen {
    std::vector<std::string> names;
    column_choice choice;
    std::optional<std::size_t> not_series;
    std::string expected;
  };
  const std::vector<std::string> prices = {"time", "DAX", "SMI"};
  const chosen cases[] = {
      {prices, {"SMI", ""}, {}, "2 0"},
      {prices, {"smi", ""}, {}, "2 0"},    // any case, when one name matches
      {{"a", "A"}, {"A", ""}, {}, "1 -"},  // the exact name first
      {{"Date", "x"}, {}, {}, "1 0"},
      {{"x", "TIME"}, {}, {}, "0 1"},                 // the dates where they stand
      {{"date", "time", "x"}, {"x", ""}, {}, "2 0"},  // the first of date and time
      {{"day", "x", "y"}, {"x", "day"}, {}, "1 0"},
      {{"day", "x", "y"},
       {"", "Day"},
       {},
       "data has columns day, x, y: choose the series with col='NAME'"},
      {{"", "x"}, {}, {}, "data has columns \"\", x: choose the series with col='NAME'"},
      {{"", "x"}, {}, 0, "1 -"},  // the column that holds no series is never the one left
      {{"", "time", "x"}, {}, 0, "2 1"},
      {{"", "x"},
       {"", "x"},
       0,
       "data has no column for the series besides its dates (its columns: \"\", x)"},
      {{}, {}, {}, "data has no column for the series besides its dates (its columns: none)"},
      {prices, {"FTSE", ""}, {}, "data has no column 'FTSE' (its columns: time, DAX, SMI)"},
      {{"DAX", "dax", "x"},
       {"Dax", ""},
       {},
       "data has more than one column named 'Dax' in some case (DAX, dax): give the name exactly"},
      {{"DAX", "x", "DAX"},
       {"DAX", ""},
       {},
       "data has 2 columns named 'DAX' (columns 1 and 3), so col= cannot tell them apart: rename "
       "one"},
      {{"d", "x", "d"},
       {"x", "d"},
       {},
       "data has 2 columns named 'd' (columns 1 and 3), so when= cannot tell them apart: rename "
       "one"},
      {{"x", "Time", "time", "TIME"},
       {"x", ""},
       {},
       "data has 3 columns named time in some case (Time, time, TIME: columns 2, 3 and 4): choose "
       "the dates with when='NAME'"},
      {{"date", "x"}, {"Date", ""}, {}, "data: the series' column date is also the date column"},
      {{"x", "y"}, {"x", "x"}, {}, "data: the series' column x is also the date column"},
      // Case is the letters A-Z: the bytes of other letters (UTF-8's É and é
      // here) are compared as they are.
      {{"\xC3\x89", "x"},
       {"\xC3\xA9", ""},
       {},
       "data has no column '\xC3\xA9' (its columns: \xC3\x89, x)"},
      // Control characters are written out, and a name shown as CSV writes it.
      {{"time", "a\x1b[2Jb", "c\nd", " e", "f,g"},
       {},
       {},
       "data has columns time, a\\x1b[2Jb, c\\nd, \" e\", \"f,g\": choose the series with "
       "col='NAME'"},
      {{"time", "x"}, {"a\tb", ""}, {}, "data has no column 'a\\tb' (its columns: time, x)"},
  };
  for (const chosen& c : cases) {
    EXPECT_EQ(chosen_or_refusal(c.names, c.choice, c.not_series), c.expected)
        << c.choice.column << " / " << c.choice.date_column;
  }
}

// Each shape of first line the header rule decides, and what is read from it.
TEST(TableInput, ColumnsByNameOrNumberWithTheirDates) {
  struct accepted {
    std::string text;
    column_choice choice;
    std::vector<double> values;
    std::vector<std::string> dates;
    std::string name;
  };
  const std::string prices = "time,DAX,SMI\n1991.5,10,20\n1991.6,11,22\n";
  const std::vector<std::string> two_days = {"2020-01-02", "2020-01-03"};
  const std::vector<accepted> cases = {
      {"1\n2.5\n\n-3\n", {}, {1, 2.5, -3}, {}, ""},                  // numbers alone
      {"ret\n1\n-2\n", {}, {1, -2}, {}, "ret"},                      // a header of one name
      {"\"DAX\"\n1\n-2\n", {}, {1, -2}, {}, "DAX"},                  // one quoted name
      {prices, {"SMI", ""}, {20, 22}, {"1991.5", "1991.6"}, "SMI"},  // time is a date column
      {prices, {"dax", ""}, {10, 11}, {"1991.5", "1991.6"}, "DAX"},  // any case, when unique
      {"Date,\"Close\"\n\"2020-01-02\",5\r\n2020-01-03 , 6\n",
       {},
       {5, 6},
       two_days,
       "Close"},                                  // quotes, CRLF, space, the one column left
      {"1,2\n3,4\n", {"2", ""}, {2, 4}, {}, ""},  // no header: columns numbered from 1
      {"day,x\n1,5\n2,6\n", {"x", "day"}, {5, 6}, {"1", "2"}, "x"},
      {"\xEF\xBB\xBF"
       "date,x\n1,5\n",
       {},
       {5},
       {"1"},
       "x"},  // a byte-order mark first
      // A numeric name makes a header (a Tokyo ticker), by itself or asked for.
      {"date,7203\n2020-01-02,2510\n2020-01-03,2525.5\n", {}, {2510, 2525.5}, two_days, "7203"},
      {"date,7203,9984\n2020-01-02,2510,6200\n2020-01-03,2525.5,6190\n",
       {"9984", ""},
       {6200, 6190},
       two_days,
       "9984"},
      // Numbers alone on the first line are data, whatever they were meant to be.
      {"7203,9984\n2510,6200\n", {"1", ""}, {7203, 2510}, {}, ""},
      // A quoted comma stays in its field, in the header and in the data.
      {"date,\"DAX, index\",SMI\n2020-01-02,10,20\n2020-01-03,11,21\n",
       {"DAX, index", ""},
       {10, 11},
       two_days,
       "DAX, index"},
      {"date,DAX\n\"Jan 2, 2020\",10\n\"Jan 3, 2020\",11\n",
       {},
       {10, 11},
       {"Jan 2, 2020", "Jan 3, 2020"},
       "DAX"},
      {"date , \"say \"\"hi\"\"\" \n2020-01-02, \"10\"\n", {}, {10}, {"2020-01-02"}, "say \"hi\""},
      // pandas' unnamed index: the dates, unless a column is named date or time.
      {",DAX\n2020-01-02,10\n2020-01-03,11\n", {}, {10, 11}, two_days, "DAX"},
      {",date,DAX\n0,2020-01-02,10\n1,2020-01-03,11\n", {}, {10, 11}, two_days, "DAX"},
      {",DAX,SMI\n2020-01-02,10,20\n2020-01-03,11,21\n", {"SMI", ""}, {20, 21}, two_days, "SMI"},
      // Without a header, a first column of ISO dates is the dates.
      {"1991-07-01,1628.75\n1991-07-02,1613.63\n",
       {},
       {1628.75, 1613.63},
       {"1991-07-01", "1991-07-02"},
       ""},
      {"2020-01-02T09:30:00.5+01:00,5\n2020-01-02 09:31Z,6\n",
       {},
       {5, 6},
       {"2020-01-02T09:30:00.5+01:00", "2020-01-02 09:31Z"},
       ""},
      // A name two columns share is no obstacle when neither is asked for.
      {"date,DAX,DAX,SMI\n2020-01-02,1,2,3\n", {"SMI", ""}, {3}, {"2020-01-02"}, "SMI"},
      {"date,time,price\n2020-01-02,09:30,5\n", {"price", ""}, {5}, {"2020-01-02"}, "price"},
      // The dates' column where it stands: last, in the middle, behind the index.
      {"DAX,date\n10,2020-01-02\n11,2020-01-03\n", {}, {10, 11}, two_days, "DAX"},
      {"DAX,Date,SMI\n10,2020-01-02,20\n11,2020-01-03,21\n",
       {"SMI", ""},
       {20, 21},
       two_days,
       "SMI"},
      {"DAX,time,SMI\n10,1991.5,20\n11,1991.6,21\n",
       {"DAX", ""},
       {10, 11},
       {"1991.5", "1991.6"},
       "DAX"},
      {",DAX,date\n0,10,2020-01-02\n1,11,2020-01-03\n", {}, {10, 11}, two_days, "DAX"},
      {"x,y,when\n1,2,d1\n3,4,d2\n", {"y", "when"}, {2, 4}, {"d1", "d2"}, "y"},
      {"x,when,y\n1,d1,2\n3,d2,4\n", {"x", "when"}, {1, 3}, {"d1", "d2"}, "x"},
      // Without a header only a first column of ISO dates is the dates.
      {"5,2020-01-02\n6,2020-01-03\n", {"1", ""}, {5, 6}, {}, ""},
      // Without a header, columns by number: leading zeros, the dates too.
      {"1,2\n3,4\n", {"02", ""}, {2, 4}, {}, ""},
      {"5,2020-01-02\n6,2020-01-03\n", {"", "2"}, {5, 6}, two_days, ""},
      {"2020-01-02,5,7\n2020-01-03,6,8\n", {"003", ""}, {7, 8}, two_days, ""},
  };
  for (const accepted& c : cases) {
    series_input in;
    try {
      in = parse_series_text(c.text, "s.csv", c.choice);
    } catch (const std::invalid_argument& e) {
      ADD_FAILURE() << c.text << " refused: " << e.what();
      continue;
    }
    EXPECT_EQ(arma::conv_to<std::vector<double>>::from(in.values), c.values) << c.text;
    EXPECT_EQ(in.dates, c.dates) << c.text;
    EXPECT_EQ(in.name, c.name) << c.text;
    EXPECT_EQ(in.table, c.text != "1\n2.5\n\n-3\n") << c.text;
  }
}

TEST(TableInput, RefusalsNameTheLineOrTheColumns) {
  struct refused {
    std::string text;
    column_choice choice;
    std::string message;  // "(accepted)" for none
  };
  const std::string prices = "time,DAX,SMI\n1991.5,10,20\n1991.6,11,x\n";
  const refused cases[] = {
      {prices, {}, "s.csv has columns time, DAX, SMI: choose the series with --column NAME"},
      {prices, {"SMI", ""}, "s.csv line 3 column SMI 'x' is not a number"},
      {prices, {"FTSE", ""}, "s.csv has no column 'FTSE' (its columns: time, DAX, SMI)"},
      {"a,A\n1,2\n", {"a", ""}, "(accepted)"},  // exact name first
      {"a,A\n1,2\n", {"b", ""}, "s.csv has no column 'b' (its columns: a, A)"},
      {"DAX,dax\n1,2\n",
       {"Dax", ""},
       "s.csv has more than one column named 'Dax' in some case (DAX, dax): give the name exactly"},
      {"x,y\n1,2\n3\n", {"y", ""}, "s.csv line 3 has 1 fields, but the first line has 2"},
      {"1,2\n", {"3", ""}, "s.csv has no header line, so its columns are numbered 1 to 2, not '3'"},
      {"1,2\n", {"", "x"}, "s.csv has no header line, so its columns are numbered 1 to 2, not 'x'"},
      {"1,2\n",
       {"+1", ""},
       "s.csv has no header line, so its columns are numbered 1 to 2, not '+1'"},
      {"1,2\n",
       {"a", "0"},
       "s.csv has no header line, so its columns are numbered 1 to 2, not '0'"},
      {"1,2,3\n", {}, "s.csv has columns 1, 2, 3: choose the series with --column NAME"},
      {"2020-01-02,5\n",
       {"1", ""},
       "s.csv: the series' column 1 is also the date column"},  // the ISO dates' column
      {"date,a\x01"
       "b,c\n2020-01-02,1,2\n",
       {},
       "s.csv has columns date, a\\x01b, c: choose the series with --column NAME"},
      {",date,DAX,SMI\n0,2020-01-02,10,20\n",
       {},
       "s.csv has columns \"\", date, DAX, SMI: choose the series with --column NAME"},
      {"ret\n", {}, "s.csv holds no observation"},
      {"date,x\n1,2\n", {"date", ""}, "s.csv: the series' column date is also the date column"},
      {"date\n2020-01-02\n",
       {},
       "s.csv has no column for the series besides its dates (its columns: date)"},
      // Quotes as RFC 4180 writes them, or the line where they are not.
      {"date,\"DAX, index,SMI\n2020-01-02,10,20\n",
       {},
       "s.csv line 1 field 2 opens a double quote that is never closed"},
      {"date,DAX\n\n\"2020-01-02,10\n",
       {},
       "s.csv line 3 field 1 opens a double quote that is never closed"},
      {"date,\"DAX\" index\n2020-01-02,10\n",
       {},
       "s.csv line 1 field 2 has text after its closing double quote"},
      {"date,\"DAX, index\"\n2020-01-02,x\n",
       {},
       "s.csv line 2 column \"DAX, index\" 'x' is not a number"},
      {",DAX,SMI\n0,1,2\n",
       {},
       "s.csv has columns \"\", DAX, SMI: choose the series with --column NAME"},
      // A name that matches two columns is refused, not read from the first.
      {"date,DAX,DAX\n2020-01-02,1,2\n",
       {"DAX", ""},
       "s.csv has 2 columns named 'DAX' (columns 2 and 3), so --column cannot tell them apart: "
       "rename one in the header line"},
      {"Date,date,DAX\n2020-01-02,2020-01-02,1\n",
       {"DAX", ""},
       "s.csv has 2 columns named date in some case (Date, date: columns 1 and 2): choose the "
       "dates with --date-column NAME"},
      {"Date,date,DAX\n2020-01-02,2020-01-02,1\n", {"DAX", "date"}, "(accepted)"},
      {"date,x,date\n2020-01-02,1,2020-01-02\n",
       {"x", "date"},
       "s.csv has 2 columns named 'date' (columns 1 and 3), so --date-column cannot tell them "
       "apart: rename one in the header line"},
      // A first value that is not a number, named by its line and column.
      {"date,DAX\n2020-01-02,abc\n2020-01-03,11\n",
       {},
       "s.csv line 2 column DAX 'abc' is not a number"},
      {"DAX,date\n\"1,5\",2020-01-02\n", {}, "s.csv line 2 column DAX '1,5' is not a number"},
      {"DAX,date,SMI\n10,2020-01-02,x\n",
       {"SMI", ""},
       "s.csv line 2 column SMI 'x' is not a number"},
      // A file of numbers alone keeps its own refusals.
      {"1\n0x10\n", {}, "s.csv line 2 '0x10' is not a number"},
      {"0x10\n1\n", {}, "s.csv line 1 '0x10' is not a number"},
      {"", {}, "s.csv holds no observation"},
  };
  for (const refused& c : cases) {
    EXPECT_EQ(refusal(c.text, c.choice), c.message) << c.text;
  }
}
