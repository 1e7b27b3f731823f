/*
 * Checks the conversion of a typed PIN to an IPv4 address text. Eight capital letters carry a
 * whole address, while six digits carry the last two octets and borrow the first two from this
 * machine's chosen network interface. A PIN of another form gives an empty optional. The fixture
 * installs a fake host, so the results don't depend on the network of the machine that runs the
 * tests. Tables cover known values and malformed input, and a python script answers random PINs as
 * a second opinion.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>

#include "PythonOracle.h"
#include "core/PinCode.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "support/FakeHostEnvironment.h"

using namespace kavora;

namespace {

// An empty address means that the PIN must be refused, which differs from a PIN that converts to
// 0.0.0.0.
struct PinCase {
    QString pin;
    std::optional<QString> address;
};

class PinCodeTest : public ::testing::Test {
protected:
    // This machine: a container bridge listed first, its own network on eth0 by the default route.
    void SetUp() override {
        host.addInterface("lo", {"127.0.0.1"}, true, true);
        host.addInterface("docker0", {"172.17.0.1"});
        host.addInterface("eth0", {"10.20.3.4"});
        host.addDefaultRoute("eth0");
        host.install();
    }
    // The host environment and the standard defaults are shared by the whole process, so the
    // interface setting stored by one test would otherwise steer the next one.
    void TearDown() override {
        test::restoreHostEnvironment();
        UserDefaults::standard().removeObjectForKey(kKavoraNetworkInterface);
    }

    test::FakeHostEnvironment host;
    PinCode code;
};

}  // namespace

// The counts are 26^8 letter PINs and 2^32 addresses, so many PINs share an address. get26Power(n)
// is 26^(n-1) for n from 1, and 0 gives 1 as well.
TEST_F(PinCodeTest, Constants) {
    ASSERT_EQ(code.alphabet().size(), 26);
    EXPECT_EQ(code.alphabet().first(), "A");
    EXPECT_EQ(code.alphabet().last(), "Z");
    EXPECT_EQ(code.allCharComb(), 208827064576);
    EXPECT_EQ(code.allIPComb(), 4294967296);
    EXPECT_EQ(code.get26Power(0), 1);
    EXPECT_EQ(code.get26Power(1), 1);
    EXPECT_EQ(code.get26Power(2), 26);
    EXPECT_EQ(code.get26Power(8), 8031810176);  // 26^7
}

TEST_F(PinCodeTest, CharacterValues) {
    // The largest 64-bit value marks both a character outside A to Z and an index outside the
    // text, negative ones included. It can't be confused with a letter value of 0 to 25.
    constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(code.getSpecificCharAtIndex(0, "AZ"), 0);
    EXPECT_EQ(code.getSpecificCharAtIndex(1, "AZ"), 25);
    EXPECT_EQ(code.getSpecificCharAtIndex(0, "a"), kNotFound);
    EXPECT_EQ(code.getSpecificCharAtIndex(0, "1"), kNotFound);
    EXPECT_EQ(code.getSpecificCharAtIndex(0, QString(QChar(0x0141))), 0);  // low 8 bits: "A"
    EXPECT_EQ(code.getSpecificCharAtIndex(2, "AB"), kNotFound);
    EXPECT_EQ(code.getSpecificCharAtIndex(-1, "AB"), kNotFound);
}

TEST_F(PinCodeTest, EightLetterPins) {
    // The addresses fit (26^8 - 1 - value) mod 2^32, with the PIN read in base 26 and A as 0. For
    // AAAAAAAA that is 208827064575 mod 4294967296 = 2668634367, or 159.16.32.255. AAAAAAAB has
    // the value 1 and ends one lower, at 254.
    const PinCase cases[] = {
        {"AAAAAAAA", "159.16.32.255"},
        {"AAAAAAAB", "159.16.32.254"},
        {"BAAAAAAA", "192.84.110.127"},
        {"ZZZZZZZZ", "0.0.0.0"},
        // Not eight capital letters: a wrong PIN, never "some address".
        {"aaaaaaaa", std::nullopt},
        {"AAAAAAAa", std::nullopt},
        {"1234ABCD", std::nullopt},
        {"ABCD EFG", std::nullopt},
        {QString(QChar(0x0141)) + "AAAAAAA", std::nullopt},  // its low 8 bits would read "A"
        {"AAAAAAA", std::nullopt},
        {"AAAAAAAAA", std::nullopt},
        {"", std::nullopt},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.pin.toStdString());
        EXPECT_EQ(code.eightCharPinToIP(c.pin), c.address);
    }
}

TEST_F(PinCodeTest, SixDigitPinsTakeTheFirstOctetsOfTheChosenInterface) {
    // The last two octets fit (999999 - PIN) mod 65536. PIN 000001 gives 999998 mod 65536 = 16958
    // = 66 * 256 + 62, hence 66.62. PIN 934464 leaves 65535, which is 255.255.
    const PinCase cases[] = {
        {"000001", "10.20.66.62"},
        {"000000", "10.20.66.63"},
        {"999999", "10.20.0.0"},
        {"934464", "10.20.255.255"},
        {"065537", "10.20.66.62"},  // values 65536 apart meet
        // Not six ASCII digits: a wrong PIN.
        {"12345", std::nullopt},
        {"1234567", std::nullopt},
        {"12345A", std::nullopt},
        {" 12345", std::nullopt},
        {"+12345", std::nullopt},
        {"-12345", std::nullopt},
        {QString::fromUtf8("\uff11\uff12\uff13\uff14\uff15\uff16"), std::nullopt},  // wide digits
        {"", std::nullopt},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.pin.toStdString());
        EXPECT_EQ(code.sixNumberPinToIP(c.pin), c.address);
    }

    // Another interface chosen: by a later default route, then by the setting.
    host.files.clear();
    host.addInterface("wlan0", {"192.168.5.7"});
    host.addDefaultRoute("eth0", 600);
    // The default route with the lower number wins, so wlan0 at 100 is preferred to eth0 at 600.
    host.addDefaultRoute("wlan0", 100);
    host.install();
    EXPECT_EQ(code.sixNumberPinToIP("000001"), "192.168.66.62");
    // The stored setting beats the routes: docker0 has no default route here, yet its 172.17 is
    // used.
    UserDefaults::standard().setString(kKavoraNetworkInterface, "docker0");
    EXPECT_EQ(code.sixNumberPinToIP("000001"), "172.17.66.62");
}

TEST_F(PinCodeTest, SixDigitPinsNeedAnOwnAddress) {
    // Replaces the fixture's host. Loopback is up and eth0 is down, and neither may lend its
    // octets.
    test::FakeHostEnvironment offline;
    offline.addInterface("lo", {"127.0.0.1"}, true, true);
    offline.addInterface("eth0", {"10.20.3.4"}, /*up=*/false);
    offline.install();
    for (const char* pin : {"000000", "000001", "999999", "123456"})
        EXPECT_EQ(code.sixNumberPinToIP(pin), std::nullopt) << pin;
    EXPECT_EQ(code.eightCharPinToIP("AAAAAAAA"), "159.16.32.255");  // needs none
}

