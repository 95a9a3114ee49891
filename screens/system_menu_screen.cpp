// The system menu: a fade to the dimmed screen, the strip and corner picture sliding in, the labels and separators,
// the hover marker; the exit panel and the confirmation panel that pop in and drop away.
#include "screens/system_menu_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/sine_table.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/window.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/load_screen.h"
#include "screens/menu_drawing.h"
#include "screens/save_screen.h"
#include "screens/screen_art.h"
#include "screens/title_screen.h"

namespace {

using menu::AddGlow;
using menu::DrawWeighted;
using menu::Restore;
using modes::NowMs;

// Four sounds: the hover sound for each item change, the click sound for a menu item, the click
// sound inside the exit and confirmation panels, and the pop played as each panel appears.
constexpr const char* kHoverSound = "sys_c002.ogg";
constexpr const char* kMenuClickSound = "sys_010.ogg";
constexpr const char* kPanelClickSound = "sys_a002.ogg";
constexpr const char* kPopInSound = "Pop_D002R.ogg";

// Source columns in the item parts sheet: labels at 258, the hover marker at 107, the label glow
// at 400. kLabelX and kMarkerX are where the labels and the marker rest on the screen.
constexpr int kLabelColumn = 258, kLabelWidth = 142, kMarkerColumn = 107, kMarkerWidth = 150, kGlowColumn = 400;
constexpr int kLabelX = 656, kMarkerX = 480;
// The separator's cell in the parts sheet. Each separator comes to rest at kSeparatorX, 200 pixels
// left of where it starts (640).
constexpr plat::Rect kSeparator{162, 228, 542, 232};
constexpr int kSeparatorX = 440;
// Restored from the menu picture whenever the hovered item changes, which wipes the old marker and
// glow in one step.
constexpr plat::Rect kHoverArea{480, 190, 796, 390};

// Exit panel: the panel, the buttons of exit_p (return to title rows 54-107, quit rows 0-53), cancel.
constexpr int kPanelX = 204, kPanelY = 205, kPanelW = 382, kPanelH = 146;
constexpr int kButtonX = 296, kTitleButtonY = 225, kQuitButtonY = 272, kButtonW = 203, kButtonH = 54;
constexpr int kCancelX = 509, kCancelY = 309, kCancelW = 76, kCancelH = 41;
// Hit rects in hoveredItem order: 1 return to title, 2 quit, 3 cancel.
constexpr plat::Rect kExitRects[3] = {{308, 235, 488, 267}, {308, 284, 488, 316}, {520, 320, 575, 340}};

// Confirmation panel and its OK and cancel buttons of ok_button.
constexpr int kConfirmX = 237, kConfirmY = 207, kConfirmW = 316, kConfirmH = 142;
constexpr int kOkX = 287, kConfirmCancelX = 403, kConfirmButtonY = 282, kConfirmButtonW = 100, kConfirmButtonH = 50;
// 1 OK and 2 cancel, as confirmItem counts them.
constexpr plat::Rect kConfirmRects[2] = {{297, 293, 377, 323}, {412, 293, 492, 323}};

Picture* Entry(int i) { return PictureTable[i]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

// A timed state's progress on a scale over its duration, from its start.
StepProgress Progress(uint32_t start, int64_t durationMs, int32_t scale = 255) {
  return MeasureStep(NowMs() - start, durationMs, scale);
}

// The bounce of the panels: sin(t x 90 / duration) x 24, truncated, taken only while the state runs.
int Bounce(uint32_t start, int64_t durationMs) {
  // The offset is -24 at the start; halfway the angle is 45, giving 16, and the pop-ins subtract
  // 24 to get -8; it reaches 0 at 90 degrees.
  const StepProgress angle = Progress(start, durationMs, 90);
  return static_cast<int>(SinDeg(angle.stored) * 24);
}

void CopyWhole(Picture* from) {
  if (Picture* screen = ScreenPicture(); screen != nullptr && from != nullptr) {
    screen->BlitKeyed(from, 0, 0, nullptr, nullptr, nullptr);
  }
}

// Returns the 1-based index of the rect under the pointer, or 0 for none or when there is no mouse
// state.
int HitTest(const plat::Rect* rects, int count) {
  return theMouseState != nullptr ? menu::RectAt(rects, count, theMouseState->x, theMouseState->y) : 0;
}

}  // namespace

SystemMenuScreen::SystemMenuScreen() {
  // Item hit rects, all right-aligned at x 788.
  itemRects[0] = {738, 200, 788, 222};
  itemRects[1] = {738, 238, 788, 260};
  itemRects[2] = {708, 276, 788, 298};
  itemRects[3] = {670, 316, 788, 338};
  itemRects[4] = {750, 352, 788, 374};
  // Label cells are stacked in the parts sheet, so each top is the sum of the heights above it: 0,
  // 43, 43 + 45 = 88, and so on.
  const int16_t heights[5] = {43, 45, 48, 48, 44};
  const int16_t tops[5] = {0, 43, 88, 136, 184};
  // The y rows of the separators; ShowItems reads the first four.
  const int32_t rows[5] = {228, 267, 307, 345, 0};
  std::copy(std::begin(heights), std::end(heights), labelHeights);
  std::copy(std::begin(tops), std::end(tops), labelTops);
  std::copy(std::begin(rows), std::end(rows), separatorY);
}

void SystemMenuScreen::Update(plat::Window* window) {
  // States 7-9 have no case here; state 8, set after a quit, makes every later Update do nothing.
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 2:
      SlideIn();
      break;
    case 3:
      ShowItems();
      break;
    case 4:
      Run();
      break;
    case 5:
      FadeOut();
      break;
    case 6:
      Act();
      break;
    case 10:
      OpenExitPanel();
      break;
    case 11:
      DimScreen();
      break;
    case 12:
      PopInExitPanel();
      break;
    case 13:
      RunExitPanel();
      break;
    case 14:
      DropExitPanel();
      break;
    case 15:
      AfterExitChoice();
      break;
    case 16:
      OpenConfirmPanel();
      break;
    case 17:
      PopInConfirmPanel();
      break;
    case 18:
      RunConfirmPanel();
      break;
    case 19:
      DropConfirmPanel();
      break;
    case 20:
      AfterConfirmChoice();
      break;
    case 21:
      FinishExit(window);
      break;
    case 22:
      GlideCursor(window);
      break;
    default:
      break;
  }
}

