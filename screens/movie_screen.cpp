// The movie screen's states: open (state 0), play from the start position (1), watch for the end or a click (2),
// close (3), hand back to the script (4). A movie that cannot be opened shows one box and counts as ended.
#include "screens/movie_screen.h"

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "platform/movie.h"
#include "screens/staff_roll_screen.h"

namespace {

void Sleep(uint32_t ms) {
  if (plat::Clock* clock = plat::host().clock) clock->SleepMs(ms);
}

// A left or right click, consumed.
bool TakeClick() {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr || (mouse->left == 0 && mouse->right == 0)) return false;
  mouse->left = 0;
  mouse->right = 0;
  return true;
}

}  // namespace

MovieScreen::MovieScreen(plat::Window* parent, void* instance, const char* fileName, int32_t startPosition)
    : path(MoviePath(fileName)), parent(parent), instance(instance), startPosition(startPosition) {}

MovieScreen::~MovieScreen() = default;

void MovieScreen::CloseMovieWindow(bool pauseBetween) {
  if (movieWindow == nullptr) return;
  movieWindow->Stop();
  if (pauseBetween) Sleep(100);
  movieWindow.reset();
}

void MovieScreen::Close() {
  if (movieWindow == nullptr) return;
  CloseMovieWindow(false);
  Sleep(100);
}

void MovieScreen::CreateMovieWindow() {
  CloseMovieWindow(false);
  // Opened ahead while the script led here, when it was; else now.
  movieWindow = MovieAhead::Shared().Take(path);
  const auto& open = plat::host().openMovie;
  if (movieWindow == nullptr && open) movieWindow = open(path);
  // The ending's movie leads to the staff roll: its music is decoded while the movie plays.
  if (theApp != nullptr && theApp->mode == AppMode::StaffRollMovie) StaffRollScreen::PredictMusic();
  if (movieWindow == nullptr) {
    if (plat::Dialogs* dialogs = plat::host().dialogs) dialogs->Show("MOVIE", "Error", plat::BoxKind::Ok, true);
  } else {
    length = movieWindow->Length();
  }
  state = 1;
}

void MovieScreen::CheckEnd() {
  if (TakeClick()) {
    state = 3;
    return;
  }
  // Without a player the position cannot be read, which counts as the end. The end test is made in 64 bits so a
  // length near the bottom of the range cannot wrap.
  if (movieWindow == nullptr || int64_t{movieWindow->Position()} >= int64_t{length} - 16) state = 3;
}

void MovieScreen::Update(plat::Window*) {
  if (TakeClick()) state = 3;
  switch (state) {
    case 0:
      CreateMovieWindow();
      break;
    case 1:
      if (movieWindow != nullptr) movieWindow->PlayFrom(startPosition);
      Sleep(100);
      state = 2;
      break;
    case 2:
      CheckEnd();
      break;
    case 3:
      if (movieWindow != nullptr) {
        CloseMovieWindow(true);
        Sleep(100);
      }
      state = 4;
      break;
    case 4:
      state = 0;
      if (MouseState* mouse = theMouseState) {
        mouse->right = 0;
        mouse->left = 0;
        mouse->ctrl = 0;
      }
      if (theApp != nullptr) theApp->mode = AppMode::Script;
      break;
    default:
      break;
  }
}