TEST_F(PinCodeTest, RandomPinsAgreeWithTheFormula) {
    // The fixed seed repeats the same PINs on a given standard library, so a failure can be
    // reproduced.
    std::mt19937 random(20240611);
    auto pick = [&](const QString& alphabet, int length) {
        QString pin;
        for (int i = 0; i < length; ++i)
            pin += alphabet[std::uniform_int_distribution<int>(0, alphabet.size() - 1)(random)];
        return pin;
    };
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QString digits = "0123456789";
    // Both extra characters fit in one QChar, so the requested length is also the length of the
    // PIN.
    const QString mixed = letters + digits + "abcz -+." + QChar(0x00C4) + QChar(0x4E2D);
    QStringList pins;
    for (int i = 0; i < 200; ++i)
        pins << pick(letters, 8);
    for (int i = 0; i < 200; ++i)
        pins << pick(digits, 6);
    // Lengths 5 to 9 cover both accepted lengths and their neighbours.
    for (int i = 0; i < 100; ++i)
        pins << pick(mixed, std::uniform_int_distribution<int>(5, 9)(random));

    QString failure;
    // The script gets eth0's address, because its six-digit answers need the same first octets as
    // the fixture. Answers are matched to PINs by position, so the sizes are compared before the
    // loop.
    const auto answers = test::runPythonOracle("pin_oracle.py", pins, {"10.20.3.4"}, &failure);
    ASSERT_TRUE(answers) << failure.toStdString();
    const QStringList& expected = *answers;
    ASSERT_EQ(expected.size(), pins.size());

    int converted = 0;
    for (qsizetype i = 0; i < pins.size(); ++i) {
        const QString& pin = pins[i];
        SCOPED_TRACE(pin.toStdString());
        // Stays empty for lengths other than 6 and 8, which the script must answer with "none".
        std::optional<QString> address;
        if (pin.size() == 8) address = code.eightCharPinToIP(pin);
        if (pin.size() == 6) address = code.sixNumberPinToIP(pin);
        EXPECT_EQ(address.value_or("none"), expected[i]);
        if (address) ++converted;
    }
    // The 200 letter and 200 digit PINs make up the 400. A mixed PIN may happen to be well formed
    // too, so this is a lower bound.
    EXPECT_GE(converted, 400);  // every well-formed PIN gave an address
}
