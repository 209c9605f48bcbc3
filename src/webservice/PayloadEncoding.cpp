/*
 * Turns a payload into a scrambled digit text and back. The encoder writes the shift as two
 * base-62 digits, then each byte plus the shift as two digits, moves the three-character block at
 * the token position to the front and reverses the text. The decoder undoes the move but not the
 * reversal.
 */
#include "webservice/PayloadEncoding.h"

#include <QTime>
#include <algorithm>
#include <random>

namespace webservice {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    return -1;
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

// Padding with "00" and keeping the right two gives 5 → "05", and 4000 → "12W" → "2W".
QByteArray IntToDigits2(int value) {
    QByteArray digits;
    for (int rest = value; rest > 0; rest /= DigitBase)
        digits.prepend(DigitAlphabet[rest % DigitBase]);
    if (digits.isEmpty())
        digits = "0";
    return QByteArray("00" + digits).right(2);
}

int DigitsToInt(QByteArrayView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    // Unsigned arithmetic: an over-long text wraps instead of overflowing.
    quint32 sum = 0;
    for (qsizetype i = first; i < last; ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0)
            return -1;
        sum = sum * DigitBase + quint32(digit);
    }
    return int(sum);
}

int OffsetForSecond(int second) {
    // With only 60 seeds there are at most 60 shifts; a linear congruential engine treats a zero
    // seed as 1, so seconds 0 and 1 share a shift.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(second));
    return int(generator() % 255);
}

int ClockOffset() {
    return OffsetForSecond(QTime::currentTime().second());
}

QByteArray EncodePayload(const QByteArray& text, bool encrypted, int token, const OffsetSource& offset) {
    if (!encrypted)
        return text;
    const int shift = offset();
    QByteArray digits = IntToDigits2(shift);
    digits.reserve(2 + 2 * text.size());
    for (const char byte : text)
        digits += IntToDigits2(static_cast<unsigned char>(byte) + shift);

    // Example: "A" with shift 3 gives "0316"; token 2 moves "316" before "0", and the reversal
    // yields "0613".
    const qsizetype start = std::max(token, 1) - 1;
    QByteArray moved = digits;
    if (start < digits.size())
        moved = digits.mid(start, 3) + digits.left(start) + digits.mid(start + 3);
    std::reverse(moved.begin(), moved.end());
    return moved;
}

QByteArray DecodePayload(const QByteArray& text, bool encrypted, int token) {
    if (!encrypted)
        return text;
    const QByteArray block = text.left(3);
    const QByteArray remainder = text.mid(3);
    // Decoding "3160" with token 2 puts "316" back after "0": shift "03" = 3, then "16" = 68,
    // minus 3 is 65, "A".
    const qsizetype at = std::clamp<qsizetype>(qsizetype(token) - 1, 0, remainder.size());
    const QByteArray digits = remainder.left(at) + block + remainder.mid(at);

    int shift = DigitsToInt(QByteArrayView(digits).first(std::min<qsizetype>(2, digits.size())));
    if (shift < 0)
        shift += DigitBase;
    QByteArray out;
    // An empty or one-character text gives no pairs, so the result is empty.
    const qsizetype pairs = (digits.size() - 2) / 2;
    out.reserve(std::max<qsizetype>(pairs, 0));
    for (qsizetype k = 1; k <= pairs; ++k) {
        const int value = DigitsToInt(QByteArrayView(digits).sliced(2 * k, 2)) - shift;
        out += char(value & 0xFF);
    }
    return out;
}

} // namespace webservice
