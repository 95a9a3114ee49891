// AppMode::Balloon: a short text typed into a balloon anywhere on the screen. The skin changes with every balloon;
// the sixth is a frame built to the text's size from the fifth skin's corner. A click completes, a second closes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/window.h"
#include "scenario/message_markup.h"
#include "scenario/modes/message_page.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/picture_prediction.h"

namespace {

using namespace modes;

constexpr int kFramePage = 5;  // the page whose balloon is built from pieces of the skin
constexpr int kCharWidth = 15, kLinePitch = 36, kRowHeight = 38, kFrameExtra = 54;
constexpr int kPenX = 32, kPenY = 16, kFramePenX = 15, kFramePenY = 0;
constexpr uint32_t kAutoCloseMs = 1000, kGlyphMs = 40;

// Bytes per line between "＄" marks, two at a time up to the zero: only the longest line and the number of marks
// are kept, however many lines there are.
void Measure(const char* text, int& longest, int& marks) {
  longest = marks = 0;
  int line = 0;
  for (size_t i = 0; text[i] != '\0'; i += 2) {
    if (IsLineBreakMark(text + i)) {
      ++marks;
      line = 0;
      continue;
    }
    line += 2;
    longest = std::max(longest, line);
    if (text[i + 1] == '\0') break;
  }
}

// Keyed copy of the skin rectangle (sx, sy)-(sx + w, sy + h) into the composite at (x, y).
void Piece(Picture* composite, Picture* skin, int sx, int sy, int w, int h, int x, int y) {
  if (composite != nullptr && skin != nullptr) BlitKeyedRect(composite, x, y, skin, sx, sy, w, h);
}

// The balloon of the frame page: a 60 x 54 mini frame from the skin's top-left, stretched by repeating its edges
// and body to n columns of 28 pixels and rows + 1 rows of 38 pixels.
Picture* BuildFrame(Picture* skin, int textBytes, int longest, int marks) {
  auto* composite = new Picture();
  composite->CreateKeyed(kCharWidth * longest + kCharWidth, kRowHeight * marks + kFrameExtra);
  if (textBytes < 2) {
    Piece(composite, skin, 0, 0, 15, 38, 0, 0);
    Piece(composite, skin, 45, 0, 15, 38, 15, 0);
    return composite;
  }
  const int n = longest / 2, rows = marks + 1;
  const int right = 28 * n + 8, bottom = 38 * rows + 8;
  Piece(composite, skin, 0, 0, 8, 8, 0, 0);
  Piece(composite, skin, 52, 0, 8, 8, right, 0);
  Piece(composite, skin, 0, 46, 8, 8, 0, bottom);
  Piece(composite, skin, 52, 46, 8, 8, right, bottom);
  for (int c = 0; c < n; ++c) {
    Piece(composite, skin, 8, 0, 28, 8, 8 + 28 * c, 0);
    Piece(composite, skin, 8, 46, 28, 8, 8 + 28 * c, bottom);
  }
  for (int r = 0; r < rows; ++r) {
    Piece(composite, skin, 0, 8, 8, 38, 0, 38 * r + 8);
    Piece(composite, skin, 52, 8, 8, 38, right, 38 * r + 8);
    for (int c = 0; c < n; ++c) Piece(composite, skin, 8, 8, 28, 38, 8 + 28 * c, 38 * r + 8);
  }
  return composite;
}

void SetUp(ScriptEngine& e, const char* text) {
  e.windowShown = 0;
  // The overlays become part of the stage; the balloon is restored from it while it types.
  for (int k = 1; k < 5; ++k) {
    e.DrawOverlayLayer(k, Slot(PictureSlot::Stage));
    delete OverlayLayers[k];
    OverlayLayers[k] = nullptr;
  }
  int longest = 0, marks = 0;
  Measure(text, longest, marks);
  e.balloonLineBytes = static_cast<int16_t>(longest);
  e.balloonLines = static_cast<int16_t>(marks);
  e.hoveredButton = e.previousButton = 0;
  delete EnginePictures.windowComposite;
  if (e.balloonPage == kFramePage) {
    EnginePictures.windowComposite =
        BuildFrame(EnginePictures.windowSkin, static_cast<int>(std::strlen(text)), longest, marks);
  } else {
    delete EnginePictures.windowSkin;
    EnginePictures.windowSkin = new Picture();
    // A missing skin leaves an empty, invisible balloon.
    EnginePictures.windowSkin->Load(BalloonSkinFile(e.balloonPage), 0);
    EnginePictures.windowComposite = new Picture();
    EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(),
                                                EnginePictures.windowSkin->Height());
    EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
  }
  // The built frame is 15 pixels wider than the balloon shown, 15 x L, which cuts into its right edge.
  e.balloonWidth = static_cast<int16_t>(e.balloonPage == kFramePage ? kCharWidth * longest
                                                                    : EnginePictures.windowComposite->Width());
  e.balloonHeight = EnginePictures.windowComposite->Height();
  e.modeStep = 1;
}

