// The music room, one handler per state.
#include "screens/music_room_screen.h"

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"
#include "screens/widgets/extras_parts.h"

// The table is indexed by the track number from TrackOf: row r on page p plays entry 18*p + r, so
// row 4 on the second page plays entry 22.
const std::array<const char*, kMusicTracks> MusicTrackTable = {
    "ama01.ogg", "ama02.ogg", "ama03.ogg", "ama04.ogg", "ama05.ogg", "ama06.ogg", "ama07.ogg", "ama08.ogg",
    "ama09.ogg", "ama10.ogg", "ama11.ogg", "ama12.ogg", "ama13.ogg", "ama14.ogg", "ama15.ogg", "ama16.ogg",
    "ama17.ogg", "ama18.ogg", "ama19.ogg", "ama20.ogg", "ama21.ogg", "ama23.ogg", "ama22.ogg",
};

namespace {

using modes::NowMs;
using plat::Rect;

// The track a player button starts from `track` (1 the previous, 3 the next).
int TrackAfterButton(int track, int button) {
  // The track wraps at both ends: button 3 from track 22 gives 0, and button 1 from 0 gives 22.
  // Any button other than 3 steps back.
  return button == 3 ? (track + 1 >= kMusicTracks ? 0 : track + 1) : (track - 1 < 0 ? kMusicTracks - 1 : track - 1);
}

// A track a click may start next, decoded ahead while the pointer is on its row or button.
void PredictTrack(int track) {
  // Nothing is decoded with the music off or for an index past the table. This makes the
  // out-of-range numbers TrackOf gives for empty rows harmless.
  if (theSettings.bgmOff == 0 && track >= 0 && track < kMusicTracks) {
    PredictSound(ResourceKind::Bgm, MusicTrackTable[size_t(track)]);
  }
}

// The tracks the player buttons start from the one just started, decoded while it plays.
void PredictNeighbours(int track) {
  // Both neighbours are decoded, since either player button may be pressed next.
  PredictTrack(TrackAfterButton(track, 3));
  PredictTrack(TrackAfterButton(track, 1));
}

// These are indices into PictureTable. Leaving through state 4 frees entries 1 to 6.
constexpr int kEntry = 0;     // the screen on entry
constexpr int kComposed = 1;  // "system\music_base.bmp" with the list as opened
constexpr int kParts = 2;     // "system\extra_p.bmp"
// This backdrop is what every hover redraw copies from to erase the old look.
constexpr int kClean = 3;     // the base before anything was drawn into it
constexpr int kBacking = 4;   // "system\music_drop.bmp"
constexpr int kBars = 5;      // "system\music_bar.bmp": normal, hover, marked
constexpr int kTitles = 6;    // "system\music_name_02.bmp"
constexpr int kDigits = 7;    // "system\page0-9.bmp"

// barRow picks a 37-pixel band of the bar sheet: normal at y 0, hover at 37, marked at 74.
constexpr int kNormalBar = 0, kHoverBar = 1, kMarkedBar = 2;

Picture* Entry(int index) { return PictureTable[index]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

// There are two columns of nine rows. Row 10, for example, gives x = 25 + 380 = 405 and y = 130 +
// 52 = 182.
int RowX(int r) { return 25 + 380 * (r / 9); }
int RowY(int r) { return 130 + 52 * (r % 9); }

}  // namespace

// The state numbers are not in running order. Case 5 is reached from a tab click and goes to 4;
// case 3 is reached from a right click.
void MusicRoomScreen::Update(plat::Window*) {
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      // The fade runs 1000 ms from the stateStart that Open sets.
      if (extras::CrossFadeStep(Entry(kEntry), Entry(kComposed), stateStart, 1000)) state = 2;
      break;
    case 2:
      Run();
      break;
    case 5:
      if (extras::FlashTitleTab(ScreenPicture(), Entry(kClean), Entry(kParts), stateStart)) {
        state = 4;
        // The timer restarts when state 4 is entered.
        stateStart = NowMs();
      }
      break;
    case 3:
      if (extras::ExitFade(ScreenPicture(), Entry(kComposed), Entry(kParts), stateStart)) state = 4;
      break;
    case 4:
      for (int i = 1; i <= 6; ++i) screens::FreeEntry(i);
      state = 0;
      if (theApp != nullptr) theApp->mode = AppMode::Title;
      break;
    default:
      break;
  }
}

