#include "zenthapp/form.h"

#include <vector>

#include "zenthapp/line_editor.h"
#include "zenthapp/record_file.h"
#include "zenthapp/screens/screens.h"

namespace zenth {
namespace {

// The first page's picture goes out on channel 1; the record file then
// holds channel 1, so the free-text page uses channel 2.
constexpr int kPageChannel = kPictureChannel;
constexpr int kRecordChannel = 1;
constexpr int kFreeTextChannel = 2;
constexpr pc::TextColor kAnswerColor = pc::TextColor::kLightMagenta;

// Typing starts on the first dot after each label's colon.
const FormField kArtistQuestions[] = {
    {6, 9, {}},    // handle
    {7, 13, {}},   // first name
    {8, 23, {}},   // current affiliations
    {9, 20, {}},   // past affiliations
    {10, 12, {}},  // area code
    {11, 8, {}},   // state
    {12, 15, {}},  // phone number
    {13, 6, {}},   // age
    {14, 17, {}},  // years modeming
    {15, 16, {}},  // years drawing
    {16, 22, {}},  // board name (if any)
    {17, 15, {}},  // board number
    {18, 30, {}},  // other board info (optional)
    {19, 46, {}},  // position applying for (ans/asc/rip/vga/etc)
    {20, 30, {}},  // can you release every month
    {21, 28, {}},  // if so, how many (average)
    {22, 45, {}},  // do you need a courier to pick up your work
};

const FormField kCourierQuestions[] = {
    {6, 9, {}},    // handle
    {7, 13, {}},   // first name
    {8, 23, {}},   // current affiliations
    {9, 20, {}},   // past affiliations
    {10, 12, {}},  // area code
    {11, 8, {}},   // state
    {12, 15, {}},  // phone number
    {13, 6, {}},   // age
    {14, 17, {}},  // years modeming
    {15, 22, {}},  // board name (if any)
    {16, 15, {}},  // board number
    {17, 30, {}},  // other board info (optional)
    {18, 30, {}},  // do you have internet access
    {19, 60, {}},  // will you be able to call the WHQ AT LEAST 3 times a month
    {20, 34, {}},  // can you call out of the country
    {21, 49, {}},  // how do you make your calls (pbx/cards/pay/etc)
};

// The artist record is in asking order.
constexpr int kArtistOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
// The courier record has questions 13-16 as 14, 16, 15, 13: WHQ calls, how
// calls are made, calls abroad, internet access.
constexpr int kCourierOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13,
                                 15, 14, 12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

static_assert(std::size(kArtistOrder) == std::size(kArtistQuestions) + kFreeTextLines);
static_assert(std::size(kCourierOrder) == std::size(kCourierQuestions) + kFreeTextLines);

}  // namespace

const ApplicationForm& ArtistForm() {
  static const ApplicationForm form{"artist application generator",
                                    53,
                                    screens::kArtistPage,
                                    kArtistQuestions,
                                    "ARTIST.APP",
                                    kArtistOrder};
  return form;
}

const ApplicationForm& CourierForm() {
  static const ApplicationForm form{"courier application generator",
                                    52,
                                    screens::kCourierPage,
                                    kCourierQuestions,
                                    "COURIER.APP",
                                    kCourierOrder};
  return form;
}

void RunForm(const ApplicationForm& form) {
  ClearScreen();
  PrintScript(kPageChannel, form.first_page, 0);

  OpenRecordFile(form.file_name, kRecordChannel);

  std::vector<FormField> fields(form.questions.begin(), form.questions.end());
  SetColor(kAnswerColor);
  for (FormField& f : fields) {
    Locate(f.row, f.column);
    f.answer = ReadLine();
  }

  PrintScript(kFreeTextChannel, screens::FreeTextPage, 0);

  SetColor(kAnswerColor);
  for (int line = 0; line < kFreeTextLines; ++line) {
    FormField f{kFreeTextFirstRow + line, kFreeTextColumn, {}};
    Locate(f.row, f.column);
    f.answer = ReadLine();
    fields.push_back(std::move(f));
  }

  std::vector<std::string> record;
  record.reserve(form.record_order.size());
  for (int i : form.record_order)
    record.push_back(std::move(fields.at(static_cast<size_t>(i)).answer));
  WriteRecord(kRecordChannel, record);
  CloseChannel(kRecordChannel);
}

void RunArtistForm() { RunForm(ArtistForm()); }
void RunCourierForm() { RunForm(CourierForm()); }

}  // namespace zenth
