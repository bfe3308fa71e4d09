/*
 * Reads one day's timesheet analysis case from a JSON document, runs the norm calculation and the
 * day analyser on it, and writes the outcome as JSON. Parsing is strict: unknown keys, missing
 * required fields, wrong types and out-of-range values throw UserError naming the field by its
 * dotted path, such as "overtime[1].DatEnd". runAnalyseCase computes the norm first, applies any
 * given NNight/NEven/NHol overrides, then hands the record and facts to DayAnalyser. The two
 * writers build their JSON text by hand in a fixed field order, and analyseJson chains parse, run
 * and output.
 */
#include "timesheet/analysejson.h"

#include "base/errors.h"
#include "timesheet/dayanalyser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <climits>
#include <functional>
#include <initializer_list>

namespace tabu::timesheet {

namespace {

// Every input error passes through here, so each message starts with the quoted field path
// followed by what is wrong with it.
[[noreturn]] void fail(const QString &field, const QString &what)
{
    throw UserError(QStringLiteral("Поле \"%1\": %2").arg(field, what));
}

// Builds the dotted path used in messages. An empty path gives the bare key, and
// sub("overtime[0]", "DatBeg") gives "overtime[0].DatBeg".
QString sub(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + u'.' + key;
}

// Rejects keys the format does not know: a misspelt field must not be silently ignored.
void checkKeys(const QJsonObject &o, const QString &path, std::initializer_list<const char *> known)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        // A "comment" key is accepted in every checked object, at any level, so inputs can carry
        // notes.
        if (it.key() == u"comment")
            continue;
        bool ok = false;
        for (const char *k : known) {
            if (it.key() == QLatin1StringView(k)) {
                ok = true;
                break;
            }
        }
        // The first unknown key ends the parse and is reported with its full path.
        if (!ok)
            fail(sub(path, it.key()), QStringLiteral("неизвестное поле"));
    }
}

QJsonValue required(const QJsonObject &o, const QString &path, const char *key)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    // Null counts as missing, so a required field cannot be left out by writing null.
    if (v.isUndefined() || v.isNull())
        fail(sub(path, QLatin1StringView(key)), QStringLiteral("не задано"));
    return v;
}

Moment readMoment(const QJsonValue &v, const QString &field)
{
    if (!v.isString())
        fail(field, QStringLiteral("ожидается дата и время \"ГГГГ-ММ-ДД ЧЧ:ММ[:СС[.ззз]]\""));
    // The text must be a string Moment::parse accepts; the message quotes the rejected text back.
    const auto m = Moment::parse(v.toString());
    if (!m)
        fail(field, QStringLiteral("неверная дата и время \"%1\"").arg(v.toString()));
    return *m;
}

Duration readDuration(const QJsonValue &v, const QString &field, bool timeOfDay)
{
    if (!v.isString())
        fail(field, QStringLiteral("ожидается время \"ЧЧ:ММ\""));
    const auto d = Duration::parse(v.toString());
    // Negative durations are always rejected. With timeOfDay set the value must also be below one
    // day, so "23:59" passes and "24:00" fails.
    if (!d || d->isNegative())
        fail(field, QStringLiteral("неверное время \"%1\"").arg(v.toString()));
    if (timeOfDay && *d >= Duration::days(1))
        fail(field, QStringLiteral("время должно быть меньше 24:00"));
    return *d;
}

// Flags as the tables keep them: "1"/"0" (empty or null = off), 1/0, or true/false.
bool readFlag(const QJsonValue &v, const QString &field)
{
    // A missing or null flag is off. Any other form not listed below, such as 2, the string "true"
    // or "yes", falls through to the error at the end.
    if (v.isUndefined() || v.isNull())
        return false;
    if (v.isBool())
        return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Only exactly 0 or 1 counts; 0.5 or 2 falls through to the error.
        if (d == 0 || d == 1)
            return d == 1;
    } else if (v.isString()) {
        const QString s = v.toString();
        if (s.isEmpty() || s == u"0")
            return false;
        if (s == u"1")
            return true;
    }
    fail(field, QStringLiteral("ожидается флаг \"1\" или \"0\""));
}