// One character (two bytes) with its shadow; a "＄" after it starts the next line. False at the end of the text.
bool TypeOne(ScriptEngine& e, const char* text, int length) {
  if (e.textIndex >= length) return false;
  const char* p = text + e.textIndex;
  if (CharacterBytes(p) == 0) {
    e.textIndex = length;  // a lead byte without its partner ends the text
    return false;
  }
  Picture* composite = EnginePictures.windowComposite;
  if (theTextFont != nullptr) {
    theTextFont->DrawGlyphDense(composite, e.penX + 3, e.penY + 16, p, 0x000000);
    e.penX = static_cast<int16_t>(e.penX + theTextFont->DrawGlyphDense(composite, e.penX, e.penY + 14, p, 0xFFFFFF));
  }
  // Two bytes a character, but never past the zero.
  e.textIndex = p[1] == '\0' ? length : e.textIndex + 2;
  if (e.textIndex < length && IsLineBreakMark(text + e.textIndex)) {
    e.textIndex += 2;
    e.penX = e.balloonPage == kFramePage ? kFramePenX : kPenX;
    e.penY = static_cast<int16_t>(e.penY + kLinePitch);
  }
  return e.textIndex < length;
}

bool Hurried() { return msgpage::LeftClick() || msgpage::CtrlHeld(); }

void Type(ScriptEngine& e, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  if (Hurried()) {
    while (TypeOne(e, text, length)) {
    }
    // Completed by a click: the end time stays that of the last balloon.
    e.windowShown = 1;
    theMouseState->left = 0;
    e.modeStep = 3;
    return;
  }
  if (!TypeOne(e, text, length)) {
    e.modeStep = 3;
    e.textEndTime = NowMs();
    e.ResetClickWait();
  } else if (theSettings.textSpeed <= 99) {
    e.glyphTime = NowMs();
    e.modeStep = 4;
  }
}

// Whatever part of (left, top)-(right, bottom) lies inside both pictures.
Rect Inside(Rect r, Picture* a, Picture* b) {
  const int w = std::min(a->Width(), b->Width()), h = std::min(a->Height(), b->Height());
  return Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
}

void Close(ScriptEngine& e) {
  if (theMouseState != nullptr) theMouseState->left = 0;
  msgpage::StopPageSounds();
  e.windowShown = 0;
  if (e.messageId >= 0 && e.messageId < static_cast<int32_t>(std::size(theSettings.messageRead))) {
    theSettings.messageRead[e.messageId] = 1;
  }
  e.modeStep = 0;
  theApp->mode = AppMode::Script;
  e.speakerName.clear();
  delete EnginePictures.windowComposite;
  EnginePictures.windowComposite = nullptr;
  const int x = e.balloonX, y = e.balloonY, w = e.balloonWidth, h = e.balloonHeight;
  theApp->dirtyRect = Rect{x, y, x + w, y + h + 16};
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  if (screen != nullptr && stage != nullptr) {
    // The balloon's place and more, as far as it lies on the pictures. The far corner (2x + W + 30, 2y + H + 16)
    // falls inside the balloon when x or y is negative, so it reaches at least (x + W + 30, y + H + 16).
    const Rect r = Inside(Rect{x, y, std::max(2 * x, x) + w + 30, std::max(2 * y, y) + h + 16}, screen, stage);
    if (r.right > r.left && r.bottom > r.top) {
      BlitKeyedRect(screen, r.left, r.top, stage, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }
  e.DrawOverlayLayer(0, screen);
  if (e.hwnd != nullptr) e.hwnd->Invalidate(theApp->dirtyRect);
  e.balloonPage = static_cast<uint8_t>(e.balloonPage + 1);
}

}  // namespace

std::string BalloonSkinFile(uint8_t balloonPage) {
  if (balloonPage == kFramePage) return {};
  char path[32];
  std::snprintf(path, sizeof path, "system\\window_%02d.bmp", balloonPage + 1);
  return path;
}

bool ScriptEngine::RunBalloonWindow(const char* text) {
  if (text == nullptr) text = "";
  switch (modeStep) {
    case 0:
      SetUp(*this, text);
      break;
    case 1:
      textIndex = 0;
      penX = balloonPage == kFramePage ? kFramePenX : kPenX;
      penY = balloonPage == kFramePage ? kFramePenY : kPenY;
      windowShown = 1;
      modeStep = 2;
      break;
    case 2:
      Type(*this, text);
      break;
    case 3:
      if (Hurried() || (autoOn != 0 && NowMs() - textEndTime > kAutoCloseMs)) Close(*this);
      break;
    case 4:
      if (NowMs() - glyphTime > kGlyphMs || Hurried()) modeStep = 2;
      break;
    default:
      modeStep = 0;
      break;
  }
  return true;
}