void MusicRoomScreen::DrawRow(Picture* target, int r, int barRow) {
  const int t = TrackOf(r), x = RowX(r), y = RowY(r);
  // The backing (382x53) goes under the bar band and then the title cell. A title sheet column
  // holds ten tracks 367 wide: track 13 takes x 367-734, y 111-148.
  screens::DrawAlpha(target, Entry(kBacking), Rect{0, 0, 382, 53}, x, y);
  screens::DrawAlpha(target, Entry(kBars), Rect{0, 37 * barRow, 367, 37 * barRow + 37}, x, y);
  screens::DrawAlpha(target, Entry(kTitles),
                     Rect{367 * (t / 10), 37 * (t % 10), 367 * (t / 10) + 367, 37 * (t % 10) + 37}, x, y);
}

void MusicRoomScreen::DrawPageButtons(Picture* target) {
  screens::DrawAlpha(target, Entry(kParts), Rect{0, 180, 23, 202}, 657, 22);
  // These are both page buttons in their normal cells, the second cell one pixel taller.
  screens::DrawAlpha(target, Entry(kParts), Rect{23, 180, 46, 203}, 680, 22);
}

void MusicRoomScreen::DrawPageNumber(Picture* target) {
  // The first digit is the current page and the second the fixed page count.
  extras::DrawDigit(target, Entry(kDigits), page + 1, 755, 31);
  extras::DrawDigit(target, Entry(kDigits), 2, 772, 31);
}

void MusicRoomScreen::DrawTrackList(Picture* target) {
  // Starting from the clean base wipes any hover or old mark before the rows are drawn again.
  screens::CopyWhole(target, Entry(kClean));
  extras::DrawTabBar(target, Entry(kParts), 3);
  // The loop stops at the first row past the last track: on the second page TrackOf(5) is 23, so
  // five rows are drawn.
  for (int r = 0; r < kRows && TrackOf(r) < kMusicTracks; ++r) {
    DrawRow(target, r, TrackOf(r) == track ? kMarkedBar : kNormalBar);
  }
  DrawPageButtons(target);
  DrawPageNumber(target);
}

// State 0: the list on page 1 with "ama04.ogg" marked, and the extras music.
void MusicRoomScreen::Open() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, 800, 600};
  // The screen is kept as it was on entry, as the first picture of the fade in state 1.
  screens::CopyWhole(screens::RemakeEntry(kEntry), ScreenPicture());
  Picture* composed = screens::LoadEntry(kComposed, "system\\music_base.bmp");
  Picture* parts = screens::LoadEntry(kParts, "system\\extra_p.bmp");
  // The clean copy is taken before the tabs and rows go into the composed picture, so it holds the
  // bare base.
  screens::CopyWhole(screens::RemakeEntry(kClean), composed);
  extras::DrawTabBar(composed, parts, 3);
  screens::LoadEntry(kBacking, "system\\music_drop.bmp");
  screens::LoadEntry(kBars, "system\\music_bar.bmp");
  screens::LoadEntry(kTitles, "system\\music_name_02.bmp");
  screens::LoadEntry(kDigits, "system\\page0-9.bmp");
  extras::PredictTabPictures();
  for (int t = 0; t < 4; ++t) tabRects[t] = extras::TabRect(t + 1);
  for (int r = 0; r < kRows && TrackOf(r) < kMusicTracks; ++r) {
    DrawRow(composed, r, TrackOf(r) == track ? kMarkedBar : kNormalBar);
  }
  // The hit rectangles cover only the 367x37 bar, while the hover redraws restore 381x52 from the
  // clean base.
  for (int r = 0; r < kRows; ++r) rowRects[r] = Rect{RowX(r), RowY(r), RowX(r) + 367, RowY(r) + 37};
  for (int j = 0; j < 2; ++j) pageRects[j] = Rect{657 + 23 * j, 22, 680 + 23 * j, 45};
  // Both in their normal cells here; the list redrawn on a page turn takes page 2's one row deeper.
  for (int j = 0; j < 2; ++j) {
    screens::DrawAlpha(composed, parts, Rect{23 * j, 180, 23 * j + 23, 202}, 657 + 23 * j, 22);
  }
  DrawPageNumber(composed);
  // The three player buttons stand at x 688, 720 and 752; each hit area is 23 wide, but 32x42 is
  // redrawn.
  for (int k = 1; k <= 3; ++k) buttonRects[k - 1] = Rect{656 + 32 * k, 46, 679 + 32 * k, 88};
  extras::ApplyMusicRule();
  // Snow may cover the whole screen here.
  if (theScriptEngine != nullptr) theScriptEngine->snowArea = {0, 0, 800, 600};
  stateStart = NowMs();
  state = 1;
}

