/*
 * These tests cover analyseJson, which takes a day described as JSON and returns the calculated
 * day as JSON, or throws UserError naming the faulty field. messageFor turns that throw into its
 * text, so a table of malformed inputs can be checked for the quoted field name. The output test
 * checks the key order and a few formatted values. When TABULON_CLI is defined, the command-line
 * program is run as a child process, and its output for stdin input and its exit codes are
 * compared with the in-process call.
 */
#include "timesheet/analysejson.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace tabu;
using namespace tabu::timesheet;

namespace {

// A minimal accepted day without its closing brace, so cases can append further fields before
// closing it.
const char *kDay = R"({"DR": "2024-03-04", "DBegin": "2024-03-04 09:00", "EndD": "2024-03-04 18:00", "CodTab": 1)";

// The message of a malformed document, or "" when it was accepted.
std::string messageFor(const std::string &json)
{
    try {
        analyseJson(QByteArray::fromStdString(json), false);
    } catch (const UserError &e) {
        return e.text().toStdString();
    }
    // Reached only when no UserError was thrown; any other exception type propagates and fails the
    // test.
    return {};
}

TEST(AnalyseJson, MalformedInputNamesTheField)
{
    const std::string day = kDay;
    struct Case { std::string json; const char *field; };
    // Each case holds one fault and the quoted name that the message must contain. Array elements
    // are named with their index and nested fields with a dot path, as in events[1].DT and
    // params.NBeg.
    const Case cases[] = {
        {R"({"DBegin": "2024-03-04 09:00", "EndD": "2024-03-04 18:00", "CodTab": 1})", "\"DR\""},
        {R"({"DR": "2024-03-04 10:00", "DBegin": "2024-03-04 09:00", "EndD": "2024-03-04 18:00", "CodTab": 1})", "\"DR\""},
        {day + R"(, "iTmax": 15})", "\"iTmax\""},
        {day + R"(, "iTMax": -1})", "\"iTMax\""},
        {day + R"(, "UpD": 2})", "\"UpD\""},
        {day + R"(, "DN": "2024-03-04 13:00", "DK": "2024-03-04 12:00"})", "\"DK\""},
        {day + R"(, "DN2": "2024-03-04 17:30", "DK2": "2024-03-04 18:30"})", "\"DN2\""},
        {day + R"(, "params": {"NBeg": "25:00"}})", "\"params.NBeg\""},
        {day + R"(, "params": {"FNight": "yes"}})", "\"params.FNight\""},
        {day + R"(, "events": [{"DT": "2024-03-04 09:00", "EV_N": 7}, {"DT": "2024-03-04 09:60", "EV_N": 8}]})", "\"events[1].DT\""},
        {day + R"(, "events": [{"DT": "2024-03-04 09:00", "EV_N": 166}]})", "\"events[0].EV_N\""},
        {day + R"(, "overtime": [{"TypeOver": "3", "DatBeg": "2024-03-04 18:00", "DatEnd": "2024-03-04 19:00"}]})", "\"overtime[0].TypeOver\""},
        {day + R"(, "leavePasses": [{"DatBeg": "2024-03-04 12:00", "DatEnd": "2024-03-04 11:00", "TypePass": "0"}]})", "\"leavePasses[0].DatEnd\""},
        {day + R"(, "NNight": 3})", "\"NNight\""},
    };
    for (const Case &c : cases) {
        const std::string msg = messageFor(c.json);
        // The input and the message are streamed on failure, so the failing case can be
        // identified.
        EXPECT_NE(msg.find(c.field), std::string::npos) << c.json << "\n -> " << msg;
    }
    // Truncated input fails at parsing, and that message mentions JSON rather than a field.
    EXPECT_NE(messageFor("{\"DR\": ").find("JSON"), std::string::npos);
    // kDay closed with a brace is accepted, so each case above fails only because of its own
    // addition.
    EXPECT_EQ(messageFor(day + "}"), "");
}

TEST(AnalyseJson, OutputListsEveryFieldInOrder)
{
    const QByteArray out = analyseJson(QByteArray(kDay) + "}", false);
    const char *keys[] = {"DNorma", "NNight", "NEven", "NHol", "FProg", "FLate", "FGo", "PIn", "POut", "PBr",
                          "PDur", "PN", "PEv", "POv", "POv2", "PHol", "TNoWork", "NOUv", "FIn", "LOut", "errors"};
    // pos moves to each key found, so the search for the next key starts there. A key that is
    // absent gives -1, and one placed before its predecessor gives a smaller position; either way
    // ASSERT_GE fails.
    qsizetype pos = 0;
    for (const char *k : keys) {
        const qsizetype at = out.indexOf(QByteArray("\"") + k + "\":", pos);
        ASSERT_GE(at, pos) << k << " missing or out of order in\n" << out.toStdString();
        pos = at;
    }
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    // Durations are written as times on the zero date 1899-12-30: a day from 09:00 to 18:00 gives
    // a norm of 09:00.
    EXPECT_EQ(o.value(u"DNorma").toString(), u"1899-12-30 09:00:00.000");
    // With no events, FIn comes out as the zero moment.
    EXPECT_EQ(o.value(u"FIn").toString(), u"1899-12-30 00:00:00.000");
    // PDur carries the day's own date at midnight rather than a time on the zero date.
    EXPECT_EQ(o.value(u"PDur").toString(), u"2024-03-04 00:00:00.000");
}

#ifdef TABULON_CLI
// Exit code and both output streams of one CLI run.
struct CliRun {
    int rc;
    QByteArray out, err;
};

CliRun cli(const QStringList &args, const QByteArray &stdinData = {})
{
    QProcess p;
    p.start(QStringLiteral(TABULON_CLI), args);
    p.write(stdinData);
    // Closing the write channel ends the input that the "-" argument reads.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(AnalyseCommand, ReadsAFileOrStandardInputAndFailsOnBadInput)
{
    const QString file = QStringLiteral(TABULON_GOLDEN_DIR "/late_no_tolerance.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The golden file wraps the day under "input"; only that object is serialised again and fed to
    // the program.
    const QByteArray input =
        QJsonDocument(QJsonDocument::fromJson(f.readAll()).object().value(u"input").toObject()).toJson();

    const CliRun viaStdin = cli({QStringLiteral("analyse"), QStringLiteral("-")}, input);
    EXPECT_EQ(viaStdin.rc, 0) << viaStdin.err.toStdString();
    // The CLI's output must equal the library's bytes exactly.
    EXPECT_EQ(viaStdin.out, analyseJson(input, false));

    // --trace adds a "trace" key to the output.
    const CliRun traced = cli({QStringLiteral("analyse"), QStringLiteral("-"), QStringLiteral("--trace")}, input);
    EXPECT_EQ(traced.rc, 0);
    EXPECT_TRUE(traced.out.contains("\"trace\""));

    // A day missing DBegin gives exit code 1, nothing on stdout, and the field named on stderr.
    const CliRun bad = cli({QStringLiteral("analyse"), QStringLiteral("-")}, "{\"DR\": \"2024-03-04\"}");
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains("\"DBegin\"")) << bad.err.toStdString();

    // A file that cannot be read also exits with 1, while a missing input argument exits with 2.
    EXPECT_EQ(cli({QStringLiteral("analyse"), QStringLiteral("/nonexistent/day.json")}).rc, 1);
    EXPECT_EQ(cli({QStringLiteral("analyse")}).rc, 2);
}
#endif

} // namespace
