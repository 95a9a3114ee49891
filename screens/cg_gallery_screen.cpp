// The gallery, one handler per state.
#include "screens/cg_gallery_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "platform/window.h"
#include "scenario/cg_name_table.h"
#include "scenario/modes/mode_pictures.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"
#include "screens/widgets/extras_parts.h"

namespace {

using modes::NowMs;
using plat::Rect;

// Picture entries of the screen.
constexpr int kEntry = 0;     // the screen on entry
constexpr int kComposed = 1;  // "system\cg_base.bmp" with page 1 composed into it
constexpr int kParts = 2;     // "system\extra_p.bmp"
constexpr int kClean = 3;     // the base before anything was drawn into it
constexpr int kThumbs = 4;    // "system\sam_cgNN.bmp" of the current page
constexpr int kViewed = 5;    // the viewed picture
constexpr int kViewer = 6;    // black with the viewed picture; later the screen as the viewer closes
constexpr int kFadeFrom = 7;  // the screen as the viewer opens or steps
constexpr int kGallery = 8;   // the gallery as the viewer opened over it
constexpr int kDigits = 9;    // "system\page0-9.bmp"

constexpr uint32_t kFadeMs = 1000;

Picture* Entry(int index) { return PictureTable[index]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

int PageButtonX(int j) { return 473 + 23 * j; }

const uint8_t* SeenFlags(int page, int slot) { return theSettings.cgSeen[page][slot]; }

void LoadThumbnails(int page) {
  char name[32];
  std::snprintf(name, sizeof name, "system\\sam_cg%02d.bmp", page + 1);
  screens::LoadEntry(kThumbs, name);
}

}  // namespace

void CgGalleryScreen::Update(plat::Window* window) {
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 2:
      Run(window);
      break;
    case 9:
      ChangePage();
      break;
    case 5:
      FadeToPicture();
      break;
    case 6:
      View(window);
      break;
    case 7:
      FadeBack();
      break;
    case 8:
      FlashButton();
      break;
    case 3:
      ExitFade();
      break;
    case 4:
      Leave();
      break;
    default:
      break;
  }
}

void CgGalleryScreen::CountSeen() {
  for (int s = 0; s < 20; ++s) {
    uint8_t sum = 0;  // a byte, as the page has always counted
    for (int v = 0; v < kCgVariants; ++v) sum = static_cast<uint8_t>(sum + SeenFlags(page, s)[v]);
    seenCounts[s] = sum;
  }
}

void CgGalleryScreen::PredictSlotPictures() const {
  // The viewer opens on the seen variants of the hovered slot, and a click steps through them: they are decoded while
  // the pointer rests on the slot.
  std::vector<std::string> files;
  for (int v = SeenVariantFrom(0); v >= 0; v = v + 1 < kCgVariants ? SeenVariantFrom(v + 1) : -1) {
    files.push_back("bmp\\" + std::string(CgNameTable()[page * kCgSlotsPerPage + Slot()][v]));
  }
  extras::PredictTabPictures(std::move(files));
}

int CgGalleryScreen::SeenVariantFrom(int from) const {
  const int slot = Slot();
  if (slot < 0 || slot >= 20) return -1;
  const auto& names = CgNameTable()[page * kCgSlotsPerPage + slot];
  // Only named variants: a flag past the names (a damaged settings file) has no picture to show.
  for (int v = std::max(from, 0); v < kCgVariants && names[v] != nullptr; ++v) {
    if (SeenFlags(page, slot)[v] != 0) return v;
  }
  return -1;
}

void CgGalleryScreen::DrawPageButton(Picture* target, int j, bool hover) {
  const int x = PageButtonX(j);
  if (!hover) {
    screens::DrawAlpha(target, Entry(kParts), Rect{23 * j, 180, 23 * j + 23, 202}, x, 22);
  } else if (j == 6) {
    screens::DrawAlpha(target, Entry(kParts), Rect{23 * j, 203, 23 * j + 22, 226}, x + 1, 22);
  } else {
    screens::DrawAlpha(target, Entry(kParts), Rect{23 * j, 203, 23 * j + 23, 226}, x, j < 4 ? 23 : 22);
  }
}

