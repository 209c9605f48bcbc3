/*
 * Tests the payload encoding used between client and gateway. IntToDigits2 and DigitsToInt convert
 * between numbers and base-62 digit text. EncodePayload turns a text into an offset pair followed
 * by one digit pair per byte. It then moves a block of up to three digits and reverses the whole
 * string, as driven by the token. DecodePayload undoes the reversed form. The fixed cases, the
 * checks over sampleTexts and the comparison with TestGateway's own formats pin these rules down,
 * including what happens on broken replies.
 */
#include "Printers.h"
#include "support/TestGateway.h"
#include "webservice/PayloadEncoding.h"

#include <gtest/gtest.h>

using namespace webservice;

namespace {

struct DigitsCase {
    int value;
    QByteArray digits;
};

class IntToDigits2Cases : public ::testing::TestWithParam<DigitsCase> {};

// The digits run 0-9, A-Z, a-z, and the result keeps the value modulo 62². For example, 97 = 1·62
// + 35 gives "1Z", 3844 wraps to "00", and a negative value gives "00".
TEST_P(IntToDigits2Cases, GivesTheLastTwoBase62Digits) {
    EXPECT_EQ(IntToDigits2(GetParam().value), GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(Values, IntToDigits2Cases,
                         ::testing::Values(DigitsCase{0, "00"}, DigitsCase{9, "09"}, DigitsCase{10, "0A"},
                                           DigitsCase{36, "0a"}, DigitsCase{61, "0z"}, DigitsCase{62, "10"},
                                           DigitsCase{97, "1Z"}, DigitsCase{254, "46"}, DigitsCase{509, "8D"},
                                           DigitsCase{3843, "zz"}, DigitsCase{3844, "00"},
                                           DigitsCase{-5, "00"}));

struct TextCase {
    QByteArray text;
    int value;
};

class DigitsToIntCases : public ::testing::TestWithParam<TextCase> {};

// Any length is read, so "100" is 62² = 3844. Leading and trailing whitespace and control bytes
// are trimmed. Any other character outside the alphabet, including an inner space or a non-ASCII
// byte, makes the whole result -1, and an empty or all-blank text is 0.
TEST_P(DigitsToIntCases, ReadsBase62AfterTrimming) {
    EXPECT_EQ(DigitsToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, DigitsToIntCases,
                         ::testing::Values(TextCase{"0z", 61}, TextCase{"10", 62}, TextCase{"8D", 509},
                                           TextCase{"A", 10}, TextCase{"a", 36}, TextCase{"zz", 3843},
                                           TextCase{"100", 3844}, TextCase{"1-", -1}, TextCase{"", 0},
                                           TextCase{"   ", 0}, TextCase{"\t\r\n", 0}, TextCase{" 1Z\t", 97},
                                           TextCase{"\x01"
                                                    "8D \n",
                                                    509},
                                           TextCase{"1 Z", -1}, TextCase{"\xC3\xA9", -1}));

// With encryption off, neither the token nor the offset provider matters, and NUL and 0xFF bytes
// pass through unchanged.
TEST(PayloadEncoding, NotEncryptedIsTheIdentityBothWays) {
    QByteArray text = "{\"sqltext\":\"select 'G\xC3\xBCl' | 1\"}";
    text += '\0';
    text += '\xFF';
    EXPECT_EQ(EncodePayload(text, false, 5, [] { return 100; }), text);
    EXPECT_EQ(DecodePayload(text, false, 5), text);
}

struct EncodeCase {
    const char* name;
    QByteArray text;
    int offset;
    int token;
    QByteArray payload;
};

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCases, ShiftsMovesTheBlockAndReverses) {
    const EncodeCase& c = GetParam();
    // The offset provider is a callable, so the offset can be fixed here instead of coming from
    // the clock.
    EXPECT_EQ(EncodePayload(c.text, true, c.token, [&] { return c.offset; }), c.payload);
}

// "A" with offset 10 is "0A" then "1D" (65 + 10 = 75): the digit string "0A1D".
INSTANTIATE_TEST_SUITE_P(Examples, EncodeCases,
                         ::testing::Values(EncodeCase{"BlockAtTheStart", "A", 10, 1, "D1A0"},
                                           EncodeCase{"BlockInside", "A", 10, 2, "0D1A"},
                                           EncodeCase{"BlockOfTwoNearTheEnd", "A", 10, 3, "A0D1"},
                                           EncodeCase{"BlockOfOneAtTheEnd", "A", 10, 4, "1A0D"},
                                           EncodeCase{"TokenBeyondTheEnd", "A", 10, 5, "D1A0"},
                                           EncodeCase{"EmptyTextIsTheOffsetAlone", "", 97, 1, "Z1"},
                                           EncodeCase{"EmptyTextTokenBeyond", "", 97, 3, "Z1"},
                                           // 0xFF + 254 = 509 is the largest pair.
                                           EncodeCase{"LargestByteAndOffset", "\xFF", 254, 1, "D864"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Built once on first use. The texts cover JSON requests, multibyte UTF-8, one- and two-byte texts
// where the token lies past the end, and every byte value 0 to 255.
const QList<QByteArray>& sampleTexts() {
    static const QList<QByteArray> texts = [] {
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte += char(b);
        return QList<QByteArray>{
            "{\"connect\":\"true\",\"dbhost\":\"localhost\"}",
            QStringLiteral("{\"sqltext\":\"insert into pasien values ('Gülşen', '診療所')\"}").toUtf8(),
            "x",
            "ab",
            everyByte,
        };
    }();
    return texts;
}

TEST(PayloadEncoding, EncodedPayloadsAreEvenAndUseTheAlphabetOnly) {
    const QByteArray alphabet = DigitAlphabet;
    for (const QByteArray& text : sampleTexts())
        for (const int offset : {0, 61, 62, 254})
            for (const int token : {1, 2, 37, 100}) {
                const QByteArray payload = EncodePayload(text, true, token, [&] { return offset; });
                // Two offset digits plus two per byte. The largest pair, 255 + 254 = 509, is well
                // under 62² = 3844, so every byte fits in two digits.
                EXPECT_EQ(payload.size(), 2 + 2 * text.size());
                for (const char c : payload)
                    ASSERT_TRUE(alphabet.contains(c)) << "offset " << offset << " token " << token;
            }
}

TEST(PayloadEncoding, DecodingTheReversedRequestGivesTheTextBack) {
    for (const QByteArray& text : sampleTexts())
        for (const int offset : {0, 1, 61, 62, 200, 254})
            for (const int token : {1, 2, 3, 37, 100}) {
                if (token + 2 > 2 + 2 * text.size())
                    continue; // the decoder always takes a whole block of three
                QByteArray payload = EncodePayload(text, true, token, [&] { return offset; });
                // The decoder takes the reversed form of what the encoder writes, so the round
                // trip reverses the payload in between.
                std::reverse(payload.begin(), payload.end());
                EXPECT_EQ(DecodePayload(payload, true, token), text)
                    << "offset " << offset << " token " << token;
            }
}

// The gateway's reply format and request reading are written apart from the
// client's code; both must agree with it for every token, the short texts
// where the token lies near or beyond the end included.
TEST(PayloadEncoding, AgreesWithTheGatewaysFormatsForEveryToken) {
    // All tokens from 1 to 100 are tried against texts as short as one byte, so tokens at or past
    // the end of the digit string are covered for both directions.
    for (const QByteArray& text : sampleTexts())
        for (const int offset : {0, 97, 254})
            for (int token = 1; token <= 100; ++token) {
                const QByteArray reply = testing_support::TestGateway::scrambleReply(text, token, offset);
                ASSERT_EQ(DecodePayload(reply, true, token), text)
                    << "offset " << offset << " token " << token;
                const QByteArray request = EncodePayload(text, true, token, [&] { return offset; });
                ASSERT_EQ(testing_support::TestGateway::unscrambleRequest(request, token), text)
                    << "offset " << offset << " token " << token;
            }
}

struct DecodeCase {
    const char* name;
    QByteArray payload;
    int token;
    QByteArray text;
};

class BrokenReplyCases : public ::testing::TestWithParam<DecodeCase> {};

// Malformed or truncated input must still decode to bytes, without throwing.
TEST_P(BrokenReplyCases, DecodeWithoutFailing) {
    EXPECT_EQ(DecodePayload(GetParam().payload, true, GetParam().token), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenReplyCases,
    ::testing::Values(DecodeCase{"Empty", "", 1, ""}, DecodeCase{"OffsetOnly", "1Z", 50, ""},
                      // A bad offset counts as -1 + 62 = 61; "10" is 62, so the byte is 1.
                      DecodeCase{"BadOffsetDigits", "..10", 1, "\x01"},
                      // A bad pair is -1 minus the offset: low eight bits 0xFF.
                      DecodeCase{"BadPair", "00-1", 1, "\xFF"},
                      DecodeCase{"UnpairedLastCharacterIgnored", "00151", 1, "C"},
                      DecodeCase{"TokenBeyondTheRemainder", "15000", 90, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset is fixed for a given second and stays within 0..254. Added to a byte of at most 255,
// it keeps every pair within two digits.
TEST(PayloadEncoding, OffsetDependsOnTheSecondOnlyAndStaysInRange) {
    for (int second = 0; second < 60; ++second) {
        const int offset = OffsetForSecond(second);
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, 254);
        EXPECT_EQ(OffsetForSecond(second), offset);
    }
    const int now = ClockOffset();
    EXPECT_GE(now, 0);
    EXPECT_LE(now, 254);
}

} // namespace
