// ZENTHAPP killed at random moments of an artist form run, a few hundred
// times: after every kill ARTIST.APP holds the earlier complete record or
// the new one (or stays absent or empty where there was none), never part
// of one, and a temporary file a SIGKILL left behind is gone after the next
// run that replaces the record.
//
// With --in-place each copy runs in a folder where no file can be made (as
// an unprivileged user when the loop runs as root), so the record is
// rewritten in place. There a SIGKILL in the moment between the rewrite and
// the cut to the new length may leave the new record followed by the rest
// of the earlier, longer one; the loop counts that apart. A signal the
// program catches must leave a whole record there as well.
//
// Several copies run side by side, each in a directory of its own, driven
// from one thread. Each copy goes to the form as a user who types ahead
// would: once the title shows, the pause key, Enter for the artist form and
// all 27 answers are sent at once. Most kills fall within a few
// milliseconds of the last Enter, where the record is written, flushed and
// renamed; the rest anywhere from the start of the program on.
//
//   record_kill_loop [--kills=N] [--jobs=K] [--seed=S] [--in-place] [gtest flags]
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
  int kills = 60;
  int jobs = 6;
  uint64_t seed = 0;
  bool seed_given = false;
  bool in_place = false;
};
Options g_options;

constexpr int kStartMs = 20000;  // program start to the last question ready
constexpr int kExitMs = 10000;   // a kill to the end of the process
// Kills spread over the whole run land up to this long after the start.
constexpr int kWholeRunMs = 2600;
// The record's flush and its rename each take this much longer in the
// loop's copies (slow_commit.cpp), so that the replacement takes some
// milliseconds even where the disk flushes at once.
constexpr int kSlowCommitUs = 3000;
// Kills near the commit land this long after the last Enter at most: before
// the Enter is read, while the record is written, flushed and renamed, and
// after.
constexpr int kCommitWindowUs = 10000;

const char* const kName = "ARTIST.APP";

// One of the two complete records the runs alternate between.
struct Record {
  std::vector<std::string> answers;  // 17 questions, then 10 free-text lines
  std::string Keys(bool with_last_enter) const {
    std::string keys;
    for (size_t i = 0; i < answers.size(); ++i) {
      keys += answers[i];
      if (i + 1 < answers.size() || with_last_enter) keys += '\r';
    }
    return keys;
  }
  std::string Line() const { return zenth::testing::RecordLine(answers); }
};

Record MakeRecord(const std::string& word, size_t pad) {
  Record r;
  for (int i = 0; i < 27; ++i)
    r.answers.push_back(word + " " + std::to_string(i) + std::string(pad, word[0]));
  r.answers.back() = word + " end";
  return r;
}

const Record& RecordOf(int which) {
  static const Record records[2] = {MakeRecord("red", 2), MakeRecord("blue", 40)};
  return records[which];
}

std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the record file holds, in words: absent, empty, red, blue or partial.
std::string Describe(const std::optional<std::string>& content) {
  if (!content) return "absent";
  if (content->empty()) return "empty";
  for (int w = 0; w < 2; ++w)
    if (*content == RecordOf(w).Line()) return w == 0 ? "red" : "blue";
  return "partial (" + std::to_string(content->size()) + " bytes)";
}

// The new record over the start of an earlier, longer one, not yet cut to
// its length: what a SIGKILL between the two steps of a rewrite in place
// can leave.
bool NewOverEarlier(const std::optional<std::string>& content, const std::string& fresh,
                    const std::optional<std::string>& earlier) {
  return content && earlier && earlier->size() > fresh.size() &&
         *content == fresh + earlier->substr(fresh.size());
}

// Where a process that does not end is waiting, from /proc: the system
// call (number and arguments) and the kernel function.
std::string WhereIs(pid_t pid) {
  std::string base = "/proc/" + std::to_string(pid) + "/", call, wchan;
  std::getline(std::ifstream(base + "syscall"), call);
  std::getline(std::ifstream(base + "wchan"), wchan);
  return "system call " + call.substr(0, call.find(' ', call.find(' ') + 1)) + " (" + wchan + ")";
}