void CgGalleryScreen::DrawPageNumber(Picture* target) {
  Picture* digits = Entry(kDigits);
  if (page == 9) {
    extras::DrawDigit(target, digits, 1, 744, 29);
    extras::DrawDigit(target, digits, 0, 749, 29);
  } else {
    extras::DrawDigit(target, digits, page + 1, 749, 29);
  }
  extras::DrawDigit(target, digits, 1, 765, 30);
  extras::DrawDigit(target, digits, 0, 770, 30);
}

void CgGalleryScreen::DrawSeenTotal(Picture* target) {
  int64_t total = 0;
  for (const auto& pageFlags : theSettings.cgSeen) {
    for (const auto& slotFlags : pageFlags) {
      for (uint8_t flag : slotFlags) total += flag;
    }
  }
  Picture* digits = Entry(kDigits);
  if (total / 100 != 0) extras::DrawDigit(target, digits, total / 100, 718, 62);
  if (total >= 10) extras::DrawDigit(target, digits, total / 10 % 10, 727, 62);
  extras::DrawDigit(target, digits, total % 10, 734, 62);
  extras::DrawDigit(target, digits, 3, 752, 62);
  extras::DrawDigit(target, digits, 2, 760, 62);
  extras::DrawDigit(target, digits, 3, 768, 62);
}

void CgGalleryScreen::DrawCounts(Picture* target) {
  Picture* digits = Entry(kDigits);
  for (int s = 0; s < 20; ++s) {
    const auto& names = CgNameTable()[page * kCgSlotsPerPage + s];
    uint8_t total = 0, count = 0;
    while (total < kCgVariants && names[total] != nullptr) ++total;
    for (int v = 0; v < kCgVariants; ++v) count = static_cast<uint8_t>(count + SeenFlags(page, s)[v]);
    variantTotals[s] = total;
    badgeCounts[s] = count;
    if (count == 0) continue;
    const int x = 158 * (s % 5), y = 118 * (s / 5);
    screens::DrawAlpha(target, Entry(kParts), Rect{264, 14, 304, 32}, x + 106, y + 117);
    if (count >= 10) {
      extras::DrawDigit(target, digits, count / 10, x + 110, y + 121);
      extras::DrawDigit(target, digits, count % 10, x + 115, y + 121);
    } else {
      extras::DrawDigit(target, digits, count, x + 113, y + 121);
    }
    extras::DrawDigit(target, digits, extras::kSlash, x + 123, y + 121);
    if (total >= 10) {
      extras::DrawDigit(target, digits, total / 10, x + 132, y + 121);
      extras::DrawDigit(target, digits, total % 10, x + 137, y + 121);
    } else {
      extras::DrawDigit(target, digits, total, x + 133, y + 121);
    }
  }
}

// State 0: the pictures, page 1 composed into the base, the music.
void CgGalleryScreen::Open() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, 800, 600};
  screens::CopyWhole(screens::RemakeEntry(kEntry), ScreenPicture());
  Picture* composed = screens::LoadEntry(kComposed, "system\\cg_base.bmp");
  Picture* parts = screens::LoadEntry(kParts, "system\\extra_p.bmp");
  screens::CopyWhole(screens::RemakeEntry(kClean), composed);
  LoadThumbnails(page);
  screens::LoadEntry(kDigits, "system\\page0-9.bmp");
  extras::PredictTabPictures();

  std::fill(std::begin(seenCounts), std::end(seenCounts), 0);
  CountSeen();
  extras::DrawGrid(composed, parts, Entry(kThumbs), 20, seenCounts, 0);
  for (int s = 0; s < 20; ++s) slotRects[s] = extras::GridSlotRect(s);
  for (int j = 0; j < 10; ++j) {
    DrawPageButton(composed, j, false);
    pageRects[j] = Rect{PageButtonX(j), 22, PageButtonX(j) + 23, 45};
  }
  extras::DrawTabBar(composed, parts, 1);
  for (int t = 0; t < 4; ++t) tabRects[t] = extras::TabRect(t + 1);
  DrawPageNumber(composed);
  DrawSeenTotal(composed);
  DrawCounts(composed);
  extras::ApplyMusicRule();
  stateStart = NowMs();
  state = 1;
}

// State 1: the page cross-fades in over the screen it was opened from.
void CgGalleryScreen::FadeIn() {
  if (extras::CrossFadeStep(Entry(kEntry), Entry(kComposed), stateStart, kFadeMs)) state = 2;
}

