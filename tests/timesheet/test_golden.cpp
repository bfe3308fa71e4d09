// Golden days: each file under golden/ holds an "input" (the document tabulon-cli analyse
// reads) and an "expect" object. The input runs through analyseJson, the command's own
// code path; every output field is compared. A field missing from "expect" must have its
// empty value (durations 0, arrival and departure on DR, no flags, no errors). Expected
// durations may be written "H:MM[:SS.zzz]" (on DR, or on the zero date for DNorma,
// TNoWork and NOUv); date-times "YYYY-MM-DD HH:MM[:SS[.zzz]]".

#include "timesheet/analysejson.h"

#include "base/moment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tabu;
using namespace tabu::timesheet;

namespace {

std::vector<std::string> goldenFiles()
{
    std::vector<std::string> r;
    const QDir dir(QStringLiteral(TABULON_GOLDEN_DIR));
    for (const QString &f : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        r.push_back(f.chopped(5).toStdString());
    return r;
}

QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

enum class Kind { Flag, Moment, OnDay, OnZero, Errors };

struct Field {
    const char *key;
    Kind kind;
};

constexpr Field kFields[] = {
    {"DNorma", Kind::OnZero}, {"NNight", Kind::OnDay},  {"NEven", Kind::OnDay},
    {"NHol", Kind::OnDay},    {"FProg", Kind::Flag},    {"FLate", Kind::Flag},
    {"FGo", Kind::Flag},      {"PIn", Kind::Moment},    {"POut", Kind::Moment},
    {"PBr", Kind::OnDay},     {"PDur", Kind::OnDay},    {"PN", Kind::OnDay},
    {"PEv", Kind::OnDay},     {"POv", Kind::OnDay},     {"POv2", Kind::OnDay},
    {"PHol", Kind::OnDay},    {"TNoWork", Kind::OnZero}, {"NOUv", Kind::OnZero},
    {"FIn", Kind::Moment},    {"LOut", Kind::Moment},   {"errors", Kind::Errors},
};

// The expected value of a field in the form the command prints.
QJsonValue expected(const QJsonObject &expect, const Field &f, Moment DR)
{
    const QJsonValue v = expect.value(QLatin1StringView(f.key));
    switch (f.kind) {
    case Kind::Flag:
        return v.isUndefined() ? QJsonValue(false) : v;
    case Kind::Errors:
        return v.isUndefined() ? QJsonValue(QJsonArray()) : v;
    case Kind::Moment: {
        const bool inOut = f.key[0] == 'P';
        if (v.isUndefined())
            return (inOut ? DR : Moment()).toStorage();
        const auto m = Moment::parse(v.toString());
        return m ? QJsonValue(m->toStorage()) : QJsonValue(QStringLiteral("unreadable: ") + v.toString());
    }
    case Kind::OnDay:
    case Kind::OnZero: {
        const Moment base = f.kind == Kind::OnDay ? DR : Moment();
        if (v.isUndefined())
            return base.toStorage();
        if (const auto d = Duration::parse(v.toString()))
            return (base + *d).toStorage();
        const auto m = Moment::parse(v.toString());
        return m ? QJsonValue(m->toStorage()) : QJsonValue(QStringLiteral("unreadable: ") + v.toString());
    }
    }
    return {};
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesExpectedDay)
{
    const QString path = QStringLiteral(TABULON_GOLDEN_DIR "/%1.json").arg(QString::fromStdString(GetParam()));
    const QJsonObject golden = readJson(path);
    ASSERT_TRUE(golden.value(u"input").isObject()) << "no input in " << path.toStdString();
    ASSERT_TRUE(golden.value(u"expect").isObject()) << "no expect in " << path.toStdString();
    const QJsonObject expect = golden.value(u"expect").toObject();
    const QByteArray input = QJsonDocument(golden.value(u"input").toObject()).toJson();
    const Moment DR = *Moment::parse(golden.value(u"input").toObject().value(u"DR").toString());

    QJsonObject out;
    QJsonObject traced;
    try {
        out = QJsonDocument::fromJson(analyseJson(input, false)).object();
        traced = QJsonDocument::fromJson(analyseJson(input, true)).object();
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    for (auto it = expect.begin(); it != expect.end(); ++it) {
        bool known = false;
        for (const Field &f : kFields)
            known = known || it.key() == QLatin1StringView(f.key);
        EXPECT_TRUE(known) << "expect names an unknown field " << it.key().toStdString();
    }
    for (const Field &f : kFields) {
        const QJsonValue want = expected(expect, f, DR);
        const QJsonValue got = out.value(QLatin1StringView(f.key));
        EXPECT_EQ(got, want) << f.key << ": got "
                             << QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact).toStdString()
                             << ", want "
                             << QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact).toStdString();
        // Tracing explains a day; it must not change it.
        EXPECT_EQ(traced.value(QLatin1StringView(f.key)), got) << f.key << " differs with --trace";
    }
    EXPECT_FALSE(out.contains(u"trace"));
    EXPECT_FALSE(traced.value(u"trace").toArray().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Days, Golden, ::testing::ValuesIn(goldenFiles()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

TEST(GoldenFiles, ArePresent)
{
    EXPECT_GE(goldenFiles().size(), 1u) << "no golden days found in " TABULON_GOLDEN_DIR;
}

} // namespace