const char* SignalName(int sig) {
  return sig == SIGKILL ? "SIGKILL" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// One kill: which signal, and when.
struct Case {
  int index = 0;
  int sig = SIGTERM;
  bool near_commit = false;   // else anywhere in the run
  bool remove_first = false;  // the run starts without a record file
  int delay_us = 0;           // after the last Enter, or after the start
  bool closing = false;       // no kill before the commit: checks the clean-up
};

std::vector<Case> MakeCases(uint64_t seed, int count) {
  std::mt19937_64 rng(seed);
  const int signals[] = {SIGTERM, SIGHUP, SIGKILL};
  std::vector<Case> cases;
  for (int i = 0; i < count; ++i) {
    Case c;
    c.index = i;
    c.sig = signals[rng() % 3];
    c.near_commit = rng() % 100 < 70;
    c.remove_first = rng() % 100 < 15;
    c.delay_us = c.near_commit ? static_cast<int>(rng() % kCommitWindowUs)
                               : static_cast<int>(rng() % (kWholeRunMs * 1000));
    cases.push_back(c);
  }
  return cases;
}

struct Tally {
  std::map<std::string, int> outcomes;  // "SIGKILL near the commit: old" ...
  std::map<std::string, int> starts;    // what the file held before the run
  int during_commit = 0;                // kills sent while a temporary file was there
  int old_kept = 0, new_written = 0;
  int new_over_earlier = 0;  // SIGKILLs between an in-place rewrite and its cut
  int temps_left = 0;        // SIGKILLs caught between the temporary file and the rename
  int temps_removed = 0;     // ... whose temporary file the next complete run removed
  int default_deaths = 0;    // a signal before the handlers were installed
  std::vector<std::string> failures;
  double busy_ms = 0;
  int runs = 0;
};

enum class Step { kIdle, kWaitTitle, kWaitReady, kArmed, kReaping, kDone };

// One copy of the program at a time in one directory, running its share of
// the cases one after the other; what a run leaves is the next one's start.
class Slot {
 public:
  Slot(fs::path dir, std::vector<Case> cases, Tally* tally)
      : dir_(std::move(dir)), cases_(std::move(cases)), tally_(tally) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (g_options.in_place) {
      // The record is there from the start, writable by the copies; the
      // folder lets nobody make a file.
      { std::ofstream(dir_ / kName); }
      chmod((dir_ / kName).c_str(), 0666);
      chmod(dir_.c_str(), 0555);
    }
  }
  ~Slot() {
    session_.reset();
    std::error_code ec;
    chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_, ec);
  }

  bool Done() const { return step_ == Step::kDone; }
  // The time of the next kill, if one is armed.
  std::optional<Clock::time_point> Deadline() const {
    if (step_ == Step::kWaitTitle || step_ == Step::kWaitReady || step_ == Step::kArmed)
      return kill_at_;
    return std::nullopt;
  }

  void Advance() {
    auto now = Clock::now();
    switch (step_) {
      case Step::kIdle: Begin(); return;
      case Step::kWaitTitle:
      case Step::kWaitReady:
        session_->Pump(0);
        if (now >= kill_at_) return Kill();
        if (now - started_ > std::chrono::milliseconds(kStartMs))
          return Fail("the form's last line was not reached in time");
        if (step_ == Step::kWaitTitle && TitleShown()) {
          session_->Send(std::string(" \r") + Typed().Keys(!case_.near_commit || case_.closing));
          step_ = case_.near_commit || case_.closing ? Step::kWaitReady : Step::kArmed;
        } else if (step_ == Step::kWaitReady && LastLineReady()) {
          session_->Send("\r");
          kill_at_ =
              Clock::now() + std::chrono::microseconds(case_.closing ? 400000 : case_.delay_us);
          step_ = Step::kArmed;
        }
        return;
      case Step::kArmed:
        if (now >= kill_at_) return Kill();
        session_->Pump(0);
        return;
      case Step::kReaping: {
        // The terminal goes on reading: what the program writes on its way
        // out must not fill the pty and hold it.
        session_->Pump(0);
        auto status = session_->WaitExit(0);
        if (status) return Check(*status);
        if (now - killed_ > std::chrono::milliseconds(kExitMs)) {
          Fail(std::string("no end ") + std::to_string(kExitMs) + " ms after " +
               SignalName(case_.sig) + "; in " + WhereIs(session_->pid()));
        }
        return;
      }
      case Step::kDone: return;
    }
  }

 private:
  const Record& Typed() const { return RecordOf(typed_); }

  void Begin() {
    if (next_ == cases_.size()) {
      if (!temps_pending_) {
        step_ = Step::kDone;
        return;
      }
      // A temporary file is still there: one more run, killed only once the
      // record is in place, must have removed it.
      Case c;
      c.index = -1;
      c.sig = SIGTERM;
      c.closing = true;
      cases_.push_back(c);
    }
    case_ = cases_[next_++];
    if (g_options.in_place) case_.remove_first = false;  // nothing can be made there
    if (case_.remove_first) fs::remove(dir_ / kName);
    before_ = ReadFile(dir_ / kName);
    temps_before_.clear();
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind(".ARTIST.APP.", 0) == 0)
        temps_before_.insert(e.path().filename().string());
    std::string was = Describe(before_);
    if (was == "red")
      typed_ = 1;
    else if (was == "blue")
      typed_ = 0;
    else
      typed_ = case_.index & 1;
    e2e::RunOptions o;
    o.program = ZENTHAPP_PATH;
    if (g_options.in_place) {
      o.program = RUN_AS_USER_PATH;
      o.args = {ZENTHAPP_PATH};
    }
    o.cwd = dir_.string();
    std::string preload = SLOW_COMMIT_PATH;
    if (const char* more = std::getenv("LD_PRELOAD")) preload += std::string(":") + more;
    o.env = {{"LD_PRELOAD", preload}, {"ZENTH_SLOW_COMMIT_US", std::to_string(kSlowCommitUs)}};
    // A kill timed from the last Enter does not depend on how long the
    // pause prompt before the form took: those runs play it quickly. Kills
    // spread over the whole run keep the real pace they are spread over.
    if (case_.near_commit || case_.closing) o.delay_unit_us = e2e::kQuickDelayUnitUs;
    started_ = Clock::now();
    session_ = std::make_unique<e2e::PtySession>(o);
    kill_at_ = case_.near_commit || case_.closing
                   ? Clock::time_point::max()
                   : started_ + std::chrono::microseconds(case_.delay_us);
    step_ = Step::kWaitTitle;
  }

  bool TitleShown() const { return session_->RowText(14).find("z e n t h") != std::string::npos; }

  // The tenth free-text line typed, the cursor after it: only the last Enter is missing.
  bool LastLineReady() const {
    const std::string& last = Typed().answers.back();
    return session_->CursorRow() == 19 &&
           session_->CursorCol() == 2 + static_cast<int>(last.size()) &&
           session_->RowText(19).rfind("[" + last, 0) == 0;
  }

  // Whether the replacement is under way: a temporary file of the record is
  // there, or (in place) the program stalls in one of its steps.
  bool Committing() const {
    if (g_options.in_place) {
      std::string comm;
      std::getline(std::ifstream("/proc/" + std::to_string(session_->pid()) + "/comm"), comm);
      return comm == "zenth-stall";
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec))
      if (e.path().filename().string().rfind(".ARTIST.APP.", 0) == 0) return true;
    return false;
  }

  void Kill() {
    // Looked at just before the signal. While a temporary file an earlier
    // SIGKILL left is still there, this run's own cannot be told from it.
    during_commit_ = !temps_pending_ && Committing();
    session_->Signal(case_.sig);
    killed_ = Clock::now();
    step_ = Step::kReaping;
  }

  std::string What() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "case %d (%s, %s %d us, record %s, typing %s)", case_.index,
                  SignalName(case_.sig),
                  case_.closing       ? "after the commit"
                  : case_.near_commit ? "after the last Enter"
                                      : "after the start",
                  case_.delay_us, Describe(before_).c_str(), typed_ == 0 ? "red" : "blue");
    return buf;
  }

  void Fail(const std::string& why) {
    tally_->failures.push_back(What() + ": " + why);
    session_.reset();  // kills what is left of the process
    step_ = Step::kDone;
  }

  void Check(int status) {
    tally_->busy_ms += std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    ++tally_->runs;
    session_.reset();
    // SIGKILL cannot be caught; SIGTERM and SIGHUP end the program like
    // Ctrl+Break, with 0, or by the signal itself before its handlers are in.
    bool by_signal = WIFSIGNALED(status) && WTERMSIG(status) == case_.sig;
    bool cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!(by_signal || (case_.sig != SIGKILL && cleanly))) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "ended with status 0x%x", status);
      return Fail(buf);
    }
    if (by_signal && case_.sig != SIGKILL) ++tally_->default_deaths;

    auto after = ReadFile(dir_ / kName);
    bool is_new = after && *after == Typed().Line();
    bool is_old = after == before_ || (!before_ && after && after->empty());
    if (!is_new && !is_old && g_options.in_place && case_.sig == SIGKILL &&
        NewOverEarlier(after, Typed().Line(), before_)) {
      // Said in the README; the next run starts from what it left.
      ++tally_->new_over_earlier;
      step_ = Step::kIdle;
      return;
    }
    if (!is_new && !is_old)
      return Fail("ARTIST.APP is " + Describe(after) + ", was " + Describe(before_));

    std::vector<std::string> temps, strangers;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      if (n == kName) continue;
      (n.rfind(".ARTIST.APP.", 0) == 0 ? temps : strangers).push_back(n);
    }
    if (!strangers.empty()) return Fail("an unexpected file " + strangers.front());
    for (const auto& t : temps)
      if (case_.sig != SIGKILL && !temps_before_.count(t))
        return Fail("a temporary file " + t + " after " + SignalName(case_.sig));
    if (!temps.empty() && is_new)
      return Fail("a temporary file " + temps.front() + " beside the new record");
    if (temps_pending_ && temps.empty()) {
      ++tally_->temps_removed;
      temps_pending_ = false;
    }
    if (!temps.empty() && !temps_pending_) {
      ++tally_->temps_left;
      temps_pending_ = true;
    }
    if (case_.closing && !is_new) return Fail("the closing run did not write its record");

    is_new ? ++tally_->new_written : ++tally_->old_kept;
    std::string key = std::string(SignalName(case_.sig)) +
                      (case_.closing       ? " after the commit"
                       : case_.near_commit ? " near the commit"
                                           : " anywhere") +
                      (during_commit_ ? ", during the commit" : "") + (is_new ? ": new" : ": old");
    ++tally_->outcomes[key];
    ++tally_->starts[Describe(before_)];
    if (during_commit_) ++tally_->during_commit;
    step_ = Step::kIdle;
  }

  fs::path dir_;
  std::vector<Case> cases_;
  Tally* tally_;
  size_t next_ = 0;
  Case case_;
  int typed_ = 0;
  std::optional<std::string> before_;
  std::set<std::string> temps_before_;  // left by an earlier SIGKILL
  bool temps_pending_ = false;
  bool during_commit_ = false;
  std::unique_ptr<e2e::PtySession> session_;
  Step step_ = Step::kIdle;
  Clock::time_point started_, kill_at_, killed_;
};