// State 2: hover of slots, page buttons and tabs; the clicks.
void CgGalleryScreen::Run(plat::Window*) {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return;
  previousSlot = hoveredSlot;
  previousPage = hoveredPage;
  previousTab = hoveredTab;
  const int x = mouse->x, y = mouse->y;
  // An unseen slot, the page shown and this screen's own tab take no hover.
  const int slot = menu::RectAt(slotRects, 20, x, y);
  hoveredSlot = slot != 0 && seenCounts[slot - 1] != 0 ? static_cast<uint8_t>(slot) : 0;
  const int pageButton = menu::RectAt(pageRects, 10, x, y);
  hoveredPage = pageButton - 1 == page ? 0 : static_cast<uint8_t>(pageButton);
  const int tab = menu::RectAt(tabRects, 4, x, y);
  hoveredTab = tab == 1 ? 0 : static_cast<uint8_t>(tab);

  Picture* screen = ScreenPicture();
  if (hoveredSlot != previousSlot) {
    screens::CopyArea(screen, Entry(kClean), 0, 103, 800, 497);
    extras::DrawGrid(screen, Entry(kParts), Entry(kThumbs), 20, seenCounts, hoveredSlot);
    if (hoveredSlot != 0) hoverSoundPending = 1;
    DrawCounts(screen);
    if (hoveredSlot != 0) PredictSlotPictures();
  }
  if (hoveredPage != previousPage) {
    if (hoveredPage != 0) {
      screens::CopyArea(screen, Entry(kClean), PageButtonX(hoveredPage - 1), 22, 23, 24);
      DrawPageButton(screen, hoveredPage - 1, true);
    }
    if (previousPage != 0) {
      screens::CopyArea(screen, Entry(kClean), PageButtonX(previousPage - 1), 22, 23, 24);
      DrawPageButton(screen, previousPage - 1, false);
    }
  }
  extras::ShowTabHover(screen, Entry(kClean), Entry(kParts), previousTab, hoveredTab);
  if (hoverSoundPending != 0) {
    PlayInterfaceSound("sys_g004.ogg");
    hoverSoundPending = 0;
  }

  if (hoveredPage != 0 && mouse->left != 0) {
    screens::CopyArea(screen, Entry(kClean), PageButtonX(page), 22, 23, 24);
    DrawPageButton(screen, page, false);
    state = 9;
    stateStart = NowMs();
    mouse->left = 0;
    return;
  }
  if (hoveredSlot != 0 && mouse->left != 0) {
    mouse->left = 0;
    const int v = SeenVariantFrom(0);
    if (v < 0) return;
    OpenViewer(v, true);
    variant = v;
    stateStart = NowMs();
    state = 5;
    return;
  }
  if (hoveredTab != 0 && mouse->left != 0) {
    mouse->left = 0;
    if (extras::ClickTab(hoveredTab)) {
      stateStart = NowMs();
      state = 8;
    }
  }
  if (mouse->right != 0) {
    mouse->right = 0;
    stateStart = NowMs();
    state = 3;
  }
}

// State 9: the page the hovered button names.
void CgGalleryScreen::ChangePage() {
  Picture* screen = ScreenPicture();
  screens::CopyArea(screen, Entry(kClean), 0, 103, 800, 497);
  page = static_cast<int8_t>(hoveredPage - 1);
  CountSeen();
  LoadThumbnails(page);
  extras::DrawGrid(screen, Entry(kParts), Entry(kThumbs), 20, seenCounts, 0);
  screens::CopyArea(screen, Entry(kClean), PageButtonX(page), 22, 23, 24);
  DrawPageButton(screen, page, false);
  screens::CopyArea(screen, Entry(kClean), 744, 29, 32, 12);
  DrawPageNumber(screen);
  DrawCounts(screen);
  hoveredPage = previousPage = 0;
  state = 2;
}

