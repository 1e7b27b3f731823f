/*
 * Small text helpers are run over tables of inputs chosen at their limits: null and empty strings,
 * lengths just inside and outside the accepted ones, and characters that take two UTF-16 code
 * units. The MD5 helper is compared instead with digests that a Python script computes for the
 * same texts in one batch, matched by position. That test needs the script to run, and it stops
 * early when no answers come back.
 */
#include <gtest/gtest.h>

#include "PythonOracle.h"
#include "core/TextHelpers.h"

using namespace kavora;
using namespace kavora::KavoraGlobal;

TEST(TextHelpers, DotAndPinLength) {
    EXPECT_TRUE(ifContainDot(QStringLiteral("192.168")));
    EXPECT_TRUE(ifContainDot(QStringLiteral(".")));
    EXPECT_FALSE(ifContainDot(QStringLiteral("ABCDEFGH")));
    // QString() is null and the literal below is empty but not null; both count as text without a
    // dot.
    EXPECT_FALSE(ifContainDot(QString()));
    EXPECT_FALSE(ifContainDot(QStringLiteral("")));

    struct Case {
        QString text;
        bool valid;
    };
    // Only lengths 6 and 8 pass, so 7 fails between two valid lengths. What the characters are
    // does not matter, and length is counted in UTF-16 code units, not in visible characters.
    const Case cases[] = {
        {"", false},
        {"12345", false},
        {"123456", true},
        {"1234567", false},
        {"ABCDEFGH", true},
        {"ABCDEFGHI", false},
        {QString::fromUtf8("\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587"), true},  // six code units
        {QString::fromUtf8("\U0001F600\U0001F600\U0001F600"), true},        // three surrogate pairs
        {QString::fromUtf8("\U0001F600\U0001F600\U0001F600A"), false},      // seven units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ifEnterPinCountIsValid(c.text), c.valid);
    }
}

// Despite its name the helper returns a bool and strips nothing: one code unit above 256 anywhere
// fails the whole text, as "ABC" followed by 0x0101 shows.
TEST(TextHelpers, RemoveChineseAllowsUpToCodeUnit256) {
    struct Case {
        QString text;
        bool passes;
    };
    const Case cases[] = {
        {QString(), true},
        {"", true},
        {"192.168.1.10", true},
        {QString(QChar(0x00FF)), true},
        {QString(QChar(0x0100)), true},  // 256 itself passes
        {QString(QChar(0x0101)), false},
        {QStringLiteral("ABC") + QChar(0x0101), false},
        {QString::fromUtf8("\u4e2d"), false},
        {QString::fromUtf8("\U0001F600"), false},  // surrogates are above 256
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(removeChinese(c.text), c.passes);
    }
}

TEST(TextHelpers, HexadecimalFeatureWord) {
    struct Case {
        QString text;
        std::int64_t value;
    };
    // The digits are cut to their low 32 bits, read as signed and then widened to 64. So ffffffff
    // gives -1, while 1234567890 keeps 34567890, whose top bit is clear, and stays positive at
    // 878082192. Text without a leading number gives 0, the same as a real zero.
    const Case cases[] = {
        {"40", 64},             // bit 6
        {"0x200000", 2097152},  // bit 21
        {"0X200000", 2097152},
        {"ffffffff", -1},  // sign-extended from 32 bits
        {"FFFFFFFF", -1},
        {"7fffffff", 2147483647},
        {"80000000", -2147483648LL},
        {"1234567890", 0x34567890},  // the last eight digits survive
        {"  \t1f", 31},              // leading white space
        {"1f zz", 31},               // the leading number only
        {"10g", 16},
        {"-1", -1},  // a sign, as the C conversion reads it
        {"+a", 10},
        {"0x", 0},
        {"0xg", 0},
        {"zz", 0},  // not hexadecimal
        {"g1", 0},
        {"", 0},
        {QString(), 0},
        {" ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(numberWithHexString(c.text), c.value);
    }
}

TEST(TextHelpers, Md5StringMatchesHashlib) {
    // The non-ASCII text makes the digest depend on the encoding, and the 1000 characters run over
    // many of MD5's 64-byte blocks.
    const QString texts[] = {
        "",
        "a",
        "abc",
        "http://192.168.1.20:8000/files/report.pdf",
        QString::fromUtf8("\u4e2d\u6587 caf\u00e9 \U0001F600"),
        QStringLiteral("before") + QChar(0) + QStringLiteral("after"),  // up to the zero byte
        QString(1000, QChar('x')),
    };
    // Filled in the order of texts, since answer i is later compared with text i.
    QStringList inputs;
    for (const QString& text : texts)
        inputs << text;
    QString failure;
    const auto answers = test::runPythonOracle("md5_oracle.py", inputs, {}, &failure);
    // Must stop the test here: the next line dereferences the optional.
    ASSERT_TRUE(answers) << failure.toStdString();
    const QStringList& expected = *answers;
    // Also fatal, because the loop indexes expected by the positions of texts.
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(std::size(texts)));
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(md5String(texts[i]), expected[static_cast<qsizetype>(i)]);
    }
    // A fixed digest that does not depend on the Python script.
    EXPECT_EQ(md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321's example
}
