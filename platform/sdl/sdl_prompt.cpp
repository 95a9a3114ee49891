// The comment dialog: its own event loop while open, so no game frame runs and no key reaches the engine; a close
// request of the main window is held and posted again when the dialog returns.
#include "platform/sdl/sdl_prompt.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/geometry.h"
#include "platform/prompt_editor.h"
#include "platform/shift_jis.h"

namespace plat {

namespace {

// The dialog is 400 by 83 pixels (65 plus the 18-pixel caption) and is centred on the screen; the
// field and buttons below are placed by fixed offsets from its top left so that they all fit
// inside it.
constexpr int kDialogW = 400, kCaptionH = 18, kDialogH = 65 + kCaptionH;
// Colours are 0xRRGGBB in the window picture's layout; DrawText blends only these three low bytes.
constexpr uint32_t kFace = 0xD4D0C8, kCaption = 0x0A246A, kWhite = 0xFFFFFF, kBlack = 0x000000, kShadow = 0x808080;

// Extents are half-open: a box at x 10 with w 70 contains columns 10 to 79, so two boxes that
// touch never both claim a pixel.
struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The control a left press began on; Close answers like Cancel.
enum class Control { None, Ok, Cancel, Close };

class SdlPrompt : public TextPrompt {
 public:
  explicit SdlPrompt(Window* window) : window_(window) {}

  // Without a window or SDL video the dialog does not open and textCp932 is left as it was;
  // otherwise textCp932 changes only when the answer is Ok.
  PromptResult Run(std::string_view captionCp932, std::string& textCp932, size_t maxBytes) override {
    if (window_ == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return PromptResult::Cancel;
    if (glyphs_ == nullptr) {
      // The font is opened at the first dialog, not while the program starts and its window is still to come.
      glyphs_ = MakeFreeTypeGlyphSource();
      fontOk_ = glyphs_->SetFont(12, Face::PGothic);
    }
    Rect update;
    // The game's picture is copied once; every pass of the loop restores it before drawing the
    // dialog, so the dialog never builds up over older drawings.
    uint32_t* image = window_->BeginPaint(update);
    const std::vector<uint32_t> frozen(image, image + size_t(kScreenWidth) * kScreenHeight);
    const int left = (kScreenWidth - kDialogW) / 2, top = (kScreenHeight - kDialogH) / 2;
    const Box field{left + 10, top + kCaptionH + 8, kDialogW - 20, 20};
    const Box ok{left + kDialogW - 160, top + kCaptionH + 36, 70, 22};
    const Box cancel{left + kDialogW - 80, top + kCaptionH + 36, 70, 22};
    const Box close{left + kDialogW - 18, top + 2, 15, 14};

    // The editor works on its own copy, cut to maxBytes, so Cancel leaves the caller's text
    // untouched.
    PromptEditor editor(textCp932, maxBytes);
    // The input method's candidate window is placed over the text field.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_Rect inputRect{field.x, field.y, field.w, field.h};
    SDL_SetTextInputRect(&inputRect);
    SDL_StartTextInput();

    // A quit or close request is only noted here and pushed again after the loop, so the main loop
    // still sees it; if several come, only the last is kept.
    std::optional<SDL_Event> heldClose;
    std::optional<PromptResult> result;
    Control pressed = Control::None;
    auto hit = [&](int x, int y) {
      if (ok.Contains(x, y)) return Control::Ok;
      if (cancel.Contains(x, y)) return Control::Cancel;
      if (close.Contains(x, y)) return Control::Close;
      return Control::None;
    };
    while (!result) {
      SDL_Event e;
      // A timeout returns 0 and the dialog is still redrawn, so the caret and composition stay on
      // screen while no events come.
      if (SDL_WaitEventTimeout(&e, 16) != 0) {
        switch (e.type) {
          case SDL_QUIT:
            heldClose = e;
            break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) heldClose = e;
            break;
          case SDL_TEXTEDITING:
            editor.SetComposition(e.edit.text);
            break;
          case SDL_TEXTINPUT:
            // A refused insertion is dropped whole: too long, or a character with no CP932 form.
            editor.Insert(e.text.text);
            break;
          case SDL_KEYDOWN:
            // While the input method composes, its keys are its own.
            if (editor.Composing()) break;
            switch (e.key.keysym.sym) {
              case SDLK_RETURN:
              case SDLK_KP_ENTER:
                result = PromptResult::Ok;
                break;
              case SDLK_ESCAPE:
                result = PromptResult::Cancel;
                break;
              case SDLK_BACKSPACE:
                editor.Backspace();
                break;
              case SDLK_DELETE:
                editor.Delete();
                break;
              case SDLK_LEFT:
                editor.Left();
                break;
              case SDLK_RIGHT:
                editor.Right();
                break;
              case SDLK_HOME:
                editor.Home();
                break;
              case SDLK_END:
                editor.End();
                break;
              default:
                break;
            }
            break;
          case SDL_MOUSEBUTTONDOWN:
            // A press outside every control records None, so its release does nothing.
            if (e.button.button == SDL_BUTTON_LEFT) pressed = hit(e.button.x, e.button.y);
            break;
          case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            // A button acts when released over the control it was pressed on.
            if (pressed != Control::None && hit(e.button.x, e.button.y) == pressed) {
              // Both Cancel and the close box answer Cancel.
              result = pressed == Control::Ok ? PromptResult::Ok : PromptResult::Cancel;
            }
            pressed = Control::None;
            break;
          default:
            break;
        }
      }
      std::copy(frozen.begin(), frozen.end(), image);
      DrawDialog(image, left, top, captionCp932, field, ok, cancel, close, editor);
      window_->EndPaint();
    }

    SDL_StopTextInput();
    // The last paint shows the game's picture again without the dialog.
    std::copy(frozen.begin(), frozen.end(), image);
    window_->EndPaint();
    if (heldClose) SDL_PushEvent(&*heldClose);
    if (*result == PromptResult::Ok) textCp932 = editor.Text();
    return *result;
  }