void SystemMenuScreen::Open() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  // Two copies of the screen are made. The menu picture gets the overlay and becomes the fade-in
  // target; the opening copy stays as the fade's start.
  Picture* menuPicture = menu::CopyScreenInto(kMenuPicture);
  menu::CopyScreenInto(kOpeningCopy);
  Picture* overlay = screens::LoadEntry(kMenuOverlay, "system\\sys_m_base.bmp");
  screens::LoadEntry(kStrip, "system\\sys_m_moji.bmp");
  screens::LoadEntry(kCorner, "system\\sys_m_p01.bmp");
  screens::LoadEntry(kItemParts, "system\\sys_m_p02.bmp");
  menuPicture->BlitAlpha(overlay, 0, 0, nullptr, nullptr, nullptr);
  // The menu's ways on (save, load, settings, backlog): their pictures are decoded while the menu is up.
  std::vector<std::string> pages;
  // The save and load pages' pictures are taken from their styles, so this list follows any change
  // to those tables.
  for (const SlotPageStyle* style : {&SaveScreen::kStyle, &LoadScreen::kStyle}) {
    pages.insert(pages.end(), {style->baseFile, style->panelFile});
  }
  pages.insert(pages.end(), {"system\\save_p.bmp", "system\\sl_day.bmp", "system\\page0-9.bmp", "system\\no0-9.bmp",
                             "system\\data0-9.bmp", "system\\config_base.bmp", "system\\config_p.bmp",
                             "system\\config_p2.bmp", "system\\0123456789_1.bmp", "system\\backlog_base.bmp",
                             "system\\backlog_p.bmp", "system\\backlog_w.bmp", "system\\exit_up.bmp",
                             "system\\EXIT_bg.bmp", "system\\exit_p.bmp", "system\\cancel.bmp"});
  // Decoding starts here while the fade and slide play, ahead of whichever page is picked.
  PictureCache::Shared().Predict(PictureCache::Reader::Screens, pages);
  SaveScreen::PrefaultPageAhead();
  LoadScreen::PrefaultPageAhead();
  // The slot pages write in Gothic, which the story may not have opened yet.
  if (theTextFont != nullptr) theTextFont->OpenAhead(FontKind::Gothic);
  // No marker is active until Run sees an item hovered.
  glowPhase = 0;
  glowStart = 0;
  stateStart = NowMs();
  state = 1;
}

void SystemMenuScreen::FadeIn() {
  if (!modes::CrossFadeStep(Entry(kOpeningCopy), Entry(kMenuPicture), NowMs() - stateStart, 300)) return;
  stateStart = NowMs();
  state = 2;
}