// The viewer on variant v of the hovered slot: the picture centred on black, or the top-left of a large one.
void CgGalleryScreen::OpenViewer(int v, bool fromSlot) {
  const char* name = CgNameTable()[page * kCgSlotsPerPage + Slot()][v];
  Picture* viewed = screens::LoadEntry(kViewed, ("bmp\\" + std::string(name != nullptr ? name : "")).c_str());
  screens::CopyWhole(screens::RemakeEntry(kFadeFrom), ScreenPicture());
  if (fromSlot) screens::CopyWhole(screens::RemakeEntry(kGallery), ScreenPicture());
  Picture* viewer = screens::RemakeEntry(kViewer);
  viewer->image->Fill(0, nullptr);
  largePicture = 0;
  dragLastX = dragLastY = 0;
  scrollX = scrollY = 0;
  const int w = viewed->Width(), h = viewed->Height();
  if (w <= 800) {
    viewX = 400 - w / 2, sourceX = 0, viewWidth = w;
  } else {
    viewX = 0, sourceX = 0, viewWidth = 800, largePicture = 1;
  }
  if (h <= 600) {
    viewY = 300 - h / 2, sourceY = 0, viewHeight = h;
  } else {
    viewY = 0, sourceY = 0, viewHeight = 600, largePicture = 1;
  }
  if (viewWidth > 0 && viewHeight > 0)
    BlitKeyedRect(viewer, viewX, viewY, viewed, sourceX, sourceY, viewWidth, viewHeight);
  stateStart = NowMs();
  state = 5;
}

// State 5: to the picture; a click made during the fade is dropped.
void CgGalleryScreen::FadeToPicture() {
  if (!extras::CrossFadeStep(Entry(kFadeFrom), Entry(kViewer), stateStart, kFadeMs)) return;
  if (theMouseState != nullptr) theMouseState->left = 0;
  state = 6;
}

// State 6: a large picture follows the pointer while the button is held; a small one steps through the seen
// variants with each click.
void CgGalleryScreen::View(plat::Window* window) {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return;
  if (largePicture != 0) {
    if (mouse->left != 0) {
      if (dragLastX == 0 && dragLastY == 0) {
        dragLastX = mouse->x, dragLastY = mouse->y;
        if (window != nullptr && !window->HasCapture()) window->SetCapture(true);
      }
      scrollX += dragLastX - mouse->x;
      scrollY += dragLastY - mouse->y;
      dragLastX = mouse->x, dragLastY = mouse->y;
    } else {
      scrollX = sourceX, scrollY = sourceY;
      dragLastX = dragLastY = 0;
      if (window != nullptr && window->HasCapture()) window->SetCapture(false);
      if (mouse->right != 0) {
        mouse->right = 0;
        CloseViewer();
        return;
      }
    }
    Picture* viewed = Entry(kViewed);
    const int w = viewed != nullptr ? viewed->Width() : 0, h = viewed != nullptr ? viewed->Height() : 0;
    sourceX = std::max(std::min(scrollX, w - 800), 0);
    sourceY = std::max(std::min(scrollY, h - 600), 0);
    BlitKeyedRect(ScreenPicture(), viewX, viewY, viewed, sourceX, sourceY, viewWidth, viewHeight);
    return;
  }
  const bool click = mouse->left != 0;
  mouse->left = 0;
  if (click) {
    const int next = variant < kCgVariants - 1 ? SeenVariantFrom(variant + 1) : -1;
    if (next >= 0) {
      OpenViewer(next, false);
      variant = next;
    } else {
      CloseViewer();
    }
    return;
  }
  if (mouse->right != 0) {
    mouse->right = 0;
    CloseViewer();
  }
}

void CgGalleryScreen::CloseViewer() {
  screens::CopyWhole(screens::RemakeEntry(kViewer), ScreenPicture());
  stateStart = NowMs();
  state = 7;
}

// State 7: back to the gallery as it was.
void CgGalleryScreen::FadeBack() {
  if (extras::CrossFadeStep(Entry(kViewer), Entry(kGallery), stateStart, kFadeMs)) state = 2;
}

// State 8: the title tab glows, then the gallery leaves.
void CgGalleryScreen::FlashButton() {
  if (!extras::FlashTitleTab(ScreenPicture(), Entry(kClean), Entry(kParts), stateStart)) return;
  state = 4;
  stateStart = NowMs();
}

// State 3: the parts sheet fades out over the page.
void CgGalleryScreen::ExitFade() {
  if (extras::ExitFade(ScreenPicture(), Entry(kComposed), Entry(kParts), stateStart)) state = 4;
}

// State 4: to the title, which replaces the music.
void CgGalleryScreen::Leave() {
  for (int i = 1; i <= 9; ++i) screens::FreeEntry(i);
  state = 0;
  if (theApp != nullptr) theApp->mode = AppMode::Title;
}