// State 2: hover of rows, page buttons, tabs and player buttons; the clicks change the page and the track in place.
void MusicRoomScreen::Run() {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return;
  // Last frame's values are kept so that only changes are redrawn.
  previousRow = hoveredRow;
  previousPage = hoveredPage;
  previousTab = hoveredTab;
  previousButton = hoveredButton;
  const int x = mouse->x, y = mouse->y;
  // A row past the last track and the page shown take no hover.
  const int row = menu::RectAt(rowRects, kRows, x, y);
  hoveredRow = row != 0 && TrackOf(row - 1) < kMusicTracks ? static_cast<uint8_t>(row) : 0;
  const int pageButton = menu::RectAt(pageRects, 2, x, y);
  // On the current page's own button this gives 0, so that button never shows a hover.
  hoveredPage = pageButton - 1 == page ? 0 : static_cast<uint8_t>(pageButton);
  hoveredTab = static_cast<uint8_t>(extras::HitTab(x, y, 3));
  hoveredButton = static_cast<uint8_t>(menu::RectAt(buttonRects, 3, x, y));
  if (hoveredRow != 0 && hoveredRow != previousRow && TrackOf(hoveredRow - 1) != track) {
    PredictTrack(TrackOf(hoveredRow - 1));
  }
  if ((hoveredButton == 1 || hoveredButton == 3) && hoveredButton != previousButton) {
    PredictTrack(TrackAfterButton(track, hoveredButton));
  }

  Picture* screen = ScreenPicture();
  Picture* clean = Entry(kClean);
  if (hoveredRow != previousRow) {
    // The marked row never shows a hover look and makes no sound.
    if (previousRow != 0 && TrackOf(previousRow - 1) != track) {
      // The old row is restored from the clean base and redrawn normal.
      screens::CopyArea(screen, clean, RowX(previousRow - 1), RowY(previousRow - 1), 381, 52);
      DrawRow(screen, previousRow - 1, kNormalBar);
    }
    if (hoveredRow != 0 && TrackOf(hoveredRow - 1) != track) {
      screens::CopyArea(screen, clean, RowX(hoveredRow - 1), RowY(hoveredRow - 1), 381, 52);
      DrawRow(screen, hoveredRow - 1, kHoverBar);
      // The sound is played once, after this frame's clicks are handled.
      hoverSoundPending = 1;
    }
  }
  if (hoveredPage != previousPage) {
    if (hoveredPage != 0) {
      const int j = hoveredPage - 1;
      screens::CopyArea(screen, clean, 657 + 23 * j, 22, 23, 24);
      // The hover cell is taken from y 203 and drawn one pixel lower than the normal cell.
      screens::DrawAlpha(screen, Entry(kParts), Rect{23 * j, 203, 23 * j + 23, 226}, 657 + 23 * j, 23);
    }
    if (previousPage != 0) {
      const int j = previousPage - 1;
      screens::CopyArea(screen, clean, 657 + 23 * j, 22, 23, 24);
      // The button left behind goes back to its normal cell.
      screens::DrawAlpha(screen, Entry(kParts), Rect{23 * j, 180, 23 * j + 23, 202}, 657 + 23 * j, 22);
    }
  }
  extras::ShowTabHover(screen, clean, Entry(kParts), previousTab, hoveredTab);
  if (hoveredButton != previousButton) {
    if (hoveredButton != 0) {
      const Rect& b = buttonRects[hoveredButton - 1];
      screens::CopyArea(screen, clean, b.left, b.top, 32, 42);
      // The hover cell's band depends on the button: y 22-64 for button 1, 64-106 for 2 and
      // 106-148 for 3.
      screens::DrawAlpha(screen, Entry(kParts), Rect{324, 42 * hoveredButton - 20, 356, 42 * hoveredButton + 22},
                         b.left, b.top);
    }
    if (previousButton != 0) {
      const Rect& b = buttonRects[previousButton - 1];
      // When the pointer leaves a button, only the clean base is put back.
      screens::CopyArea(screen, clean, b.left, b.top, 32, 42);
    }
  }

  if (hoveredPage != 0 && mouse->left != 0) {
    mouse->left = 0;
    page = static_cast<int8_t>(hoveredPage - 1);
    DrawTrackList(screen);
    // Both are cleared because the full redraw already drew both buttons normal; on the next frame
    // no stale page hover is restored.
    hoveredPage = previousPage = 0;
  }
  if (hoveredTab != 0 && mouse->left != 0) {
    mouse->left = 0;
    // Only a tab for which ClickTab returns true starts the glow in state 5.
    if (extras::ClickTab(hoveredTab)) {
      stateStart = NowMs();
      state = 5;
    }
  }
  if (hoveredButton != 0 && mouse->left != 0) {
    if (hoveredButton == 2) {
      // Stop acts only while a music channel exists, and also forgets the script's music name.
      if (musicChannel != nullptr) {
        extras::StopMusic();
        if (theScriptEngine != nullptr) theScriptEngine->currentBgmName.clear();
      }
    } else {
      const bool next = hoveredButton == 3;
      track = static_cast<int8_t>(TrackAfterButton(track, hoveredButton));
      // The page follows the track, so stepping from track 17 to 18 turns to the second page.
      page = track < kRows ? 0 : 1;
      extras::StartTrack(MusicTrackTable[track]);
      PredictNeighbours(track);
      DrawTrackList(screen);
      const Rect& b = buttonRects[hoveredButton - 1];
      screens::CopyArea(screen, clean, b.left, b.top, 32, 42);
      // The pressed look is drawn after the redraw: x 408 for next and x 324 for previous, both y
      // 22-64.
      screens::DrawAlpha(screen, Entry(kParts), next ? Rect{408, 22, 440, 64} : Rect{324, 22, 356, 64}, b.left, b.top);
    }
    // Each handler clears the left button, so a later handler in the same frame sees no click.
    mouse->left = 0;
  }
  if (hoveredRow != 0 && mouse->left != 0) {
    mouse->left = 0;
    const int t = TrackOf(hoveredRow - 1);
    // A row click plays and marks its track even if that track is already the marked one.
    extras::StartTrack(MusicTrackTable[t]);
    track = static_cast<int8_t>(t);
    PredictNeighbours(track);
    DrawTrackList(screen);
  }
  if (hoverSoundPending != 0) {
    PlayInterfaceSound("sys_g004.ogg");
    hoverSoundPending = 0;
  }
  if (mouse->right != 0) {
    // A right click starts the exit fade of state 3 from now.
    mouse->right = 0;
    stateStart = NowMs();
    state = 3;
  }
}
