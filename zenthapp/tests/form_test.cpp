#include "zenthapp/form.h"

#include <map>

#include "record_fixture.h"

namespace zenth {
namespace {

// The keys of a whole form run: each answer typed, then Enter.
std::vector<pc::HeadlessEvent> Typed(const std::vector<std::string>& answers) {
  std::vector<pc::HeadlessEvent> keys;
  for (const std::string& a : answers) {
    for (char c : a) keys.emplace_back(pc::BiosKey{static_cast<uint8_t>(c), 0});
    keys.emplace_back(pc::BiosKey{13, 0x1C});
  }
  return keys;
}

// How many keys are left when answer i (0-based, asking order) begins.
size_t KeysFrom(const std::vector<std::string>& answers, size_t i) {
  size_t n = 0;
  for (; i < answers.size(); ++i) n += answers[i].size() + 1;
  return n;
}

size_t FieldCount(const ApplicationForm& form) { return form.questions.size() + kFreeTextLines; }

std::string Line(const std::vector<std::string>& fields) { return testing::RecordLine(fields); }

class Form : public testing::InTempDir {
 protected:
  int Fill(const ApplicationForm& form, const std::vector<std::string>& answers) {
    return Run(Typed(answers), [&] { RunForm(form); });
  }
  // The answers as asked: q1, q2 ... then f1 ... f10.
  static std::vector<std::string> Numbered(const ApplicationForm& form) {
    std::vector<std::string> a;
    for (size_t i = 1; i <= form.questions.size(); ++i) a.push_back("q" + std::to_string(i));
    for (int i = 1; i <= kFreeTextLines; ++i) a.push_back("f" + std::to_string(i));
    return a;
  }
};

struct RecordCase {
  const char* name;
  const ApplicationForm& (*form)();
  std::vector<std::string> typed;   // in asking order; empty: Enter everywhere
  std::vector<std::string> stored;  // in record order
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Empty(size_t n) { return std::vector<std::string>(n); }

std::vector<std::string> Seq(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class FormRecord : public Form, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(FormRecord, HoldsTheAnswersInRecordOrder) {
  const RecordCase& c = GetParam();
  const ApplicationForm& form = c.form();
  std::vector<std::string> typed = c.typed.empty() ? Empty(FieldCount(form)) : c.typed;
  ASSERT_EQ(typed.size(), FieldCount(form));
  EXPECT_EQ(Fill(form, typed), 0);
  std::string bytes = Slurp(std::string(form.file_name));
  EXPECT_EQ(bytes, Line(c.stored));
  EXPECT_EQ(Names(), std::set<std::string>{std::string(form.file_name)});
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormRecord,
    ::testing::Values(
        RecordCase{"ArtistAllEmpty", ArtistForm, {}, Empty(27)},
        RecordCase{"CourierAllEmpty", CourierForm, {}, Empty(26)},
        RecordCase{"ArtistAskingOrder", ArtistForm, Join({Seq("q", 1, 17), Seq("f", 1, 10)}),
                   Join({Seq("q", 1, 17), Seq("f", 1, 10)})},
        // W, X, Y, Z at questions 13-16 stand as X, Z, Y, W.
        RecordCase{"CourierOrder", CourierForm,
                   Join({Seq("q", 1, 12), {"W", "X", "Y", "Z"}, Seq("f", 1, 10)}),
                   Join({Seq("q", 1, 12), {"X", "Z", "Y", "W"}, Seq("f", 1, 10)})},
        RecordCase{"QuotesCommasControls", ArtistForm,
                   Join({{"say \"hi\"", "a,b", std::string("\x1A\x01", 2)}, Empty(24)}),
                   Join({{"say \"hi\"", "a,b", std::string("\x1A\x01", 2)}, Empty(24)})}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

TEST_F(Form, LongestAnswersEverywhere) {
  struct {
    const ApplicationForm& form;
    size_t bytes;
  } cases[] = {{ArtistForm(), 6967}, {CourierForm(), 6709}};
  for (const auto& c : cases) {
    std::vector<std::string> typed(FieldCount(c.form), std::string(255, 'w'));
    typed[0] += "xyz";  // past the limit: only bells
    EXPECT_EQ(Fill(c.form, typed), 0);
    std::string bytes = Slurp(std::string(c.form.file_name));
    EXPECT_EQ(bytes.size(), c.bytes) << c.form.file_name;
    EXPECT_EQ(bytes, Line(std::vector<std::string>(FieldCount(c.form), std::string(255, 'w'))));
  }
}

// Every answer starts on the first dot after its label's colon, in the
// order of the form's table, and the free-text lines at column 2 of rows
// 10-19; the title stands on row 1 where the form data puts it.
TEST_F(Form, AsksEachQuestionAtItsPlace) {
  for (const ApplicationForm* form : {&ArtistForm(), &CourierForm()}) {
    // The last cursor seen while a given number of keys was left: where each
    // answer waited for its Enter.
    std::map<size_t, pc::Cursor, std::greater<>> waiting;
    std::map<size_t, std::string> marks;  // the two cells at the cursor's left and under it
    pc::HeadlessFrontend* fe = nullptr;
    std::string title_seen;
    auto events = Typed(Empty(FieldCount(*form)));
    pc::M().on_quit = nullptr;
    auto front = std::make_unique<pc::HeadlessFrontend>();
    fe = front.get();
    fe->script.assign(events.begin(), events.end());
    fe->on_present = [&] {
      const pc::Cursor& c = pc::M().text.cursor;
      waiting[fe->script.size()] = c;
      marks[fe->script.size()] = c.col > 1 ? Text(c.row, c.col - 1, 2) : Text(c.row, c.col, 1);
      if (fe->script.size() == events.size())
        title_seen = Text(1, form->title_column, static_cast<int>(form->title.size()));
    };
    ASSERT_EQ(pc::RunProgram(std::move(front), [&] { RunForm(*form); }), 0);
    ASSERT_EQ(waiting.size(), FieldCount(*form) + 1);  // and once after the last Enter
    auto it = waiting.begin();
    for (const FormField& q : form->questions) {
      EXPECT_EQ(it->second.row, q.row) << form->file_name;
      EXPECT_EQ(it->second.col, q.column) << form->file_name << " row " << q.row;
      EXPECT_EQ(marks[it->first], ":.") << form->file_name << " row " << q.row;
      ++it;
    }
    for (int line = 0; line < kFreeTextLines; ++line, ++it) {
      EXPECT_EQ(it->second.row, kFreeTextFirstRow + line);
      EXPECT_EQ(it->second.col, kFreeTextColumn);
      EXPECT_EQ(marks[it->first], "[.");
    }
    EXPECT_EQ(title_seen, form->title);
    EXPECT_EQ(form->title_column + static_cast<int>(form->title.size()) - 1, 80);
  }
}

// What the free-text page leaves: the header on rows 1-5, nothing of the
// answers on rows 6-22, and the spill of a long last answer on row 23.
TEST_F(Form, FreeTextPageCoversTheQuestionsOnly) {
  std::vector<std::string> typed = Numbered(ArtistForm());
  std::string last(50, 'L');  // row 22 from column 45: 36 there, 14 on row 23
  typed[16] = last;
  std::vector<std::string> header, page;
  auto events = Typed(typed);
  auto front = std::make_unique<pc::HeadlessFrontend>();
  pc::HeadlessFrontend* fe = front.get();
  fe->script.assign(events.begin(), events.end());
  // The last present before a key is taken shows the screen as the user
  // sees it while that answer waits.
  fe->on_present = [&] {
    if (fe->script.size() == KeysFrom(typed, 0)) {
      header.clear();
      for (int r = 1; r <= 5; ++r) header.push_back(Row(r));
    }
    if (fe->script.size() == KeysFrom(typed, 17)) {
      page.clear();
      for (int r = 1; r <= 25; ++r) page.push_back(Row(r));
    }
  };
  ASSERT_EQ(pc::RunProgram(std::move(front), [] { RunForm(ArtistForm()); }), 0);
  ASSERT_EQ(page.size(), 25u);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(page[r], header[r]) << "row " << r + 1;
  for (int r = 6; r <= 22; ++r) {
    EXPECT_EQ(page[r - 1].find('q'), std::string::npos) << "row " << r;
    EXPECT_EQ(page[r - 1].find('L'), std::string::npos) << "row " << r;
  }
  EXPECT_EQ(page[22].substr(0, 15), std::string(14, 'L') + " ");
}

TEST_F(Form, LongCourierAnswerRunsOntoTheNextLabel) {
  std::vector<std::string> typed = Numbered(CourierForm());
  typed[13] = std::string(25, 'V');  // row 19 from column 60: 21 there, 4 on row 20
  std::string row20;
  pc::Cursor q15{};
  auto events = Typed(typed);
  auto front = std::make_unique<pc::HeadlessFrontend>();
  pc::HeadlessFrontend* fe = front.get();
  fe->script.assign(events.begin(), events.end());
  fe->on_present = [&] {
    if (fe->script.size() == KeysFrom(typed, 14)) {
      row20 = Text(20, 1, 8);
      q15 = pc::M().text.cursor;
    }
  };
  ASSERT_EQ(pc::RunProgram(std::move(front), [] { RunForm(CourierForm()); }), 0);
  EXPECT_EQ(row20, "VVVVyou ");  // over "can you call ..."
  EXPECT_EQ(q15.row, 20);
  EXPECT_EQ(q15.col, 34);
  EXPECT_NE(Slurp("COURIER.APP").find("\"" + std::string(25, 'V') + "\""), std::string::npos);
}

TEST_F(Form, FormsKeepToTheirOwnFiles) {
  ASSERT_EQ(Fill(ArtistForm(), Join({{"first"}, Empty(26)})), 0);
  ASSERT_EQ(Fill(CourierForm(), Join({{"courier"}, Empty(25)})), 0);
  std::string courier = Slurp("COURIER.APP");
  ASSERT_EQ(Fill(ArtistForm(), Join({{"second"}, Empty(26)})), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), Line(Join({{"second"}, Empty(26)})));
  EXPECT_EQ(Slurp("COURIER.APP"), courier);
  std::string artist = Slurp("ARTIST.APP");
  ASSERT_EQ(Fill(CourierForm(), Empty(26)), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), artist);
  EXPECT_EQ(Slurp("COURIER.APP"), Line(Empty(26)));
  EXPECT_EQ(Names(), (std::set<std::string>{"ARTIST.APP", "COURIER.APP"}));
}

// The file is written to the current directory, whatever the program's own.
TEST_F(Form, WritesToTheCurrentDirectory) {
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  std::filesystem::current_path(dir_ + "/elsewhere");
  ASSERT_EQ(Fill(ArtistForm(), Empty(27)), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), Line(Empty(27)));
  std::filesystem::current_path(dir_);
  EXPECT_FALSE(Exists("ARTIST.APP"));
}

TEST_F(Form, BreakDuringAQuestionKeepsBothEarlierRecords) {
  ASSERT_EQ(Fill(ArtistForm(), Join({{"artist"}, Empty(26)})), 0);
  ASSERT_EQ(Fill(CourierForm(), Join({{"courier"}, Empty(25)})), 0);
  std::string artist = Slurp("ARTIST.APP"), courier = Slurp("COURIER.APP");
  auto events = Typed({"handle", "name"});
  events.emplace_back(pc::BiosKey{'x', 0});
  events.emplace_back(pc::kCtrlBreak);
  bool returned = false;
  EXPECT_EQ(Run(events,
                [&] {
                  RunCourierForm();
                  returned = true;
                }),
            0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(Text(8, 23, 8), "x*Break*");
  EXPECT_EQ(Slurp("ARTIST.APP"), artist);
  EXPECT_EQ(Slurp("COURIER.APP"), courier);
}

}  // namespace
}  // namespace zenth