 private:
  // Clipped to the screen; a box with zero or negative size fills nothing.
  static void Fill(uint32_t* px, const Box& b, uint32_t c) {
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, kScreenHeight); ++y) {
      for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, kScreenWidth); ++x) px[size_t(y) * kScreenWidth + x] = c;
    }
  }

  // One-pixel edges: raised has white top and left and grey bottom and right; sunken swaps them.
  static void Bevel(uint32_t* px, const Box& b, bool sunken) {
    const uint32_t lit = sunken ? kShadow : kWhite, dark = sunken ? kWhite : kShadow;
    Fill(px, {b.x, b.y, b.w, 1}, lit);
    Fill(px, {b.x, b.y, 1, b.h}, lit);
    Fill(px, {b.x, b.y + b.h - 1, b.w, 1}, dark);
    Fill(px, {b.x + b.w - 1, b.y, 1, b.h}, dark);
  }

  // The character code at i (one byte, or a lead byte with its trail), i moved past it.
  static uint16_t NextCode(std::string_view s, size_t& i) {
    const auto lead = static_cast<uint8_t>(s[i]);
    // A lead byte that is the string's last byte is taken as a one-byte code rather than reading
    // past the end.
    if (IsShiftJisLead(lead) && i + 1 < s.size()) {
      const auto code = uint16_t(lead << 8 | static_cast<uint8_t>(s[i + 1]));
      i += 2;
      return code;
    }
    i += 1;
    return lead;
  }

  // Draws CP932 text with its top at y; returns the pen position after it.
  int DrawText(uint32_t* px, int x, int y, std::string_view s, uint32_t color) {
    // Without a font nothing is drawn and the pen stays put, so the caret then sits at the start
    // of the field.
    if (!fontOk_) return x;
    const int baseline = y + glyphs_->Ascent();
    for (size_t i = 0; i < s.size();) {
      const uint16_t code = NextCode(s, i);
      GlyphMetrics m;
      // A character with no glyph is skipped without moving the pen.
      if (!glyphs_->Glyph(code, GlyphFormat::Gray8, m, rows_)) continue;
      // Rows of the gray bitmap are padded to a multiple of four bytes: a glyph 5 pixels wide has
      // a pitch of 8.
      const uint32_t pitch = (m.blackBoxX + 3) & ~3u;
      const int gx = x + m.originX, gy = baseline - m.originY;
      for (uint32_t r = 0; r < m.blackBoxY && size_t(r) * pitch < rows_.size(); ++r) {
        for (uint32_t c = 0; c < m.blackBoxX; ++c) {
          // Coverage is capped at 64, and each channel becomes (src*a + dst*(64-a))/64; black text
          // at a=32 over 255 gives 127.
          const int a = std::min<int>(rows_[size_t(r) * pitch + c], 64), X = gx + int(c), Y = gy + int(r);
          if (a == 0 || X < 0 || Y < 0 || X >= kScreenWidth || Y >= kScreenHeight) continue;
          uint32_t& d = px[size_t(Y) * kScreenWidth + X];
          uint32_t out = 0;
          // Only the three colour bytes are rebuilt, so the pixel's top byte comes out zero.
          for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t dc = (d >> shift) & 0xFF, sc = (color >> shift) & 0xFF;
            out |= ((sc * uint32_t(a) + dc * uint32_t(64 - a)) / 64) << shift;
          }
          d = out;
        }
      }
      x += m.cellIncX;
    }
    return x;
  }

  // Uses the same skip and advance rules as DrawText, so a label's measured width matches its
  // drawn width.
  int TextWidth(std::string_view s) {
    if (!fontOk_) return 0;
    int w = 0;
    for (size_t i = 0; i < s.size();) {
      const uint16_t code = NextCode(s, i);
      GlyphMetrics m;
      if (glyphs_->Glyph(code, GlyphFormat::Gray8, m, rows_)) w += m.cellIncX;
    }
    return w;
  }

  void Button(uint32_t* px, const Box& b, std::string_view label) {
    Fill(px, b, kFace);
    Bevel(px, b, false);
    // Text is taken as 12 pixels high: a 22-pixel button puts its top 5 pixels down.
    DrawText(px, b.x + (b.w - TextWidth(label)) / 2, b.y + (b.h - 12) / 2, label, kBlack);
  }

  void DrawDialog(uint32_t* px, int left, int top, std::string_view caption, const Box& field, const Box& ok,
                  const Box& cancel, const Box& close, const PromptEditor& editor) {
    const Box frame{left, top, kDialogW, kDialogH};
    Fill(px, frame, kFace);
    Bevel(px, frame, false);
    Fill(px, {left + 1, top + 1, kDialogW - 2, kCaptionH - 1}, kCaption);
    DrawText(px, left + 5, top + 3, caption, kWhite);
    Button(px, close, "x");
    Button(px, ok, "OK");
    Button(px, cancel, "CANCEL");

    Fill(px, field, kWhite);
    Bevel(px, field, true);
    const int textY = field.y + (field.h - 12) / 2;
    const std::string& text = editor.Text();
    // The text before the caret is drawn first; the pen position it returns is where the
    // composition and caret go.
    int x = DrawText(px, field.x + 3, textY, std::string_view(text).substr(0, editor.Caret()), kBlack);
    if (editor.Composing()) {
      // Characters without a CP932 form cannot be drawn with the dialog's font; the rest of the composition is.
      std::string shown;
      const std::string& comp = editor.Composition();
      for (size_t i = 0; i < comp.size();) {
        // The UTF-8 sequence length comes from the lead byte, so each character is converted alone
        // and only one without a CP932 form is left out; a stray continuation byte is taken as one
        // byte.
        size_t n = 1;
        const auto c = static_cast<unsigned char>(comp[i]);
        if (c >= 0xF0)
          n = 4;
        else if (c >= 0xE0)
          n = 3;
        else if (c >= 0xC0)
          n = 2;
        if (auto cp = Utf8ToCp932(std::string_view(comp).substr(i, n))) shown += *cp;
        i += n;
      }
      const int start = x;
      x = DrawText(px, x, textY, shown, kBlack);
      // The composition is underlined one pixel below the 12-pixel line, across exactly its drawn
      // width.
      Fill(px, {start, textY + 13, x - start, 1}, kBlack);
    }
    // The caret is a one-pixel bar after the composition, one pixel taller above and below than
    // the text.
    Fill(px, {x, textY - 1, 1, 14}, kBlack);
    DrawText(px, x + 1, textY, std::string_view(text).substr(editor.Caret()), kBlack);
  }

  Window* window_;
  std::unique_ptr<GlyphSource> glyphs_;
  std::vector<uint8_t> rows_;
  bool fontOk_ = false;
};

}  // namespace

// A null window is accepted here; Run then answers Cancel at once.
std::unique_ptr<TextPrompt> MakeSdlPrompt(Window* window) { return std::make_unique<SdlPrompt>(window); }

}  // namespace plat