TEST(RecordKillLoop, EveryKillLeavesAWholeRecord) {
  uint64_t seed = g_options.seed_given ? g_options.seed : std::random_device{}();
  std::printf("seed %llu, %d kills, %d at a time%s (again: --seed=%llu --kills=%d --jobs=%d%s)\n",
              static_cast<unsigned long long>(seed), g_options.kills, g_options.jobs,
              g_options.in_place ? ", record rewritten in place" : "",
              static_cast<unsigned long long>(seed), g_options.kills, g_options.jobs,
              g_options.in_place ? " --in-place" : "");
  std::vector<Case> cases = MakeCases(seed, g_options.kills);

  pc::test::ScratchDir scratch("zenth-kill-loop");
  const fs::path& root = scratch.path();
  Tally tally;
  auto begin = Clock::now();
  {
    std::vector<std::unique_ptr<Slot>> slots;
    for (int j = 0; j < g_options.jobs; ++j) {
      std::vector<Case> share;
      for (size_t i = static_cast<size_t>(j); i < cases.size();
           i += static_cast<size_t>(g_options.jobs))
        share.push_back(cases[i]);
      slots.push_back(std::make_unique<Slot>(root / ("slot" + std::to_string(j)), share, &tally));
    }
    for (;;) {
      bool all_done = true;
      for (auto& s : slots) {
        s->Advance();
        all_done = all_done && s->Done();
      }
      if (all_done) break;
      // Sleep until the next kill is due, a millisecond at most.
      auto wake = Clock::now() + std::chrono::milliseconds(1);
      for (auto& s : slots)
        if (auto d = s->Deadline(); d && *d < wake) wake = *d;
      std::this_thread::sleep_until(wake);
    }
  }
  double wall = std::chrono::duration<double>(Clock::now() - begin).count();

  std::printf("%d runs in %.1f s; one run %.2f s on average\n", tally.runs, wall,
              tally.runs ? tally.busy_ms / tally.runs / 1000 : 0.0);
  std::printf("old record kept %d, new record written %d\n", tally.old_kept, tally.new_written);
  for (const auto& [what, n] : tally.outcomes) std::printf("  %-56s %d\n", what.c_str(), n);
  std::printf("record file before the run:");
  for (const auto& [what, n] : tally.starts) std::printf(" %s %d", what.c_str(), n);
  std::printf("\nkills sent while the record was being replaced: %d\n", tally.during_commit);
  std::printf(
      "SIGKILL between temporary file and rename: %d; its file removed by the next run: %d\n",
      tally.temps_left, tally.temps_removed);
  std::printf("ended by the signal's default action (before the handlers): %d\n",
              tally.default_deaths);
  if (g_options.in_place)
    std::printf("SIGKILL between the rewrite in place and its cut (new record, earlier tail): %d\n",
                tally.new_over_earlier);
  for (const auto& f : tally.failures) ADD_FAILURE() << f;
  EXPECT_EQ(tally.temps_left, tally.temps_removed);
  // The window is only worth the name if kills do land both sides of it.
  if (g_options.kills >= 20) {
    EXPECT_GT(tally.old_kept, 0);
    EXPECT_GT(tally.new_written, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* flag) -> const char* {
      size_t n = std::strlen(flag);
      return a.compare(0, n, flag) == 0 ? a.c_str() + n : nullptr;
    };
    if (const char* v = value("--kills=")) {
      g_options.kills = std::atoi(v);
    } else if (const char* v2 = value("--jobs=")) {
      g_options.jobs = std::max(1, std::atoi(v2));
    } else if (const char* v3 = value("--seed=")) {
      g_options.seed = std::strtoull(v3, nullptr, 10);
      g_options.seed_given = true;
    } else if (a == "--in-place") {
      g_options.in_place = true;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
