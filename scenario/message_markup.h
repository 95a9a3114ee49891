// Message text: double-byte Shift-JIS with inline marks. The tests that lay text out, shared by the text windows, the
// save record's re-render and the backlog. The tag and ruby routines are ScriptEngine methods (RunTextTag, DrawRuby).
#pragma once

#include <cstdint>

// The message code's own lead-byte test: every byte from 0x80 up starts a double-byte character.
bool IsLeadByte(const char* p);
// "＄" (0x81 0x90): the text goes on at the start of the next line (the next column in the vertical text).
bool IsLineBreakMark(const char* p);
// One of KinsokuChars. False at the end of the text, so the byte after the terminator is never read.
bool IsLineStartForbidden(const char* p);
// "♯" (0x81 0xF2).
bool IsSpeakerMark(const char* p);

// The characters that may not begin a line, lead byte first.
inline constexpr uint16_t KinsokuChars[27] = {
    0x8141, 0x8142, 0x8149, 0x816A, 0x8176, 0x8178, 0x8199, 0x81F4, 0x8148, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7,
    0x82E1, 0x82E3, 0x82E5, 0x82C1, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,
};

// Bytes of the character at p by the lead-byte test: 2 or 1; 0 at the end of the text, which a lead byte followed by
// the terminator also is (that lone byte is not shown).
int CharacterBytes(const char* p);

// A tag read by the same fields and delimiters as ScriptEngine::RunTextTag, acting on nothing: the bytes it takes up to
// and with its closing "#" (2 for a letter that is none of the five and for a tag left open at the end of the text),
// and for a closed "#s" its size. Reads at most 255 bytes from text.
struct TextTagExtent {
  int length = 2;
  bool isSize = false;
  int32_t size = 0;
};
TextTagExtent MeasureTextTag(const char* text);

// strtol in base 10 with a 32-bit long: saturates at the 32-bit limits; an empty or non-numeric field reads as 0.
int32_t ParseLong32(const char* digits);
