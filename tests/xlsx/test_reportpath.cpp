#include "base/errors.h"
#include "xlsx/reportpath.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::xlsx;
using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the system's DelForbidSimbol: removes | / \ : * ? " < >.
QString delForbid(const QString &s)
{
    QString out = s;
    // One character class; the backslash is doubled inside the raw string because the regular
    // expression needs it escaped to match a literal backslash.
    out.remove(QRegularExpression(uR"([|/\\:*?"<>])"_s));
    return out;
}

} // namespace

TEST(XlsxReportPath, NamesFromDataStayInsideTheReportFolder)
{
    const QString folder = u"/srv/отчеты"_s;
    struct Case { QString base; QString ext; QString name; };
    const Case cases[] = {
        {u"Цех №1 Табель Т13 за март месяц 2024 года"_s, u".xlsx"_s, u"Цех №1 Табель Т13 за март месяц 2024 года.xlsx"_s},
        {u"Отдел \"Сбыт\": склад/экспедиция <1>"_s, u"xlsx"_s, u"Отдел Сбыт складэкспедиция 1.xlsx"_s},
        {u"../../etc/passwd"_s, u".xlsx"_s, u"etcpasswd.xlsx"_s},
        {u"..\\..\\boot"_s, u".xlsx"_s, u"boot.xlsx"_s},
        {u".скрытый"_s, u".xlsx"_s, u"скрытый.xlsx"_s},
        {u"  строка\nс\tпереводом\u202Eтекста  "_s, u".xlsx"_s, u"строка с переводомтекста.xlsx"_s},
        {u"конец с точкой..."_s, u".xlsx"_s, u"конец с точкой.xlsx"_s},
        {u"..."_s, u".xlsx"_s, u"без имени.xlsx"_s},
        {u"имя"_s, u".x/../sh"_s, u"имя.xsh"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reportPath(folder, c.base, c.ext, delForbid), folder + u'/' + c.name) << c.base.toStdString();

    // Long names are cut to the file system's limit with the extension kept whole.
    const QString longName = reportPath(folder, QString(300, u'ж') + u"😀"_s, u".xlsx"_s, delForbid);
    const QString file = longName.mid(folder.size() + 1);
    EXPECT_TRUE(file.endsWith(u"ж.xlsx"_s));
    EXPECT_LE(file.toUtf8().size(), kMaxFileNameBytes);
    // A UTF-8 character takes at most four bytes, so the cut leaves less than four bytes of the
    // limit unused.
    EXPECT_GT(file.toUtf8().size(), kMaxFileNameBytes - 4);
    const QString emoji = reportPath(folder, QString(124, u'ж') + u"😀😀"_s, u".xlsx"_s, delForbid);
    EXPECT_FALSE(emoji.contains(QChar(QChar::ReplacementCharacter)));
    // chopped(5) drops ".xlsx"; the character before it must not be a lone high surrogate, so an
    // emoji at the cut is dropped whole rather than halved.
    EXPECT_FALSE(emoji.mid(folder.size() + 1).chopped(5).back().isHighSurrogate());

    // Without the filter, path separators still go; a relative folder is made absolute.
    EXPECT_EQ(reportPath(u"out"_s, u"a/b\\c"_s, u".xlsx"_s), QDir::cleanPath(QDir(u"out"_s).absolutePath()) + u"/abc.xlsx"_s);
    EXPECT_THROW(reportPath(u""_s, u"x"_s, u".xlsx"_s), UserError);
}