void SystemMenuScreen::SlideIn() {
  Picture* screen = ScreenPicture();
  Picture* menuPicture = Entry(kMenuPicture);
  Picture* strip = Entry(kStrip);
  Picture* corner = Entry(kCorner);
  const StepProgress level = Progress(stateStart, 200);
  if (!level.done && !modes::SkipRequested()) {
    const int64_t l = level.stored;
    // w is the strip's revealed width, taken from its right edge so the strip slides in from the
    // left; the corner starts 38 pixels down-right and moves toward (524, 330). At level 128, w =
    // 67, d = 19 and q = 64, so the strip fades in more slowly than it moves.
    const int w = static_cast<int>(134 * l / 256), d = static_cast<int>(38 * l / 256);
    const int64_t q = l * l / 256;
    // Both areas are restored from the menu picture every frame; the second is the corner's whole
    // final rect, (524, 330)-(800, 600).
    Restore(screen, menuPicture, 0, 0, 134, 600);
    Restore(screen, menuPicture, 524, 330, 800, 600);
    if (w > 0) DrawWeighted(screen, 0, 0, strip, 134 - w, 0, w, 600, q);
    if (screen != nullptr && corner != nullptr) BlendRectFaded(screen, 562 - d, 368 - d, corner, 0, 0, 276, 270, l);
    return;
  }
  // At the end, strip and corner are baked into the menu picture, which later hover restores and
  // the fade out draw from.
  if (menuPicture != nullptr) {
    menuPicture->BlitAlpha(strip, 0, 0, nullptr, nullptr, nullptr);
    menuPicture->BlitAlpha(corner, 524, 330, nullptr, nullptr, nullptr);
  }
  CopyWhole(menuPicture);
  const uint32_t now = NowMs();
  stateStart = now;
  // Only the first separator is started here; ShowItems starts each following one.
  separatorStart[0] = now;
  separatorRunning[0] = 1;
  state = 3;
}

void SystemMenuScreen::ShowItems() {
  Picture* screen = ScreenPicture();
  Picture* menuPicture = Entry(kMenuPicture);
  Picture* parts = Entry(kItemParts);
  const uint32_t now = NowMs();
  const StepProgress level = Progress(stateStart, 300);
  const int sepW = kSeparator.right - kSeparator.left, sepH = kSeparator.bottom - kSeparator.top;
  if (!level.done && !modes::SkipRequested()) {
    const int64_t l = level.stored;
    CopyWhole(menuPicture);
    for (int k = 1; k <= 5; ++k) {
      // Labels move from x 682 toward 656 (kLabelX) as the level rises, at y 152 + 38 k: item 1 at
      // 190, item 5 at 342.
      DrawWeighted(screen, static_cast<int>(682 - 26 * l / 256), 152 + 38 * k, parts, kLabelColumn, labelTops[k - 1],
                   kLabelWidth, labelHeights[k - 1], l);
    }
    // The separators slide in one after another, each starting once the one before has come 128 pixels.
    for (int i = 0; i < 4; ++i) {
      if (separatorRunning[i] != 0) {
        // e runs past 255 (to 256 at 100 ms), so the offset reaches its end of 200; a level cap would stop it at 199.
        const int64_t e = MeasureStep(now - separatorStart[i], 100).value;
        // The offset is e x 200 / 256, capped at 200. The next separator starts at offset 128,
        // that is when e reaches 164, about 64 ms in.
        separatorOffset[i] = static_cast<int32_t>(std::min<int64_t>(e * 200 / 256, 200));
        if (separatorOffset[i] >= 128 && i + 1 < 4 && separatorRunning[i + 1] == 0) {
          separatorStart[i + 1] = now;
          separatorRunning[i + 1] = 1;
        }
      }
      // Every separator is drawn each frame at x 640 minus its stored offset, started or not, and
      // all are weighted by the step's overall level.
      DrawWeighted(screen, 640 - separatorOffset[i], separatorY[i], parts, kSeparator.left, kSeparator.top, sepW, sepH,
                   l);
    }
    return;
  }
  // Separators and labels are baked in at their final places (x 440 and 656), so the run state
  // draws over a finished menu.
  if (menuPicture != nullptr) {
    for (int i = 0; i < 4; ++i) {
      BlitAlphaRect(menuPicture, kSeparatorX, separatorY[i], parts, kSeparator.left, kSeparator.top, sepW, sepH);
    }
    for (int k = 1; k <= 5; ++k) {
      BlitAlphaRect(menuPicture, kLabelX, 152 + 38 * k, parts, kLabelColumn, labelTops[k - 1], kLabelWidth,
                    labelHeights[k - 1]);
    }
  }
  CopyWhole(menuPicture);
  stateStart = now;
  // (759, 202) lies inside the first item's rect.
  StartGlide(759, 202, 4);
}