int readInt(const QJsonValue &v, const QString &field, int lo, int hi)
{
    // Missing or null yields 0 with no range check, so this covers only optional fields or ones
    // already passed through required.
    if (v.isUndefined() || v.isNull())
        return 0;
    // Non-numbers are rejected by the isDouble test. A number must also be integral and within
    // lo..hi, so 1.5 and the string "5" both fail.
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != double(qint64(d)) || d < lo || d > hi)
        fail(field, QStringLiteral("ожидается целое число от %1 до %2").arg(lo).arg(hi));
    return int(d);
}

// A one-character code given as a string or a number ("0".."max").
int readCode(const QJsonValue &v, const QString &field, int max)
{
    int code = -1;
    // A string counts only as a single digit, so "12" fails whatever max is. A number must be
    // integral, so 2.0 gives 2, while 2.5 leaves -1 and fails.
    if (v.isString() && v.toString().size() == 1 && v.toString()[0].isDigit())
        code = v.toString()[0].digitValue();
    else if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        code = int(v.toDouble());
    if (code < 0 || code > max)
        fail(field, QStringLiteral("ожидается код от \"0\" до \"%1\"").arg(max));
    return code;
}

// Used here only for top-level keys, so the bare key serves as the field name in messages.
Moment optMoment(const QJsonObject &o, const char *key, Moment dflt)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined() || v.isNull())
        return dflt;
    return readMoment(v, QLatin1StringView(key));
}

QJsonArray readArray(const QJsonObject &o, const char *key)
{
    // An absent or null list reads as empty, so a case with no overtime, passes or events is
    // valid.
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        fail(QLatin1StringView(key), QStringLiteral("ожидается массив"));
    return v.toArray();
}

QJsonObject rowObject(const QJsonValue &v, const QString &field)
{
    // Each list element must itself be a JSON object before its keys are checked.
    if (!v.isObject())
        fail(field, QStringLiteral("ожидается объект"));
    return v.toObject();
}

// ---- output ----

QString quoted(const QString &s)
{
    QString r;
    r.reserve(s.size() + 2);
    r += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': r += u"\\\""; break;
        case '\\': r += u"\\\\"; break;
        case '\n': r += u"\\n"; break;
        case '\r': r += u"\\r"; break;
        case '\t': r += u"\\t"; break;
        default:
            if (c.unicode() < 0x20)
                r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    r += u'"';
    return r;
}

} // namespace

