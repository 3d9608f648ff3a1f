// The application forms: a first page of questions at fixed places, the
// free-text page, and one record of all answers in the form's file.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "zenthapp/console.h"

namespace zenth {

// One question: where typing starts (row 1-25, column 1-80) and the answer.
struct FormField {
  int row = 1;
  int column = 1;
  std::string answer;
};

// The constant description of one form.
struct ApplicationForm {
  std::string_view title;  // on row 1 of the first page, from title_column
  int title_column = 1;
  ScreenScript first_page;
  std::span<const FormField> questions;  // in asking order, answers empty
  std::string_view file_name;
  // The record's fields as indices into the answers: 0 .. N-1 are the
  // questions in asking order, N .. N+9 the free-text lines.
  std::span<const int> record_order;
};

constexpr int kFreeTextLines = 10;
constexpr int kFreeTextFirstRow = 10;
constexpr int kFreeTextColumn = 2;

const ApplicationForm& ArtistForm();
const ApplicationForm& CourierForm();

// One run of a form, from the first drawing to the closed file. The
// answers live only until the record is written.
void RunForm(const ApplicationForm& form);

// Menu entries 1 and 2.
void RunArtistForm();
void RunCourierForm();

}  // namespace zenth