void SystemMenuScreen::StartGlide(int x, int y, uint8_t then) {
  // Without the glide setting or mouse state, the next state starts at once and stateStart is left
  // as it was.
  if (theSettings.cursorGlide == 0 || theMouseState == nullptr) {
    state = then;
    return;
  }
  glideOrigin[0] = static_cast<int16_t>(theMouseState->x);
  glideOrigin[1] = static_cast<int16_t>(theMouseState->y);
  glideTarget[0] = static_cast<int16_t>(x);
  glideTarget[1] = static_cast<int16_t>(y);
  nextState = then;
  stateStart = NowMs();
  state = 22;
}

void SystemMenuScreen::GlideCursor(plat::Window* window) {
  // At the glide's end a pending left click is dropped, so the next state's first frame does not
  // read it as a choice.
  if (!StepCursorGlide(window, glideOrigin, glideTarget, stateStart, NowMs())) return;
  stateStart = NowMs();
  state = nextState;
  if (theMouseState != nullptr) theMouseState->left = 0;
}

void SystemMenuScreen::Run() {
  if (theMouseState == nullptr) return;
  MouseState& mouse = *theMouseState;
  Picture* screen = ScreenPicture();
  Picture* menuPicture = Entry(kMenuPicture);
  Picture* parts = Entry(kItemParts);
  previousItem = hoveredItem;
  hoveredItem = static_cast<uint8_t>(HitTest(itemRects, 5));

  // The marker slides in beside the hovered item; with no item hovered there is no marker to draw.
  if (hoveredItem >= 1 && hoveredItem <= 5 && glowPhase != 0) {
    const int k = hoveredItem;
    const int top = labelTops[k - 1], height = labelHeights[k - 1], y = 152 + 38 * k;
    if (glowPhase == 1) {
      const int64_t t = NowMs() - glowStart;
      const int64_t a = 12 * t / 300, g = 254 * t / 300;
      if (a < 12) {
        Restore(screen, menuPicture, kMarkerX, y, 648, y + height);
        DrawWeighted(screen, static_cast<int>(492 - a), y, parts, kMarkerColumn, top, kMarkerWidth, height, g);
      } else {
        glowPhase = 2;
      }
    }
    if (glowPhase == 2) {
      Restore(screen, menuPicture, kMarkerX, y, 648, y + height);
      BlitAlphaRect(screen, kMarkerX, y, parts, kMarkerColumn, top, kMarkerWidth, height);
    }
  }

  // This block runs after the marker code, so its restore of kHoverArea clears anything drawn for
  // the new item this frame, and the slide restarts from the new glowStart.
  if (hoveredItem != previousItem) {
    Restore(screen, menuPicture, kHoverArea.left, kHoverArea.top, kHoverArea.right, kHoverArea.bottom);
    if (hoveredItem == 0) {
      glowPhase = 0;
    } else {
      const int k = hoveredItem;
      PlayInterfaceSound(kHoverSound);
      AddGlow(screen, kLabelX, 152 + 38 * k, parts, kGlowColumn, labelTops[k - 1], kLabelWidth, labelHeights[k - 1],
              255);
      glowPhase = 1;
      glowStart = NowMs();
    }
  }

  // A left click acts at once (state 6) with no fade. A right click fades out first and clears
  // hoveredItem, so Act then returns to returnMode.
  if (mouse.left != 0 && hoveredItem != 0) {
    PlayInterfaceSound(kMenuClickSound);
    mouse.left = 0;
    stateStart = NowMs();
    state = 6;
  } else if (mouse.right != 0) {
    mouse.right = 0;
    stateStart = NowMs();
    state = 5;
    hoveredItem = 0;
  }
}

void SystemMenuScreen::FadeOut() {
  // State 6 follows with hoveredItem 0, so Act frees the menu entries and restores returnMode.
  if (modes::CrossFadeStep(Entry(kMenuPicture), ScreenSnapshot, NowMs() - stateStart, 500)) state = 6;
}

