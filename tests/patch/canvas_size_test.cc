/*
 * Checks that ReadCanvasClassSize recovers the width and height written into either generated
 * canvas class, and gives nothing for any bytes that differ from the template in content or
 * length.
 */
#include "patch/canvas_size.h"

#include <gtest/gtest.h>

#include "patch/canvas_class.h"
#include "patch/class_file.h"

namespace tallwick {
namespace {

// The template with both operands set, as the generator writes them.
std::string CanvasWithSize(int width, int height) {
  std::string bytes = CanvasClassTemplate::Bytes();
  // WriteU16 at one before the offset puts the high byte there and the low byte at the offset
  // itself; for a width of 240 those bytes are 0x00 and 0xF0.
  class_bytes::WriteU16(bytes, CanvasClassTemplate::kWidthOffset - 1, static_cast<uint16_t>(width));
  class_bytes::WriteU16(bytes, CanvasClassTemplate::kHeightOffset - 1, static_cast<uint16_t>(height));
  return bytes;
}

TEST(CanvasSize, ReadsBothOperandBytesOfEitherGeneratedCanvas) {
  struct Case {
    int width, height;
  };
  // The last two cases have nonzero high bytes (320, 32767, 256), so a reader that took only the
  // low byte would fail them.
  for (const Case& c : {Case{128, 116}, Case{1, 255}, Case{240, 320}, Case{32767, 256}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(ReadCanvasClassSize(CanvasWithSize(c.width, c.height)), (CanvasSize{c.width, c.height}));
    EXPECT_EQ(ReadCanvasClassSize(GameCanvasClassTemplate::Bytes(c.width, c.height)), (CanvasSize{c.width, c.height}));
  }
}

TEST(CanvasSize, AnyOtherClassGivesNothing) {
  std::string changed = CanvasWithSize(176, 208);
  // Flipping one bit keeps the length the same, so only a byte-for-byte comparison against the
  // template rejects it.
  changed[100] = static_cast<char>(changed[100] ^ 1);
  std::string longer = CanvasClassTemplate::Bytes() + "x";
  // The cases are empty input, one changed bit, one extra trailing byte, and a block of zero
  // bytes.
  for (const std::string& bytes : {std::string(), changed, longer, std::string(389, '\0')}) {
    EXPECT_EQ(ReadCanvasClassSize(bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace tallwick