AnalyseCase parseAnalyseInput(const QByteArray &json)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // The message carries Qt's error text and the offset where parsing stopped.
    if (perr.error != QJsonParseError::NoError)
        throw UserError(QStringLiteral("Файл не является документом JSON: %1 (позиция %2)")
                            .arg(perr.errorString())
                            .arg(perr.offset));
    if (!doc.isObject())
        throw UserError(QStringLiteral("Документ JSON должен быть объектом"));
    const QJsonObject o = doc.object();
    // Top-level keys are checked before any value is read, so a misspelt key is reported even when
    // required fields are also missing.
    checkKeys(o, {}, {"DR", "DBegin", "EndD", "DN", "DK", "DN2", "DK2", "NNight", "NEven", "NHol",
                      "FHol", "FNextHol", "iPIn", "iTMax", "iROut", "UpD", "CodTab", "params", "CSmen",
                      "VIP", "OUT_PERIM", "FGrB", "FGrE", "overtime", "leavePasses", "events"});

    AnalyseCase c;
    DayRecord &r = c.record;
    r.DR = readMoment(required(o, {}, "DR"), QStringLiteral("DR"));
    // DR is the day itself and must fall at midnight; any time part is an error.
    if (!r.DR.timeOfDay().isZero())
        fail(QStringLiteral("DR"), QStringLiteral("ожидается дата без времени"));
    r.DBegin = readMoment(required(o, {}, "DBegin"), QStringLiteral("DBegin"));
    r.EndD = readMoment(required(o, {}, "EndD"), QStringLiteral("EndD"));
    // Equal DBegin and EndD are allowed; only an end before the start fails.
    if (r.EndD < r.DBegin)
        fail(QStringLiteral("EndD"), QStringLiteral("окончание раньше начала DBegin"));
    // CodTab is required but may be any int.
    r.CodTab = readInt(required(o, {}, "CodTab"), QStringLiteral("CodTab"), INT_MIN, INT_MAX);
    // Omitted breaks mean none.
    r.DN = optMoment(o, "DN", Moment());
    // Omitted DK defaults to DN, giving a zero-length break. DN < DK is the test below and in
    // analyseInputJson for whether a break exists, so a DN given alone is still no break.
    r.DK = optMoment(o, "DK", r.DN);
    r.DN2 = optMoment(o, "DN2", Moment());
    r.DK2 = optMoment(o, "DK2", r.DN2);
    if (r.DK < r.DN)
        fail(QStringLiteral("DK"), QStringLiteral("конец перерыва раньше его начала DN"));
    if (r.DK2 < r.DN2)
        fail(QStringLiteral("DK2"), QStringLiteral("конец перерыва раньше его начала DN2"));
    // A break lies inside the planned day (NormTBreak places it there).
    if (r.DN < r.DK && (r.DN < r.DBegin || r.DK > r.EndD))
        fail(QStringLiteral("DN"), QStringLiteral("перерыв вне планового дня DBegin–EndD"));
    if (r.DN2 < r.DK2 && (r.DN2 < r.DBegin || r.DK2 > r.EndD))
        fail(QStringLiteral("DN2"), QStringLiteral("перерыв вне планового дня DBegin–EndD"));
    r.FHol = readFlag(o.value(u"FHol"), QStringLiteral("FHol"));
    r.FNextHol = readFlag(o.value(u"FNextHol"), QStringLiteral("FNextHol"));
    // Missing counts read as 0, and each must fit in 0..65535. UpD takes only -1, 0 or 1.
    r.iPIn = readInt(o.value(u"iPIn"), QStringLiteral("iPIn"), 0, 65535);
    r.iTMax = readInt(o.value(u"iTMax"), QStringLiteral("iTMax"), 0, 65535);
    r.iROut = readInt(o.value(u"iROut"), QStringLiteral("iROut"), 0, 65535);
    r.UpD = readInt(o.value(u"UpD"), QStringLiteral("UpD"), -1, 1);
    // Optional overrides of the computed norm values. k[1] tells them apart: 'N' means NNight, 'E'
    // means NEven, anything else NHol. No 24-hour limit applies to them.
    for (const char *k : {"NNight", "NEven", "NHol"}) {
        const QJsonValue v = o.value(QLatin1StringView(k));
        if (v.isUndefined() || v.isNull())
            continue;
        const Duration d = readDuration(v, QLatin1StringView(k), false);
        (k[1] == 'N' ? c.NNight : k[1] == 'E' ? c.NEven : c.NHol) = d;
    }

    const QJsonValue pv = o.value(u"params");
    // Without a params object, the analysis parameters and both windows keep their defaults.
    if (!pv.isUndefined() && !pv.isNull()) {
        if (!pv.isObject())
            fail(QStringLiteral("params"), QStringLiteral("ожидается объект"));
        const QJsonObject p = pv.toObject();
        const QString P = QStringLiteral("params");
        checkKeys(p, P, {"MultiIO", "RIn", "TIn", "POut", "TOut", "CalcNoExit", "FNight", "NBeg",
                         "NAll", "FEven", "EBeg", "EAll"});
        c.params.MultiIO = readFlag(p.value(u"MultiIO"), sub(P, QStringLiteral("MultiIO")));
        c.params.RIn = readFlag(p.value(u"RIn"), sub(P, QStringLiteral("RIn")));
        // TIn and TOut are capped at INT_MAX / 60 000 = 35 791, so the value times 60 000 still
        // fits in an int.
        c.params.TIn = readInt(p.value(u"TIn"), sub(P, QStringLiteral("TIn")), 0, INT_MAX / 60'000);
        c.params.POut = readFlag(p.value(u"POut"), sub(P, QStringLiteral("POut")));
        c.params.TOut = readInt(p.value(u"TOut"), sub(P, QStringLiteral("TOut")), 0, INT_MAX / 60'000);
        c.params.CalcNoExit = readFlag(p.value(u"CalcNoExit"), sub(P, QStringLiteral("CalcNoExit")));
        // Reads one window: its on flag plus a start and a length, each below 24 hours and zero
        // when absent. AddWindow::fromParams combines the three.
        auto window = [&](const char *flag, const char *beg, const char *all) {
            const bool on = readFlag(p.value(QLatin1StringView(flag)), sub(P, QLatin1StringView(flag)));
            Duration b, l;
            const QJsonValue bv = p.value(QLatin1StringView(beg));
            const QJsonValue lv = p.value(QLatin1StringView(all));
            if (!bv.isUndefined() && !bv.isNull())
                b = readDuration(bv, sub(P, QLatin1StringView(beg)), true);
            if (!lv.isUndefined() && !lv.isNull())
                l = readDuration(lv, sub(P, QLatin1StringView(all)), true);
            return AddWindow::fromParams(on, b, l);
        };
        c.windows.night = window("FNight", "NBeg", "NAll");
        c.windows.evening = window("FEven", "EBeg", "EAll");
    }

    const QJsonValue sv = o.value(u"CSmen");
    if (!sv.isUndefined() && !sv.isNull()) {
        if (!sv.isObject())
            fail(QStringLiteral("CSmen"), QStringLiteral("ожидается объект с TNight и TEven"));
        const QJsonObject s = sv.toObject();
        checkKeys(s, QStringLiteral("CSmen"), {"TNight", "TEven"});
        // known is set whenever the object is present, even with both flags absent. This is what
        // makes analyseInputJson write CSmen back; without CSmen the shift stays unknown.
        c.shift.known = true;
        c.shift.TNight = readFlag(s.value(u"TNight"), QStringLiteral("CSmen.TNight"));
        c.shift.TEven = readFlag(s.value(u"TEven"), QStringLiteral("CSmen.TEven"));
    }

    c.VIP = readFlag(o.value(u"VIP"), QStringLiteral("VIP"));
    c.OUT_PERIM = readFlag(o.value(u"OUT_PERIM"), QStringLiteral("OUT_PERIM"));
    c.FGrB = readFlag(o.value(u"FGrB"), QStringLiteral("FGrB"));
    c.FGrE = readFlag(o.value(u"FGrE"), QStringLiteral("FGrE"));

    const QJsonArray ov = readArray(o, "overtime");
    for (qsizetype i = 0; i < ov.size(); ++i) {
        // Each row path carries its index, for example "overtime[2].DatEnd", so messages point at
        // the exact row.
        const QString f = QStringLiteral("overtime[%1]").arg(i);
        const QJsonObject row = rowObject(ov[i], f);
        checkKeys(row, f, {"TypeOver", "DatBeg", "DatEnd", "WOrder"});
        OvertimeRow x;
        // TypeOver takes codes 0 to 2, as a digit string or a number.
        x.TypeOver = uint8_t(readCode(required(row, f, "TypeOver"), sub(f, QStringLiteral("TypeOver")), 2));
        x.DatBeg = readMoment(required(row, f, "DatBeg"), sub(f, QStringLiteral("DatBeg")));
        x.DatEnd = readMoment(required(row, f, "DatEnd"), sub(f, QStringLiteral("DatEnd")));
        // Rows need positive length, so DatBeg equal to DatEnd fails, unlike DBegin and EndD
        // above.
        if (!(x.DatBeg < x.DatEnd))
            fail(sub(f, QStringLiteral("DatEnd")), QStringLiteral("окончание должно быть позже начала"));
        x.WOrder = readFlag(row.value(u"WOrder"), sub(f, QStringLiteral("WOrder")));
        c.overtime.push_back(x);
    }
    const QJsonArray lp = readArray(o, "leavePasses");
    for (qsizetype i = 0; i < lp.size(); ++i) {
        const QString f = QStringLiteral("leavePasses[%1]").arg(i);
        const QJsonObject row = rowObject(lp[i], f);
        checkKeys(row, f, {"DatBeg", "DatEnd", "TypePass"});
        LeavePassRow x;
        x.DatBeg = readMoment(required(row, f, "DatBeg"), sub(f, QStringLiteral("DatBeg")));
        x.DatEnd = readMoment(required(row, f, "DatEnd"), sub(f, QStringLiteral("DatEnd")));
        if (!(x.DatBeg < x.DatEnd))
            fail(sub(f, QStringLiteral("DatEnd")), QStringLiteral("окончание должно быть позже начала"));
        // TypePass takes only 0 or 1.
        x.TypePass = uint8_t(readCode(required(row, f, "TypePass"), sub(f, QStringLiteral("TypePass")), 1));
        c.leavePasses.push_back(x);
    }
    const QJsonArray ev = readArray(o, "events");
    for (qsizetype i = 0; i < ev.size(); ++i) {
        const QString f = QStringLiteral("events[%1]").arg(i);
        const QJsonObject row = rowObject(ev[i], f);
        checkKeys(row, f, {"DT", "EV_N"});
        DoorEvent x;
        x.DT = readMoment(required(row, f, "DT"), sub(f, QStringLiteral("DT")));
        const QJsonValue n = required(row, f, "EV_N");
        // EV_N must be the number 7 or 8. A string "7" fails here, unlike the codes read through
        // readCode.
        if (!n.isDouble() || (n.toDouble() != 7 && n.toDouble() != 8))
            fail(sub(f, QStringLiteral("EV_N")), QStringLiteral("ожидается 7 (вход) или 8 (выход)"));
        x.EV_N = uint8_t(n.toInt());
        c.events.push_back(x);
    }
    return c;
}

AnalyseOutcome runAnalyseCase(const AnalyseCase &c, bool withTrace)
{
    AnalyseOutcome o;
    const DayRecord &r = c.record;
    // The norm comes from the planned day, the breaks, UpD, the shift and the holiday flags. Any
    // given overrides then replace the computed NNight, NEven and NHol.
    o.norm = CalcNormTime(r.DR, r.DBegin, r.EndD, r.DN, r.DK, r.DN2, r.DK2, r.UpD, c.shift, r.FHol,
                          r.FNextHol, c.windows);
    if (c.NNight)
        o.norm.NNight = *c.NNight;
    if (c.NEven)
        o.norm.NEven = *c.NEven;
    if (c.NHol)
        o.norm.NHol = *c.NHol;
    if (withTrace) {
        // The trace line marks each overridden value, so it shows which figures were computed and
        // which were given.
        o.trace.lines.push_back(
            QStringLiteral("CalcNormTime: DNorma %1, NNight %2%3, NEven %4%5, NHol %6%7")
                .arg(o.norm.DNorma.toHMM(), o.norm.NNight.toHMM(),
                     c.NNight ? QStringLiteral(" (задано)") : QString(), o.norm.NEven.toHMM(),
                     c.NEven ? QStringLiteral(" (задано)") : QString(), o.norm.NHol.toHMM(),
                     c.NHol ? QStringLiteral(" (задано)") : QString()));
    }

    // The analyser gets a copy of the record carrying the final, possibly overridden, norm values
    // rather than those read from the input.
    DayRecord rec = r;
    rec.NNight = o.norm.NNight;
    rec.NEven = o.norm.NEven;
    rec.NHol = o.norm.NHol;
    DayFacts facts;
    facts.params = c.params;
    facts.VIP = c.VIP;
    facts.OUT_PERIM = c.OUT_PERIM;
    facts.FGrB = c.FGrB;
    facts.FGrE = c.FGrE;
    facts.overtime = c.overtime;
    facts.leavePasses = c.leavePasses;
    facts.events = c.events;
    DayAnalyser analyser(c.windows);
    // Trace lines are collected only when withTrace is set; otherwise a null trace is passed.
    analyser.Analysis(rec, facts, o.result, withTrace ? &o.trace : nullptr);
    return o;
}

QByteArray analyseOutputJson(const AnalyseCase &c, const AnalyseOutcome &o, bool withTrace)
{
    const Moment DR = c.record.DR;
    const DayResult &x = o.result;
    // Durations are written as moments. onDay adds them to DR, so 8:00 on day DR prints as DR at
    // 08:00, while onZero places them on the zero date.
    auto onDay = [&](Duration d) { return quoted((DR + d).toStorage()); };
    auto onZero = [&](Duration d) { return quoted(Moment::onZeroDate(d).toStorage()); };
    auto at = [&](Moment m) { return quoted(m.toStorage()); };
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };

    QString s;
    s.reserve(2048);
    s += u"{\n";
    auto field = [&](const char *key, const QString &value) {
        // Every scalar field ends with a comma because the lists always come after them.
        s += QStringLiteral("  \"%1\": %2,\n").arg(QLatin1StringView(key), value);
    };
    field("DNorma", onZero(o.norm.DNorma));
    field("NNight", onDay(o.norm.NNight));
    field("NEven", onDay(o.norm.NEven));
    field("NHol", onDay(o.norm.NHol));
    field("FProg", flag(x.FProg));
    field("FLate", flag(x.FLate));
    field("FGo", flag(x.FGo));
    field("PIn", at(x.PIn));
    field("POut", at(x.POut));
    field("PBr", onDay(x.PBr));
    field("PDur", onDay(x.PDur));
    field("PN", onDay(x.PN));
    field("PEv", onDay(x.PEv));
    field("POv", onDay(x.POv));
    field("POv2", onDay(x.POv2));
    field("PHol", onDay(x.PHol));
    field("TNoWork", onZero(x.TNoWork));
    field("NOUv", onZero(x.NOUv));
    field("FIn", at(x.FIn));
    field("LOut", at(x.LOut));
    auto list = [&](const char *key, const std::vector<QString> &items, bool last) {
        s += QStringLiteral("  \"%1\": [").arg(QLatin1StringView(key));
        for (size_t i = 0; i < items.size(); ++i)
            s += (i ? QStringLiteral(",\n    ") : QStringLiteral("\n    ")) + quoted(items[i]);
        // An empty list prints as [] on one line; a non-empty one puts each item on its own
        // indented line.
        s += items.empty() ? u"]" : u"\n  ]";
        s += last ? u"\n" : u",\n";
    };
    // Only the last list may close without a comma: errors is last when there is no trace,
    // otherwise trace follows it.
    list("errors", x.errorTexts(DR), !withTrace);
    if (withTrace)
        list("trace", o.trace.lines, true);
    s += u"}\n";
    return s.toUtf8();
}