void SystemMenuScreen::Act() {
  // Exit frees nothing here, because ReturnToStory reuses the menu picture for the fade back.
  if (hoveredItem == 5) {
    state = 10;
    return;
  }
  // State 0 makes the next Update open the menu afresh; the entries from kMenuPicture through
  // kCorner are freed.
  state = 0;
  menu::FreeEntries(kMenuPicture, kCorner);
  if (theApp == nullptr) return;
  // Items 1-4, in itemRects order, map to these modes, and only they set openedInGame.
  static constexpr AppMode kItemModes[4] = {AppMode::Save, AppMode::Load, AppMode::Backlog, AppMode::Settings};
  if (hoveredItem >= 1 && hoveredItem <= 4) {
    if (theScriptEngine != nullptr) theScriptEngine->openedInGame = 1;
    theApp->mode = kItemModes[hoveredItem - 1];
  } else {
    theApp->mode = theApp->returnMode;
  }
}

void SystemMenuScreen::OpenExitPanel() {
  menu::CopyScreenInto(kExitCopy);
  Picture* backdrop = menu::CopyScreenInto(kExitBackdrop);
  {
    Picture black;
    black.CreateKeyed(plat::kScreenWidth, plat::kScreenHeight);
    black.FillRect(0, 0, plat::kScreenWidth, plat::kScreenHeight, 0);
    // The backdrop is the screen blended with black; each weight is a byte times 0x010101, so it
    // is the same in all three channels.
    backdrop->BlitBlend(&black, 0, 0, 57 * 0x010101u, 198 * 0x010101u, nullptr, nullptr, nullptr);
  }
  Picture* top = screens::LoadEntry(kExitTop, "system\\exit_up.bmp");
  // exit_up is drawn over the dimmed backdrop, which then serves every panel restore.
  backdrop->BlitAlpha(top, 0, 0, nullptr, nullptr, nullptr);
  screens::LoadEntry(kExitPanel, "system\\EXIT_bg.bmp");
  screens::LoadEntry(kExitButtons, "system\\exit_p.bmp");
  screens::LoadEntry(kExitCancel, "system\\cancel.bmp");
  // The questions behind the exit panel and the title after them.
  std::vector<std::string> next = {"system\\EXIT_bg_03.bmp", "system\\EXIT_bg_02.bmp", "system\\ok_button.bmp"};
  // The confirmation panels, the title's pictures and the title's music are predicted while the
  // exit choice is pending.
  for (std::string& file : TitleScreen::PicturesToCome()) next.push_back(std::move(file));
  PictureCache::Shared().Predict(PictureCache::Reader::Screens, next);
  TitleScreen::PredictMusic(false);
  // panelRects is shared with the confirmation panel, which overwrites its first two rects.
  std::copy(std::begin(kExitRects), std::end(kExitRects), panelRects);
  hoveredItem = 0;
  previousItem = 0;
  stateStart = NowMs();
  state = 11;
}

void SystemMenuScreen::DimScreen() {
  if (!modes::CrossFadeStep(Entry(kExitCopy), Entry(kExitBackdrop), NowMs() - stateStart, 500)) return;
  // Only the plain copy is freed; the backdrop stays for the restores that follow.
  menu::FreeEntries(kExitCopy, kExitCopy);
  PlayInterfaceSound(kPopInSound);
  stateStart = NowMs();
  state = 12;
}

// The exit panel and its three normal buttons, dy pixels below their places, drawn with their alpha.
void SystemMenuScreen::DrawExitPanelAt(int dy) {
  Picture* screen = ScreenPicture();
  Picture* buttons = Entry(kExitButtons);
  if (screen == nullptr) return;
  screen->BlitAlpha(Entry(kExitPanel), kPanelX, kPanelY + dy, nullptr, nullptr, nullptr);
  BlitAlphaRect(screen, kButtonX, kTitleButtonY + dy, buttons, 0, 54, kButtonW, kButtonH);
  BlitAlphaRect(screen, kButtonX, kQuitButtonY + dy, buttons, 0, 0, kButtonW, kButtonH);
  BlitAlphaRect(screen, kCancelX, kCancelY + dy, Entry(kExitCancel), 0, 0, kCancelW, kCancelH);
}

