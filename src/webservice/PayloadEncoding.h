#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// Scrambling of web-service payloads: two base-62 digits per byte, shifted by
// a random offset, with one three-character block moved to the front. It only
// hides the payload from casual reading; it is not encryption.
namespace webservice {

inline constexpr char DigitAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr int DigitBase = 62;

// A value 0..3843 as two digits, most significant first ("1Z" for 97);
// larger values keep their last two digits, negative ones give "00".
QByteArray IntToDigits2(int value);

// Digits to a value after trimming blanks and control characters at both
// ends; 0 for an empty text, -1 when a character is not a digit.
int DigitsToInt(QByteArrayView text);

// Gives the shift 0..254 of one payload.
using OffsetSource = std::function<int()>;
// The shift drawn from a generator seeded with a clock second (0..59).
int OffsetForSecond(int second);
// The shift for the seconds field of the current local time.
int ClockOffset();

// The request payload: the text unchanged when not encrypted, else scrambled
// with the block at 1-based position token moved to the front and reversed.
QByteArray EncodePayload(const QByteArray& text, bool encrypted, int token,
                         const OffsetSource& offset = OffsetSource(ClockOffset));

// The reply text of a reply payload (the reply format is not reversed).
QByteArray DecodePayload(const QByteArray& text, bool encrypted, int token);

} // namespace webservice