QByteArray analyseInputJson(const AnalyseCase &c)
{
    const DayRecord &r = c.record;
    auto at = [](Moment m) { return quoted(m.toStorage()); };
    // Writes a duration as hours:minutes:seconds.milliseconds with hours not wrapped at 24; for
    // example 90 061 001 ms gives "25:01:01.001".
    auto dur = [](Duration d) {
        const int64_t ms = d.msecs();
        return quoted(QStringLiteral("%1:%2:%3.%4")
                          .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
                          .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
                          .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                          .arg(ms % 1000, 3, 10, QLatin1Char('0')));
    };
    // Flags are written as the strings "1" and "0", a form readFlag accepts.
    auto flag = [](bool b) { return b ? QStringLiteral("\"1\"") : QStringLiteral("\"0\""); };
    QString s;
    // The per-event figure only sizes the initial capacity; the string still grows as needed.
    s.reserve(1024 + 48 * int(c.events.size()));
    s += u"{\n";
    auto field = [&](const char *key, const QString &value) {
        s += QStringLiteral("  \"%1\": %2,\n").arg(QLatin1StringView(key), value);
    };
    field("DR", at(r.DR));
    field("DBegin", at(r.DBegin));
    field("EndD", at(r.EndD));
    field("CodTab", QString::number(r.CodTab));
    // Breaks are written only when non-empty, matching the zero-length default the parser gives
    // omitted ones.
    if (r.DN < r.DK) {
        field("DN", at(r.DN));
        field("DK", at(r.DK));
    }
    if (r.DN2 < r.DK2) {
        field("DN2", at(r.DN2));
        field("DK2", at(r.DK2));
    }
    // Only overrides that were given are written; computed norm values are left out.
    if (c.NNight)
        field("NNight", dur(*c.NNight));
    if (c.NEven)
        field("NEven", dur(*c.NEven));
    if (c.NHol)
        field("NHol", dur(*c.NHol));
    field("FHol", flag(r.FHol));
    field("FNextHol", flag(r.FNextHol));
    field("iPIn", QString::number(r.iPIn));
    field("iTMax", QString::number(r.iTMax));
    field("iROut", QString::number(r.iROut));
    field("UpD", QString::number(r.UpD));
    const AnalysisParams &p = c.params;
    // The first arg call fills %1 to %9, and the second fills the remaining lowest markers, %10 to
    // %12. FNight and FEven are written as the inverse of isOff.
    field("params",
          QStringLiteral("{\"MultiIO\": %1, \"RIn\": %2, \"TIn\": %3, \"POut\": %4, \"TOut\": %5, \"CalcNoExit\": %6,"
                         " \"FNight\": %7, \"NBeg\": %8, \"NAll\": %9, \"FEven\": %10, \"EBeg\": %11, \"EAll\": %12}")
              .arg(flag(p.MultiIO), flag(p.RIn), QString::number(p.TIn), flag(p.POut), QString::number(p.TOut),
                   flag(p.CalcNoExit), flag(!c.windows.night.isOff()), dur(c.windows.night.start),
                   dur(c.windows.night.length))
              .arg(flag(!c.windows.evening.isOff()), dur(c.windows.evening.start), dur(c.windows.evening.length)));
    if (c.shift.known)
        field("CSmen", QStringLiteral("{\"TNight\": %1, \"TEven\": %2}").arg(flag(c.shift.TNight), flag(c.shift.TEven)));
    field("VIP", flag(c.VIP));
    field("OUT_PERIM", flag(c.OUT_PERIM));
    field("FGrB", flag(c.FGrB));
    field("FGrE", flag(c.FGrE));
    // Uses the same list layout as analyseOutputJson. Only events is passed last, so it alone
    // closes without a comma.
    auto rows = [&](const char *key, qsizetype n, const std::function<QString(qsizetype)> &row, bool last) {
        s += QStringLiteral("  \"%1\": [").arg(QLatin1StringView(key));
        for (qsizetype i = 0; i < n; ++i)
            s += (i ? QStringLiteral(",\n    ") : QStringLiteral("\n    ")) + row(i);
        s += n == 0 ? u"]" : u"\n  ]";
        s += last ? u"\n" : u",\n";
    };
    rows("overtime", qsizetype(c.overtime.size()), [&](qsizetype i) {
        const OvertimeRow &o = c.overtime[size_t(i)];
        // TypeOver and TypePass are written as one-digit strings, which readCode accepts.
        return QStringLiteral("{\"TypeOver\": \"%1\", \"DatBeg\": %2, \"DatEnd\": %3, \"WOrder\": %4}")
            .arg(int(o.TypeOver)).arg(at(o.DatBeg), at(o.DatEnd), flag(o.WOrder));
    }, false);
    rows("leavePasses", qsizetype(c.leavePasses.size()), [&](qsizetype i) {
        const LeavePassRow &l = c.leavePasses[size_t(i)];
        return QStringLiteral("{\"DatBeg\": %1, \"DatEnd\": %2, \"TypePass\": \"%3\"}")
            .arg(at(l.DatBeg), at(l.DatEnd)).arg(int(l.TypePass));
    }, false);
    rows("events", qsizetype(c.events.size()), [&](qsizetype i) {
        const DoorEvent &e = c.events[size_t(i)];
        return QStringLiteral("{\"DT\": %1, \"EV_N\": %2}").arg(at(e.DT)).arg(int(e.EV_N));
    }, true);
    s += u"}\n";
    return s.toUtf8();
}

QByteArray analyseJson(const QByteArray &input, bool withTrace)
{
    // Any input error is thrown as UserError from this step, before the analysis runs.
    const AnalyseCase c = parseAnalyseInput(input);
    const AnalyseOutcome o = runAnalyseCase(c, withTrace);
    return analyseOutputJson(c, o, withTrace);
}

} // namespace tabu::timesheet