void SystemMenuScreen::PopInExitPanel() {
  Picture* screen = ScreenPicture();
  Picture* backdrop = Entry(kExitBackdrop);
  Picture* panel = Entry(kExitPanel);
  Picture* buttons = Entry(kExitButtons);
  const StepProgress level = Progress(stateStart, 400);
  if (!level.done && !modes::SkipRequested()) {
    const int b = Bounce(stateStart, 400) - 24;  // from 24 above the final place down onto it
    const int64_t w = level.stored - 1;
    // The restored area spans the panel from 24 above its place (y 181) down to its bottom (205 +
    // 146 = 351).
    Restore(screen, backdrop, 204, 181, 586, 351);
    DrawWeighted(screen, kPanelX, kPanelY + b, panel, 0, 0, kPanelW, kPanelH, w);
    DrawWeighted(screen, kButtonX, kTitleButtonY + b, buttons, 0, 54, kButtonW, kButtonH, w);
    DrawWeighted(screen, kButtonX, kQuitButtonY + b, buttons, 0, 0, kButtonW, kButtonH, w);
    DrawWeighted(screen, kCancelX, kCancelY + b, Entry(kExitCancel), 0, 0, kCancelW, kCancelH, w);
    return;
  }
  Restore(screen, backdrop, 204, 181, 586, 351);
  DrawExitPanelAt(0);
  // (397, 252) is inside the return-to-title button.
  StartGlide(397, 252, 13);
}

void SystemMenuScreen::RunExitPanel() {
  if (theMouseState == nullptr) return;
  Picture* screen = ScreenPicture();
  Picture* backdrop = Entry(kExitBackdrop);
  Picture* panel = Entry(kExitPanel);
  Picture* buttons = Entry(kExitButtons);
  previousItem = hoveredItem;
  hoveredItem = static_cast<uint8_t>(HitTest(panelRects, 3));
  // On a change, the panel is redrawn normal. The hovered button's area is then cleared to the
  // backdrop and rebuilt from the panel piece behind it (button x minus 204, y minus 205, e.g. 92,
  // 20), plus the button's hover cell at x 203.
  if (hoveredItem != previousItem) {
    Restore(screen, backdrop, kPanelX, kPanelY, kPanelX + kPanelW, kPanelY + kPanelH);
    DrawExitPanelAt(0);
    switch (hoveredItem) {
      case 1:
        Restore(screen, backdrop, 296, 225, 499, 279);
        BlitAlphaRect(screen, 296, 225, panel, 92, 20, 203, 54);
        BlitAlphaRect(screen, 296, 225, buttons, 203, 54, 203, 54);
        break;
      case 2:
        Restore(screen, backdrop, 296, 272, 499, 326);
        BlitAlphaRect(screen, 296, 272, panel, 92, 67, 203, 54);
        BlitAlphaRect(screen, 296, 272, buttons, 203, 1, 203, 53);
        break;
      case 3:
        Restore(screen, backdrop, 509, 309, 585, 350);
        BlitAlphaRect(screen, 509, 309, panel, 305, 104, 76, 41);
        BlitAlphaRect(screen, 510, 309, Entry(kExitCancel), 76, 0, 76, 41);
        break;
      default:
        break;
    }
  }
  // hoveredItem keeps the choice through the drop and AfterExitChoice.
  if (theMouseState->left != 0 && hoveredItem != 0) {
    PlayInterfaceSound(kPanelClickSound);
    theMouseState->left = 0;
    stateStart = NowMs();
    state = 14;
  }
}

void SystemMenuScreen::DropExitPanel() {
  Picture* screen = ScreenPicture();
  Picture* backdrop = Entry(kExitBackdrop);
  Picture* panel = Entry(kExitPanel);
  Picture* buttons = Entry(kExitButtons);
  Picture* cancel = Entry(kExitCancel);
  // The angle (0-180) drives the 24-pixel drop and the level drives the fade: u falls from 253,
  // and the chosen button's glow falls from 128 toward 0. Halfway, the angle is 90, so b = sin 45
  // x 24 = 16.
  const StepProgress angle = Progress(stateStart, 500, 180);
  if (!angle.done && !modes::SkipRequested()) {
    const int64_t l = Progress(stateStart, 500).stored;
    const int b = static_cast<int>(SinDeg(angle.stored / 2) * 24);
    const int64_t u = 253 - l, glow = 128 - l / 2;
    // Restores down to y 375, the panel's bottom after the full 24-pixel drop.
    Restore(screen, backdrop, 204, 200, 586, 375);
    DrawWeighted(screen, kPanelX, kPanelY + b, panel, 0, 0, kPanelW, kPanelH, u);
    DrawWeighted(screen, kButtonX, kTitleButtonY + b, buttons, 0, 54, kButtonW, kButtonH, u);
    DrawWeighted(screen, kButtonX, kQuitButtonY + b, buttons, 0, 0, kButtonW, kButtonH, u);
    if (hoveredItem == 1 || hoveredItem == 2) {
      const int row = hoveredItem == 1 ? 54 : 0;
      const int y = (hoveredItem == 1 ? kTitleButtonY : kQuitButtonY) + b;
      DrawWeighted(screen, kButtonX, y, buttons, 203, row, kButtonW, kButtonH, 254 - l);
      AddGlow(screen, kButtonX, y, buttons, 406, row, kButtonW, kButtonH, glow);
    } else {
      DrawWeighted(screen, kCancelX, kCancelY + b, cancel, 0, 0, kCancelW, kCancelH, u);
      AddGlow(screen, kCancelX, kCancelY + b, cancel, 152, 0, kCancelW, kCancelH, glow);
    }
    return;
  }
  Restore(screen, backdrop, 204, 200, 586, 375);
  stateStart = NowMs();
  state = 15;
}

