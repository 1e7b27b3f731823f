// The two program runners: an argument vector, never a shell.
#include <gtest/gtest.h>

#include <QDir>

#include "core/ScriptRunner.h"
#include "support/LogCapture.h"

namespace kavora {
namespace {

const QString kPython = QStringLiteral("python3");

// An empty optional stands for three failures: a non-zero exit, output that isn't valid UTF-8, and
// a program that can't be started. Text printed before a failing exit is dropped.
TEST(ScriptRunner, RunScripWithoutAdminGivesTheJoinedOutputOfASuccess) {
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        std::optional<QString> output;
    };
    // Python holds back its standard output when it goes to a pipe, so the flush is what puts
    // "out" before "err". The home path is made canonical because getcwd reports the folder with
    // symbolic links resolved. The bytes ff and fe never occur in UTF-8.
    const Case cases[] = {
        {"plain output", "printf", {"%s|%s", "a b", "c"}, QString("a b|c")},
        {"arguments are not read by a shell",
         "printf",
         {"%s", "$(id) `id`; rm -rf ~"},
         QString("$(id) `id`; rm -rf ~")},
        {"standard error joins standard output",
         kPython,
         {"-c", "import sys; print('out', flush=True); print('err', file=sys.stderr)"},
         QString("out\nerr\n")},
        {"the home folder is the working folder",
         kPython,
         {"-c", "import os; print(os.getcwd())"},
         QDir(QDir::homePath()).canonicalPath() + "\n"},
        {"non-zero exit", kPython, {"-c", "print('partial'); raise SystemExit(3)"}, std::nullopt},
        {"not valid UTF-8",
         kPython,
         {"-c", "import sys; sys.stdout.buffer.write(b'\\xff\\xfe')"},
         std::nullopt},
        {"no such program", "/nonexistent/kavora-no-such-tool", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runScripWithoutAdmin(c.program, c.arguments), c.output);
    }
}

TEST(ScriptRunner, RunScripWithoutAdminLogsTheCommandAndItsOutput) {
    // Must exist before the calls whose lines it collects. The whole list is compared: success
    // logs the command and its output, while failure leaves a single line that doesn't name the
    // command.
    test::LogCapture logs;
    runScripWithoutAdmin("printf", {"ok"});
    runScripWithoutAdmin("false", {});
    EXPECT_EQ(logs.lines(),
              QStringList({"runScripWithoutAdmin,printf ok", "runScripWithoutAdmin out = [ok]",
                           "runScripWithoutAdmin failed."}));
}

// Unlike the runner above, this one leaves out standard error and ignores the exit status. A
// program that can't be started gives an empty text, the same as one that prints nothing.
TEST(ScriptRunner, ExecuteCommandGivesStandardOutputWhateverTheExitStatus) {
    EXPECT_EQ(executeCommand(kPython, {"-c",
                                       "import sys; print('out'); print('err', file=sys.stderr); "
                                       "raise SystemExit(4)"}),
              "out\n");
    EXPECT_EQ(executeCommand("printf", {"%s", "a;b"}), "a;b");
    EXPECT_EQ(executeCommand("/nonexistent/kavora-no-such-tool", {}), "");
}

}  // namespace
}  // namespace kavora