void SystemMenuScreen::ReturnToStory() {
  // The exit panel's entries are freed and the menu picture takes the current screen, the dimmed
  // backdrop, so the fade out in state 5 starts from what is shown; hoveredItem 0 then sends Act
  // back to returnMode.
  menu::FreeEntries(kExitCopy, kExitCancel);
  Picture* menuPicture = Entry(kMenuPicture);
  if (menuPicture == nullptr) {
    menu::CopyScreenInto(kMenuPicture);
  } else if (Picture* screen = ScreenPicture()) {
    menuPicture->BlitKeyed(screen, 0, 0, nullptr, nullptr, nullptr);
  }
  stateStart = NowMs();
  hoveredItem = 0;
  state = 5;
}

void SystemMenuScreen::AfterExitChoice() {
  // Cancel (3) goes back to the story; return to title and quit both ask for confirmation first.
  if (hoveredItem != 1 && hoveredItem != 2) {
    ReturnToStory();
    return;
  }
  PlayInterfaceSound(kPopInSound);
  state = 16;
}

void SystemMenuScreen::OpenConfirmPanel() {
  // The question depends on the exit choice: EXIT_bg_03 for return to title, EXIT_bg_02 for quit.
  screens::LoadEntry(kConfirmPanel, hoveredItem == 1 ? "system\\EXIT_bg_03.bmp" : "system\\EXIT_bg_02.bmp");
  screens::LoadEntry(kConfirmButtons, "system\\ok_button.bmp");
  confirmItem = 0;
  previousConfirmItem = 0;
  panelRects[0] = kConfirmRects[0];
  panelRects[1] = kConfirmRects[1];
  stateStart = NowMs();
  state = 17;
}

void SystemMenuScreen::DrawConfirmPanelAt(int dy) {
  Picture* screen = ScreenPicture();
  Picture* buttons = Entry(kConfirmButtons);
  if (screen == nullptr) return;
  screen->BlitAlpha(Entry(kConfirmPanel), kConfirmX, kConfirmY + dy, nullptr, nullptr, nullptr);
  BlitAlphaRect(screen, kOkX, kConfirmButtonY + dy, buttons, 0, 0, kConfirmButtonW, kConfirmButtonH);
  BlitAlphaRect(screen, kConfirmCancelX, kConfirmButtonY + dy, buttons, 0, 50, kConfirmButtonW, kConfirmButtonH);
}

void SystemMenuScreen::PopInConfirmPanel() {
  Picture* screen = ScreenPicture();
  Picture* backdrop = Entry(kExitBackdrop);
  Picture* buttons = Entry(kConfirmButtons);
  const StepProgress level = Progress(stateStart, 400);
  if (!level.done && !modes::SkipRequested()) {
    const int b = Bounce(stateStart, 400) - 24;
    const int64_t w = level.stored - 1;
    // The same pop-in as the exit panel, restoring from 24 above its place (183) to its bottom
    // (207 + 142 = 349).
    Restore(screen, backdrop, 237, 183, 553, 349);
    DrawWeighted(screen, kConfirmX, kConfirmY + b, Entry(kConfirmPanel), 0, 0, kConfirmW, kConfirmH, w);
    DrawWeighted(screen, kOkX, kConfirmButtonY + b, buttons, 0, 0, kConfirmButtonW, kConfirmButtonH, w);
    DrawWeighted(screen, kConfirmCancelX, kConfirmButtonY + b, buttons, 0, 50, kConfirmButtonW, kConfirmButtonH, w);
    return;
  }
  Restore(screen, backdrop, 237, 183, 553, 349);
  DrawConfirmPanelAt(0);
  // (337, 307) is inside the OK rect.
  StartGlide(337, 307, 18);
}

void SystemMenuScreen::RunConfirmPanel() {
  if (theMouseState == nullptr) return;
  Picture* screen = ScreenPicture();
  Picture* backdrop = Entry(kExitBackdrop);
  Picture* panel = Entry(kConfirmPanel);
  Picture* buttons = Entry(kConfirmButtons);
  previousConfirmItem = confirmItem;
  confirmItem = static_cast<uint8_t>(HitTest(panelRects, 2));
  // The panel pieces behind the buttons sit at button x minus 237 and y minus 207: (50, 75) for
  // OK, (166, 75) for cancel.
  if (confirmItem != previousConfirmItem) {
    Restore(screen, backdrop, kConfirmX, kConfirmY, kConfirmX + kConfirmW, kConfirmY + kConfirmH);
    DrawConfirmPanelAt(0);
    if (confirmItem == 1) {
      Restore(screen, backdrop, 287, 282, 387, 332);
      BlitAlphaRect(screen, 287, 282, panel, 50, 75, 100, 50);
      BlitAlphaRect(screen, 288, 282, buttons, 100, 0, 99, 50);
    } else if (confirmItem == 2) {
      Restore(screen, backdrop, 403, 282, 503, 332);
      BlitAlphaRect(screen, 403, 282, panel, 166, 75, 100, 50);
      BlitAlphaRect(screen, 403, 282, buttons, 100, 50, 100, 50);
    }
  }
  if (theMouseState->left != 0 && confirmItem != 0) {
    PlayInterfaceSound(kPanelClickSound);
    theMouseState->left = 0;
    state = 19;
    stateStart = NowMs();
  }
}

void SystemMenuScreen::DropConfirmPanel() {
  Picture* screen = ScreenPicture();
  Picture* backdrop = Entry(kExitBackdrop);
  Picture* buttons = Entry(kConfirmButtons);
  const StepProgress angle = Progress(stateStart, 400, 180);
  if (!angle.done && !modes::SkipRequested()) {
    // Here the drop comes from Bounce on the 90 scale, 0 to 24 pixels over 400 ms, while the
    // chosen button's glow falls from 128.
    const int64_t d = angle.stored, l = Progress(stateStart, 400).stored;
    const int b = Bounce(stateStart, 400);
    const int64_t glow = 128 - l / 2;
    Restore(screen, backdrop, 237, 200, 553, 373);
    DrawWeighted(screen, kConfirmX, kConfirmY + b, Entry(kConfirmPanel), 0, 0, kConfirmW, kConfirmH, 254 - d);
    DrawWeighted(screen, kOkX, kConfirmButtonY + b, buttons, 0, 0, kConfirmButtonW, kConfirmButtonH, 254 - d);
    if (confirmItem == 1) {
      AddGlow(screen, kOkX, kConfirmButtonY + b, buttons, 200, 0, kConfirmButtonW, kConfirmButtonH, glow);
    } else {
      AddGlow(screen, kConfirmCancelX, kConfirmButtonY + b, buttons, 0, 50, kConfirmButtonW, kConfirmButtonH, glow);
    }
    return;
  }
  // Restores down to y 373, which is 349 plus the 24-pixel drop.
  Restore(screen, backdrop, 237, 200, 553, 373);
  stateStart = NowMs();
  state = 20;
}

void SystemMenuScreen::AfterConfirmChoice() {
  // Cancel drops the whole exit and returns through ReturnToStory. OK goes on with hoveredItem
  // still holding the exit choice.
  if (confirmItem != 1) {
    ReturnToStory();
    return;
  }
  state = 21;
}

void SystemMenuScreen::FinishExit(plat::Window* window) {
  // Return to title: state 0 so the menu reopens fresh, and the entries kMenuPicture through
  // kExitCancel are freed before the mode changes.
  if (hoveredItem == 1) {
    state = 0;
    menu::FreeEntries(kMenuPicture, kExitCancel);
    // The ambient loop would otherwise play on into the title.
    if (theApp != nullptr) std::memset(theApp->loopSoundName, 0, sizeof theApp->loopSoundName);
    DeleteEffectSlot(1);
    if (theApp != nullptr) theApp->mode = AppMode::Title;
    return;
  }
  // Quit: the window goes after this frame; the confirmation was the only question.
  if (window != nullptr) window->RequestDestroy();
  // State 8 has no case in Update, so the screen stays idle until the window is gone.
  state = 8;
}

std::vector<std::string> SystemMenuScreen::PicturesToCome() {
  // The files Open loads, so others can predict them before the menu opens.
  return {"system\\sys_m_base.bmp", "system\\sys_m_moji.bmp", "system\\sys_m_p01.bmp", "system\\sys_m_p02.bmp"};
}
